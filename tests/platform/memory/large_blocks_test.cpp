/*
 * Checks the resource behind LargeBlocks() for blocks below, at and above its kLargeBlock size,
 * directly and through an arena. Each block is written over its whole length before it is returned
 * with the size and alignment it was asked with.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory_resource>

#include "platform/memory/large_blocks.h"

namespace orvak::platform {
namespace {

TEST(LargeBlocks, GiveAlignedBlocksOnEitherSideOfTheThresholdThatAnArenaFillsAndReturns) {
    for (const size_t bytes : {size_t{64}, LargeBlockResource::kLargeBlock - 8, LargeBlockResource::kLargeBlock,
                               3 * LargeBlockResource::kLargeBlock + 100}) {
        void* block = LargeBlocks().allocate(bytes, 64);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 64, 0u) << bytes;
        std::memset(block, 0xA5, bytes);
        EXPECT_EQ(static_cast<unsigned char*>(block)[bytes - 1], 0xA5);
        LargeBlocks().deallocate(block, bytes, 64);
    }

    std::pmr::monotonic_buffer_resource arena(&LargeBlocks());
    // The arena returns its blocks only when it is destroyed.
    for (int round = 0; round < 64; ++round) std::memset(arena.allocate(1 << 20, 8), round, 1 << 20);
}

}  // namespace
}  // namespace orvak::platform
