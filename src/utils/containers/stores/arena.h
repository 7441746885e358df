#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace orvak {

/// Memory for things that are released in the reverse of the order in which they were made, or all at once.
/// Nothing in it is constructed or destroyed, and nothing moves.
class Arena {
public:
    static constexpr size_t kAlignment = 8;

    /// Null for no bytes.
    [[nodiscard]] void* Alloc(size_t size);
    /// Releases the newest allocation. Any other is left until `FreeAll`; one that claims to end where the newest does
    /// but to be bigger than its block is reported.
    void Free(void* memory, size_t size);
    /// The next block is still sized by all that the arena has held, as a busy arena is likely to be busy again.
    void FreeAll() {
        blocks.clear();
        spare = {};
    }

    /// A NUL-terminated copy.
    [[nodiscard]] char* StrDup(std::string_view text);

private:
    struct Block {
        std::unique_ptr<std::byte[]> bytes;
        size_t size = 0;
        size_t used = 0;
    };

    void AddBlock(size_t neededSize);

    std::vector<Block> blocks;
    /// The block emptied last, kept so that a stack that hovers about a block's edge does not allocate each time.
    Block spare;
    size_t totalSize = 0;
};

}  // namespace orvak
