#include "utils/strings/shared_block.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace orvak {
namespace {

/// Plain data, so that `realloc` may move it.
struct Header {
    uint32_t size;
    uint32_t references;
};

constexpr size_t kMaxBlockSize = std::numeric_limits<uint32_t>::max();

Header* HeaderOf(void* block) {
    return static_cast<Header*>(block) - 1;
}

std::atomic_ref<uint32_t> References(void* block) {
    return std::atomic_ref(HeaderOf(block)->references);
}

bool IsPrivate(void* block) {
    return References(block).load(std::memory_order_acquire) == 1;
}

/// Resizes memory that only the caller holds, or allocates it for null. After a failure the old memory is still there.
void* Resize(Header* old, size_t size) {
    if (size > kMaxBlockSize) return nullptr;
    auto* header = static_cast<Header*>(std::realloc(old, sizeof(Header) + size));
    if (!header) return nullptr;
    *header = {.size = static_cast<uint32_t>(size), .references = 1};
    return header + 1;
}

void* CopyToNewBlock(const void* block, size_t size) {
    void* copy = AllocShared(size);
    if (copy && block) std::memcpy(copy, block, std::min<size_t>(size, SharedSize(block)));
    return copy;
}

bool DropReference(void* block, void (*release)(void*)) {
    if (!block || References(block).fetch_sub(1, std::memory_order_acq_rel) != 1) return false;
    if (release) release(block);
    std::free(HeaderOf(block));
    return true;
}

}  // namespace

void* AllocShared(size_t size) {
    return Resize(nullptr, size);
}

void* CopyShared(void* block) {
    if (block) References(block).fetch_add(1, std::memory_order_relaxed);
    return block;
}

void* CloneShared(void* block) {
    return !block || IsPrivate(block) ? block : ReallocShared(block, SharedSize(block));
}

bool FreeShared(void* block) {
    return DropReference(block, nullptr);
}

void FreeSharedCallback(void* block, void (*release)(void* block)) {
    DropReference(block, release);
}

void* ReallocShared(void* block, size_t size) {
    if (block && IsPrivate(block)) {
        if (void* resized = Resize(HeaderOf(block), size)) return resized;
    }
    void* copy = CopyToNewBlock(block, size);
    FreeShared(block);
    return copy;
}

bool ReallocShared_Safe(void** block, size_t size) {
    void* copy = CopyToNewBlock(*block, size);
    if (!copy) return false;
    FreeShared(*block);
    *block = copy;
    return true;
}

uint32_t SharedSize(const void* block) {
    return block ? (static_cast<const Header*>(block) - 1)->size : 0;
}

}  // namespace orvak
