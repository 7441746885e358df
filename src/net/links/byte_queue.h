#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "utils/bytes/byte_reader.h"

namespace orvak {

/// Bytes waiting their turn. Taking from the front costs nothing, however many are left.
class ByteQueue {
public:
    bool IsEmpty() const { return Size() == 0; }
    size_t Size() const { return bytes.size() - start; }
    /// The memory that it holds, which is more than its size after it has grown, or lost bytes from its front.
    size_t Capacity() const { return bytes.capacity(); }
    ByteView Bytes() const { return ByteView(bytes).subspan(start); }
    /// The newest `count` bytes, for changing in place.
    std::span<uint8_t> Last(size_t count) { return std::span(bytes).last(count); }

    void Append(ByteView more) { bytes.insert(bytes.end(), more.begin(), more.end()); }

    void Drop(size_t count) {
        start += count;
        if (IsEmpty()) return Clear();
        if (start < Size()) return;
        bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(start));
        start = 0;
    }

    /// Moves as many bytes as fit into `buffer`, and gives their number.
    size_t Take(std::span<uint8_t> buffer) {
        const size_t count = std::min(buffer.size(), Size());
        std::copy_n(Bytes().begin(), count, buffer.begin());
        Drop(count);
        return count;
    }

    void Clear() {
        if (bytes.capacity() > kMaxIdleCapacity) bytes = std::vector<uint8_t>();
        bytes.clear();
        start = 0;
    }

private:
    /// A burst does not leave each of many links with a large empty buffer.
    static constexpr size_t kMaxIdleCapacity = 64 * 1024;

    std::vector<uint8_t> bytes;
    size_t start = 0;
};

}  // namespace orvak
