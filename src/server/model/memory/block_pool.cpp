/*
 * Carves pooled blocks from slabs of 64 KiB and leaves unpooled ones to malloc. Slabs are chained
 * from newest to oldest, and carving goes on in the newest until a block no longer fits. Trim
 * gives them back all at once or not at all.
 */
#include "server/model/memory/block_pool.h"

#include <cstring>

namespace orvak::server {
namespace {

constexpr size_t kSlabSize = 64 * 1024;

struct Slab {
    Slab* older;
    alignas(std::max_align_t) std::byte bytes[kSlabSize];
};

// Plain data, so that the pool outlasts every static object that holds a block.
constinit Slab* newestSlab = nullptr;
// Starts out as full, so that the first Carve allocates a slab.
constinit size_t usedOfNewest = kSlabSize;
constinit size_t carvedBlocks = 0;

}  // namespace

void* BlockPool::Carve(size_t sizeClass) {
    const size_t size = sizeClass * kGranule;
    if (usedOfNewest + size > kSlabSize) {
        auto* slab = new Slab;
        slab->older = newestSlab;
        newestSlab = slab;
        usedOfNewest = 0;
    }
    void* block = newestSlab->bytes + usedOfNewest;
    usedOfNewest += size;
    ++carvedBlocks;
    return block;
}

void* BlockPool::AllocateUnpooled(size_t bytes) {
    void* block = std::malloc(bytes == 0 ? 1 : bytes);
    if (!block) throw std::bad_alloc();
    return block;
}

void* BlockPool::ResizeBytes(void* block, size_t bytes, size_t newBytes, size_t keptBytes) {
    if (block && !IsPooled(bytes) && !IsPooled(newBytes)) {
        // Realloc keeps the contents itself, so `keptBytes` plays no part here. A size of 0
        // becomes 1, as realloc may otherwise free the block and return null.
        void* resized = std::realloc(block, newBytes == 0 ? 1 : newBytes);
        if (!resized) throw std::bad_alloc();
        return resized;
    }
    void* moved = AllocateBytes(newBytes);
    // `keptBytes` must fit both blocks. The old one is freed after the copy, and is untouched if
    // the allocation throws.
    if (keptBytes != 0) std::memcpy(moved, block, keptBytes);
    if (block) FreeBytes(block, bytes);
    return moved;
}

void BlockPool::Trim() {
    size_t freeCount = 0;
    for (const FreeBlock* block : freeBlocks) {
        for (; block; block = block->next) ++freeCount;
    }
    // A single carved block still in use keeps every slab, since the count does not tell which
    // slab it lies in.
    if (freeCount != carvedBlocks) return;

    while (Slab* slab = newestSlab) {
        newestSlab = slab->older;
        delete slab;
    }
    // The free lists run through the slabs just deleted, so they must be emptied too.
    freeBlocks = {};
    usedOfNewest = kSlabSize;
    carvedBlocks = 0;
}

}  // namespace orvak::server
