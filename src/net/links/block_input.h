#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "utils/containers/byte_view.h"

struct z_stream_s;

namespace orvak {

/// The frames that a compressed block holds, inflated as they are read rather than all at once: a block of a few
/// kilobytes may stand for megabytes, and a turn of the event loop that reads from it pays only for what it takes.
class BlockInput {
public:
    BlockInput();
    ~BlockInput();
    BlockInput(const BlockInput&) = delete;
    BlockInput& operator=(const BlockInput&) = delete;

    /// A block's body: the u32 size of its frames, then the frames deflated. False for a size that no message may
    /// have, or when a block is under way.
    [[nodiscard]] bool Begin(ByteView body);
    bool IsEmpty() const { return left == 0; }
    size_t Size() const { return left; }
    /// Inflates into the buffer as much as it holds, at most what is left. Nothing, after the report, once the block
    /// proves broken: its data is damaged, ends before its size or goes on after it.
    std::optional<size_t> Take(std::span<uint8_t> buffer);
    void Clear();

private:
    /// At the end of the frames, the deflated data must end too.
    bool EndsThere();
    std::nullopt_t Failed();

    std::unique_ptr<z_stream_s> stream;
    std::vector<uint8_t> packed;
    uint32_t size = 0;
    size_t left = 0;
};

}  // namespace orvak
