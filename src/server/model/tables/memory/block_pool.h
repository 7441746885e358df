#pragma once

#include <array>
#include <cstddef>
#include <new>

namespace orvak::server {

/// Memory for the small arrays that a world makes and drops all the time: texts, list items, var slots. A freed block
/// waits on the list of its size, so the caller gives the size back with the block. World thread only.
class BlockPool {
public:
    /// Throws `std::bad_alloc`, which only a block beyond the pooled sizes is likely to do.
    template <typename Item>
    static Item* Allocate(size_t count) {
        return static_cast<Item*>(AllocateBytes(count * sizeof(Item)));
    }

    /// `count` is what was allocated. Takes null.
    template <typename Item>
    static void Free(Item* items, size_t count) {
        if (items) FreeBytes(items, count * sizeof(Item));
    }

    /// Returns the pool's memory to the system, provided that every block has been freed.
    static void Trim();

private:
    struct FreeBlock {
        FreeBlock* next;
    };

    static constexpr size_t kGranule = 16;
    static constexpr size_t kSizeClasses = 33;
#ifdef __SANITIZE_ADDRESS__
    static constexpr bool kEnabled = false;  // so that the sanitizer sees every block's life
#else
    static constexpr bool kEnabled = true;
#endif

    static constexpr size_t SizeClass(size_t bytes) {
        return (bytes + kGranule - 1) / kGranule;
    }
    static constexpr bool IsPooled(size_t bytes) {
        return kEnabled && SizeClass(bytes) - 1 < kSizeClasses - 1;
    }

    static void* AllocateBytes(size_t bytes) {
        if (!IsPooled(bytes)) return ::operator new(bytes);
        FreeBlock*& head = freeBlocks[SizeClass(bytes)];
        if (!head) [[unlikely]]
            return Carve(SizeClass(bytes));
        FreeBlock* block = head;
        head = block->next;
        return block;
    }

    static void FreeBytes(void* block, size_t bytes) {
        if (!IsPooled(bytes)) return ::operator delete(block);
        FreeBlock*& head = freeBlocks[SizeClass(bytes)];
        head = new (block) FreeBlock{head};
    }

    static void* Carve(size_t sizeClass);

    [[gnu::visibility("hidden")]] static inline std::array<FreeBlock*, kSizeClasses> freeBlocks{};
};

}  // namespace orvak::server
