#include "platform/memory/handle_space.h"

#include <sys/mman.h>

#include <iterator>
#include <new>

namespace orvak::platform {
namespace {

/// As far as a 32-bit handle reaches.
constexpr size_t kSpaceBytes = (size_t{1} << 32) * HandleSpace::kUnit;
constexpr size_t kPage = 4096;

size_t RoundUp(size_t value, size_t step) {
    return (value + step - 1) / step * step;
}

bool IsLarge(size_t bytes) {
    return bytes >= HandleSpace::kLargeBlock;
}

size_t BlockSize(size_t bytes) {
    return RoundUp(bytes, IsLarge(bytes) ? HandleSpace::kLargeBlock : kPage);
}

}  // namespace

std::byte* HandleSpace::start = nullptr;

// The first page stays out, so that no block has handle 0.
HandleSpace::HandleSpace() : end(kPage) {
    // Only address space: nothing is committed until a block is handed out.
    void* space = mmap(nullptr, kSpaceBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    start = space == MAP_FAILED ? nullptr : static_cast<std::byte*>(space);
}

size_t HandleSpace::TakeRoom(size_t size, size_t alignment) {
    for (auto room = freeRooms.begin(); room != freeRooms.end(); ++room) {
        const auto [offset, length] = *room;
        const size_t at = RoundUp(offset, alignment);
        if (at + size > offset + length) continue;
        freeRooms.erase(room);
        if (at > offset) freeRooms.emplace(offset, at - offset);
        if (at + size < offset + length) freeRooms.emplace(at + size, offset + length - at - size);
        return at;
    }
    const size_t at = RoundUp(end, alignment);
    if (at + size > kSpaceBytes) return 0;
    if (at > end) GiveRoom(end, at - end);
    end = at + size;
    return at;
}

void HandleSpace::GiveRoom(size_t offset, size_t size) {
    const auto next = freeRooms.lower_bound(offset);
    if (next != freeRooms.end() && offset + size == next->first) {
        size += next->second;
        freeRooms.erase(next);
    }
    const auto after = freeRooms.lower_bound(offset);
    if (after != freeRooms.begin()) {
        const auto before = std::prev(after);
        if (before->first + before->second == offset) {
            before->second += size;
            return;
        }
    }
    freeRooms.emplace(offset, size);
}

void* HandleSpace::do_allocate(size_t bytes, size_t alignment) {
    if (!start || alignment > kPage) throw std::bad_alloc();
    const size_t size = BlockSize(bytes);
    size_t offset = 0;
    {
        const std::lock_guard lock(mutex);
        offset = TakeRoom(size, IsLarge(bytes) ? kLargeBlock : kPage);
    }
    if (offset == 0) throw std::bad_alloc();
    std::byte* block = start + offset;
    if (mprotect(block, size, PROT_READ | PROT_WRITE) != 0) {
        const std::lock_guard lock(mutex);
        GiveRoom(offset, size);
        throw std::bad_alloc();
    }
    // Only advice: where the system has no large pages to give, the block works as it is.
    if (IsLarge(bytes)) madvise(block, size, MADV_HUGEPAGE);
    return block;
}

void HandleSpace::do_deallocate(void* block, size_t bytes, size_t) {
    const size_t size = BlockSize(bytes);
    // A fresh mapping in its place gives the pages back, and the room reads as zeros when it is handed out again.
    mmap(block, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED, -1, 0);
    const std::lock_guard lock(mutex);
    GiveRoom(static_cast<size_t>(static_cast<std::byte*>(block) - start), size);
}

HandleSpace& Handles() {
    static HandleSpace space;
    return space;
}

}  // namespace orvak::platform
