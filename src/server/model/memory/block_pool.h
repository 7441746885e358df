#pragma once

#include <array>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <type_traits>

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

    /// Moves the first `kept` items of a block of `count` to one of `newCount`, and frees the old block. A block beyond
    /// the pooled sizes that stays beyond them is grown or shrunk by the system where it lies if it can be, so that a
    /// long list that grows neither copies its items nor touches fresh pages for them each time. Throws
    /// `std::bad_alloc`, and then the old block is as it was.
    template <typename Item>
    static Item* Resize(Item* items, size_t count, size_t newCount, size_t kept) {
        static_assert(std::is_trivially_copyable_v<Item>);
        return static_cast<Item*>(
            ResizeBytes(items, count * sizeof(Item), newCount * sizeof(Item), kept * sizeof(Item)));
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
        if (!IsPooled(bytes)) return AllocateUnpooled(bytes);
        FreeBlock*& head = freeBlocks[SizeClass(bytes)];
        if (!head) [[unlikely]]
            return Carve(SizeClass(bytes));
        FreeBlock* block = head;
        head = block->next;
        return block;
    }

    static void FreeBytes(void* block, size_t bytes) {
        if (!IsPooled(bytes)) return std::free(block);
        FreeBlock*& head = freeBlocks[SizeClass(bytes)];
        head = new (block) FreeBlock{head};
    }

    static void* Carve(size_t sizeClass);
    /// From the system's heap, which can also resize the block in place.
    static void* AllocateUnpooled(size_t bytes);
    static void* ResizeBytes(void* block, size_t bytes, size_t newBytes, size_t keptBytes);

    [[gnu::visibility("hidden")]] static inline std::array<FreeBlock*, kSizeClasses> freeBlocks{};
};

}  // namespace orvak::server
