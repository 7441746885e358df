#pragma once

#include <cstddef>
#include <string_view>
#include <utility>

#include "server/model/memory/block_pool.h"
#include "utils/strings/unicode/utf8.h"

namespace orvak::server {

/// A text being made for the string table, in memory that the table can take over: a long text, such as a posted
/// form, is then interned without a second copy of it. World thread only, as the pool is.
class StringBuffer {
public:
    StringBuffer() = default;
    explicit StringBuffer(std::string_view text) { Append(text); }
    StringBuffer(StringBuffer&& other) noexcept
        : bytes(std::exchange(other.bytes, nullptr)),
          length(std::exchange(other.length, 0)),
          capacity(std::exchange(other.capacity, 0)) {}
    StringBuffer& operator=(StringBuffer other) noexcept {
        std::swap(bytes, other.bytes);
        std::swap(length, other.length);
        std::swap(capacity, other.capacity);
        return *this;
    }
    ~StringBuffer() { BlockPool::Free(bytes, capacity); }

    std::string_view View() const { return {bytes, length}; }
    size_t Size() const { return length; }
    bool IsEmpty() const { return length == 0; }

    /// Throws `std::bad_alloc`, and then the text is as it was.
    void Append(std::string_view more);
    /// Room for a text of `total` bytes in all. Throws as `Append` does.
    void Reserve(size_t total);
    /// Converts the text from ANSI where it lies. Throws as `Append` does, and then the text is as it was.
    void ConvertFromAnsi(TextCodes codes);

    /// The text followed by a zero byte, in a block of the pool of exactly that size, which the caller now owns. Leaves
    /// the buffer empty. Throws as `Append` does, and then the text is as it was.
    [[nodiscard]] char* Release();

private:
    char* bytes = nullptr;
    size_t length = 0;
    size_t capacity = 0;  ///< Of the block, which keeps a byte beyond the text for the zero.
};

}  // namespace orvak::server
