/*
 * Compares MTRand draw by draw with std::mt19937, and the process-wide generator with known values
 * for a seed.
 */
#include "utils/numbers/random.h"

#include <gtest/gtest.h>

#include <random>

namespace orvak {
namespace {

TEST(MTRand, FollowsTheStandardLibrarysTwister) {
    for (const uint32_t seed : {0u, 5489u, UINT32_MAX}) {
        MTRand ours(seed);
        std::mt19937 reference(seed);
        for (int i = 0; i < 2000; ++i) {
            ASSERT_EQ(ours.Rand(), reference());
            // Dropping 8 bits leaves 24, which a float holds exactly. Both sides use one draw, so
            // they stay in step.
            ASSERT_EQ(ours.RandFloat(), static_cast<double>(reference() & 0xFFFFFF00) * 0x1p-32);
        }
    }
}

TEST(ProcessRandom, RepeatsItsSequenceForASeed) {
    SeedRandom(1);
    EXPECT_EQ(RandFrac(), 18467 / 32768.0);
    EXPECT_EQ(RandLong(), ((6334u << 12 | 26500) << 12 | 19169) & INT32_MAX);
    ResetRandSeed();
    EXPECT_GE(RandLong(), 0);
}

}  // namespace
}  // namespace orvak
