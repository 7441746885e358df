#include "server/model/tables/memory/block_pool.h"

namespace orvak::server {
namespace {

constexpr size_t kSlabSize = 64 * 1024;

struct Slab {
    Slab* older;
    alignas(std::max_align_t) std::byte bytes[kSlabSize];
};

// Plain data, so that the pool outlasts every static object that holds a block.
constinit Slab* newestSlab = nullptr;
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

void BlockPool::Trim() {
    size_t freeCount = 0;
    for (const FreeBlock* block : freeBlocks) {
        for (; block; block = block->next) ++freeCount;
    }
    if (freeCount != carvedBlocks) return;

    while (Slab* slab = newestSlab) {
        newestSlab = slab->older;
        delete slab;
    }
    freeBlocks = {};
    usedOfNewest = kSlabSize;
    carvedBlocks = 0;
}

}  // namespace orvak::server
