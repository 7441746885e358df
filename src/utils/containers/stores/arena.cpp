#include "utils/containers/stores/arena.h"

#include <algorithm>
#include <utility>

#include "utils/containers/container_bugs.h"

namespace orvak {
namespace {

constexpr size_t kSmallestBlock = 4096;

size_t Aligned(size_t size) {
    return (size + Arena::kAlignment - 1) / Arena::kAlignment * Arena::kAlignment;
}

}  // namespace

void* Arena::Alloc(size_t size) {
    if (size == 0) return nullptr;
    size = Aligned(size);
    if (blocks.empty() || size > blocks.back().size - blocks.back().used) AddBlock(size);
    Block& block = blocks.back();
    return block.bytes.get() + std::exchange(block.used, block.used + size);
}

void Arena::Free(void* memory, size_t size) {
    if (size == 0 || blocks.empty()) return;
    size = Aligned(size);
    Block& block = blocks.back();
    const auto* end = static_cast<const std::byte*>(memory) + size;
    if (end != block.bytes.get() + block.used) return;
    if (size > block.used) return ReportContainerBug("Failed to deallocate heap block.\n");
    block.used -= size;
    if (block.used > 0) return;
    totalSize -= block.size;
    spare = std::move(block);
    blocks.pop_back();
}

char* Arena::StrDup(std::string_view text) {
    auto* copy = static_cast<char*>(Alloc(text.size() + 1));
    *std::ranges::copy(text, copy).out = '\0';
    return copy;
}

void Arena::AddBlock(size_t neededSize) {
    if (spare.size < neededSize) {
        const size_t size = std::max(kSmallestBlock, totalSize / 4 + neededSize);
        spare = {std::make_unique_for_overwrite<std::byte[]>(size), size};
    }
    totalSize += spare.size;
    blocks.push_back(std::exchange(spare, {}));
}

}  // namespace orvak
