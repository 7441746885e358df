#pragma once

#include <cstddef>
#include <cstdint>

/// Shared blocks: heap memory behind a hidden header that holds its size and a reference count. Holders point at the
/// data, which is aligned for any number or pointer. Counts are atomic, so blocks may cross threads. Every function
/// accepts a null block.
namespace orvak {

/// A new block with one reference; null when out of memory.
[[nodiscard]] void* AllocShared(size_t size);

/// Adds a reference and returns the same block.
void* CopyShared(void* block);

/// Trades the caller's reference for a block that nobody else holds: the same one if it can, else a copy.
/// Null when out of memory; the reference is gone all the same.
[[nodiscard]] void* CloneShared(void* block);

/// Drops a reference. True when it was the last and the block is freed.
bool FreeShared(void* block);

/// As `FreeShared`, letting `release` see the data just before it is freed.
void FreeSharedCallback(void* block, void (*release)(void* block));

/// As `CloneShared`, with the result resized and its data kept as far as it fits.
[[nodiscard]] void* ReallocShared(void* block, size_t size);

/// Replaces `*block` by a new block of `size` bytes with the same data. False, and nothing changed, when out of memory.
[[nodiscard]] bool ReallocShared_Safe(void** block, size_t size);

uint32_t SharedSize(const void* block);

}  // namespace orvak
