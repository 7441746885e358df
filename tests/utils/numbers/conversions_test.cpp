/*
 * Pins down how floats become integers at the edges: out of range, infinite, not a number or
 * halfway between two. It also holds the remainder taken by a precomputed inverse against the %
 * operator.
 */
#include "utils/numbers/conversions.h"

#include <gtest/gtest.h>

namespace orvak {
namespace {

TEST(Conversions, ClampEachWidthItsOwnWay) {
    EXPECT_EQ(FloatToInt8Clamped(-200), -127);
    EXPECT_EQ(FloatToInt8Clamped(-3.9f), -3);
    EXPECT_EQ(FloatToU16Clamped(INFINITY), 65535);
    EXPECT_EQ(FloatToU8Clamped(NAN), 0);
    EXPECT_EQ(FloatToInt32Clamped(kTwoToThe31), INT32_MAX);
    EXPECT_EQ(FloatToInt32Clamped(-3e9f), -INT32_MAX);
    // A number too low stops at -INT32_MAX, which leaves INT32_MIN for NAN alone among these
    // results.
    EXPECT_EQ(FloatToInt32Clamped(NAN), INT32_MIN);
    EXPECT_EQ(FloatToU32Clamped(3e9f), 3'000'000'000u);
    EXPECT_EQ(FloatToU32Clamped(-0.5f), 0u);
    EXPECT_EQ(FloatToU24(-1), 0xFFFFFFu);
    // -3e9 is held at -INT32_MAX, 0x80000001, whose low 24 bits are 1.
    EXPECT_EQ(FloatToU24(-3e9f), 1u);
}

TEST(Conversions, RemaindersByTheInverseAreThoseOfDivision) {
    constexpr uint32_t kDivisors[] = {1, 2, 3, 7, 256, 1009, 65537, 100003, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
    constexpr uint32_t kValues[] = {0, 1, 6, 7, 8, 255, 256, 65536, 16777217, 0x7FFFFFFE, 0x7FFFFFFF, 0xFFFFFFFF};
    for (const uint32_t divisor : kDivisors) {
        const uint64_t inverse = RemainderInverse(divisor);
        for (const uint32_t value : kValues) {
            EXPECT_EQ(RemainderByInverse(value, divisor, inverse), value % divisor) << value << " % " << divisor;
        }
        // Covers the largest dividends and ends when the counter wraps to 0, so 0xFFFFFFFF is
        // tried too.
        for (uint32_t value = 0xFFFFFFFF - 5000; value != 0; ++value) {
            ASSERT_EQ(RemainderByInverse(value, divisor, inverse), value % divisor) << value << " % " << divisor;
        }
    }
}

TEST(Conversions, RoundTiesToEven) {
    const struct {
        float number;
        int32_t asInt;
        int16_t asShort;
    } cases[] = {
        {0.5f, 0, 0},
        {2.5f, 2, 2},
        {3.5f, 4, 4},
        {-2.5f, -2, -2},
        {32767.6f, 32768, 32767},
        {-32767.6f, -32768, -32768},
        {-32768, -32768, -32767},
        {-kTwoToThe31, -INT32_MAX, -32767},
        {INFINITY, INT32_MAX, 32767},
    };
    for (const auto& [number, asInt, asShort] : cases) {
        EXPECT_EQ(RoundFloatToInt(number), asInt) << number;
        EXPECT_EQ(RoundFloatToShort(number), asShort) << number;
    }
    // Differences of 0.0005 and 0.0008 are snapped away; 0.01 is kept.
    EXPECT_EQ(SnapToWhole(2.9995f), 3);
    EXPECT_EQ(SnapToWhole(-3.0008f), -3);
    EXPECT_EQ(SnapToWhole(3.01f), 3.01f);
}

}  // namespace
}  // namespace orvak
