#include "platform/memory/large_blocks.h"

#include <sys/mman.h>

#include <new>

namespace orvak::platform {

void* LargeBlockResource::do_allocate(size_t bytes, size_t alignment) {
    if (bytes < kLargeBlock) return ::operator new(bytes, std::align_val_t(alignment));
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) throw std::bad_alloc();
    // Only advice: where the system has no large pages to give, the block works as it is.
    madvise(block, bytes, MADV_HUGEPAGE);
    return block;
}

void LargeBlockResource::do_deallocate(void* block, size_t bytes, size_t alignment) {
    if (bytes < kLargeBlock) return ::operator delete(block, std::align_val_t(alignment));
    munmap(block, bytes);
}

LargeBlockResource& LargeBlocks() {
    static LargeBlockResource resource;
    return resource;
}

}  // namespace orvak::platform
