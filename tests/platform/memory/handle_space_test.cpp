/*
 * Allocates blocks through Handles() and checks that 32-bit handles lead back to the same
 * addresses, with 0 standing for null. It also checks that a large block given back is handed out
 * again zeroed, and that a standard arena can draw on the resource.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory_resource>

#include "platform/memory/handle_space.h"

namespace orvak::platform {
namespace {

TEST(HandleSpace, NamesEveryAddressOfItsBlocksByAHandleThatLeadsBack) {
    EXPECT_EQ(HandleSpace::ToHandle(nullptr), 0u);
    EXPECT_EQ(HandleSpace::FromHandle(0), nullptr);
    for (const size_t bytes : {size_t{48}, HandleSpace::kLargeBlock - 8, 3 * HandleSpace::kLargeBlock + 100}) {
        auto* block = static_cast<std::byte*>(Handles().allocate(bytes, 8));
        std::memset(block, 0xA5, bytes);
        // The last address is the highest multiple of 8 with 8 bytes left in the block: 48 bytes
        // give offset 40.
        for (std::byte* address : {block, block + 8, block + (bytes - 8) / 8 * 8}) {
            const uint32_t handle = HandleSpace::ToHandle(address);
            EXPECT_NE(handle, 0u);
            EXPECT_EQ(HandleSpace::FromHandle(handle), address) << bytes;
        }
        Handles().deallocate(block, bytes, 8);
    }
}

TEST(HandleSpace, ReusesTheRoomOfABlockThatCameBackAndItReadsAsZeros) {
    constexpr size_t kBytes = 3 * HandleSpace::kLargeBlock;
    void* first = Handles().allocate(kBytes, 8);
    // Filled with a nonzero byte first, so that zeros read later prove the room was cleared.
    std::memset(first, 0xA5, kBytes);
    Handles().deallocate(first, kBytes, 8);
    auto* again = static_cast<unsigned char*>(Handles().allocate(kBytes, 8));
    EXPECT_EQ(again, first);
    EXPECT_EQ(again[0], 0);
    EXPECT_EQ(again[kBytes - 1], 0);
    Handles().deallocate(again, kBytes, 8);

    std::pmr::monotonic_buffer_resource arena(&Handles());
    for (int round = 0; round < 64; ++round) std::memset(arena.allocate(1 << 20, 8), round, 1 << 20);
}

}  // namespace
}  // namespace orvak::platform
