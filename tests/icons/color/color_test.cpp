/*
 * Checks color arithmetic, conversions between color spaces, and color matrices, largely against
 * worked byte values. The constants kRed, kMurky and kMixer are shared by several tests, so
 * changing one changes expected numbers in more than one place. Conversions are compared with
 * Python's colorsys and with round trips through one another. The last test runs two threads over
 * shared matrices.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <thread>
#include <vector>

#include "icons/color/color_math.h"
#include "icons/color/color_spaces.h"
#include "icons/color/shared_color_matrix.h"
#include "support/shell.h"

namespace orvak {
namespace {

constexpr ColRGBA kRed{255, 0, 0, 255};
constexpr ColRGBA kMurky{10, 120, 230, 77};

TEST(ColorMath, HasItsNeutralElements) {
    EXPECT_EQ(kMurky * kOpaqueWhite, kMurky);
    // A top color with alpha 0 leaves the lower one as it was, its alpha included, while an opaque
    // one replaces it.
    EXPECT_EQ(ColorBlend(kMurky, kRed.WithAlpha(0)), kMurky);
    EXPECT_EQ(ColorBlend(kMurky, kRed), kRed);
    EXPECT_EQ(ColorInterpolate(kMurky, kRed, 0), kMurky);
    EXPECT_EQ(ColorInterpolate(kMurky, kRed, 1), kRed);
}

TEST(ColorMath, RoundsAndClamps) {
    // Bytes are rounded to nearest and clamped: 255.6 stays 255 instead of wrapping to 0, 0.49
    // gives 0, and 0.5 below gives 1.
    EXPECT_EQ(ColRGBA::FromColor(-3, 255.4f, 255.6f, 0.49f), (ColRGBA{0, 255, 255, 0}));
    // NaN has to become 0 by rule, since converting NaN or an out-of-range float to an integer is
    // undefined in C++.
    EXPECT_EQ(ColRGBA::FromColor(NAN, 1e30f, -1e30f, 0.5f), (ColRGBA{0, 255, 0, 1}));
    EXPECT_EQ(ColorInterpolate(kMurky, kRed, 2), kRed);

    std::vector<ColRGBA> pixels{{10, 20, 30, 0}, {128, 64, 0, 128}};
    // A pixel with alpha 0 has nothing to divide by and keeps its channels. In the other, 64 * 255
    // / 128 = 127.5 rounds to 128.
    UnpremultiplyAlphaN(pixels);
    EXPECT_EQ(pixels, (std::vector<ColRGBA>{{10, 20, 30, 0}, {255, 128, 0, 128}}));
    EXPECT_EQ(PremultiplyAlpha(pixels[1]), (ColRGBA{128, 64, 0, 128}));
}

TEST(ColorMath, OverlayIsClippedOnEverySide) {
    const std::vector<ColRGBA> src{kRed, kMurky, kOpaqueWhite, kTransparentBlack};
    const auto overlaid = [&](int x, int y) {
        std::vector<ColRGBA> dst(4, kOpaqueBlack);
        OverlayPixbits({dst.data(), 2, 2}, {src.data(), 2, 2}, x, y);
        return dst;
    };
    const ColRGBA same = kOpaqueBlack;
    // At (1, 1) only the source's first pixel still lands inside, on the last one of the target.
    // At (-1, 0) the source's right column lands on the left one, where its transparent pixel
    // changes nothing.
    EXPECT_EQ(overlaid(1, 1), (std::vector{same, same, same, kRed}));
    EXPECT_EQ(overlaid(-1, 0), (std::vector{ColorBlend(same, kMurky), same, same, same}));
    EXPECT_EQ(overlaid(0, -1), (std::vector{kOpaqueWhite, same, same, same}));
    // Adding the width to INT32_MAX would overflow, so clipping must cope with offsets at both
    // ends of the range.
    for (const int far : {-2, 2, INT32_MIN, INT32_MAX}) {
        EXPECT_EQ(overlaid(far, 0), std::vector(4, same));
        EXPECT_EQ(overlaid(0, far), std::vector(4, same));
    }
}

TEST(ColorSpaces, AgreeWithPython) {
    // colorsys returns hue, lightness, saturation for HLS, so the slice drops the hue that the HSV
    // triple already gave.
    std::istringstream rows(
        test::RunShell("python3 -c 'import colorsys as c, itertools as i\n"
                       "for p in i.product((0, 1, 77, 128, 200, 255), repeat=3):\n"
                       "    f = [x / 255 for x in p]; print(*p, *c.rgb_to_hsv(*f), *c.rgb_to_hls(*f)[1:])'")
            .output);
    int count = 0;
    for (float r, g, b, hue, saturation, value, lightness, hslSaturation;
         rows >> r >> g >> b >> hue >> saturation >> value >> lightness >> hslSaturation; ++count) {
        const ColRGBA color = ColRGBA::FromColor(r, g, b, 9);
        const ColHSVA hsv(color);
        const ColHSLA hsl(color);
        EXPECT_NEAR(hsv.h, hue * 360, 1e-3);
        EXPECT_NEAR(hsv.s, saturation, 1e-5);
        EXPECT_NEAR(hsv.v, value, 1e-5);
        EXPECT_NEAR(hsl.l, lightness, 1e-5);
        EXPECT_NEAR(hsl.s, hslSaturation, 1e-4);
    }
    // Six levels per channel make 6 * 6 * 6 rows. Without this, a missing python3 would leave no
    // rows and the test would pass.
    EXPECT_EQ(count, 216);
}

TEST(ColorSpaces, EveryRouteLeadsBackToTheColor) {
    // The odd step varies all three channels while visiting only about 3400 of the 16.7 million
    // colors.
    for (uint32_t word = 0; word < 0x1000000; word += 4999) {
        const ColRGBA color = u4cToColor(word).WithAlpha(9);
        ASSERT_EQ(ColRGBA(ColHCYA(ColHSLA(ColHSVA(color)))), color) << word;
        ASSERT_EQ(ColRGBA(ColHSVA(ColHCYA(ColHSLA(color)))), color) << word;
        ASSERT_EQ(ColRGBA(ColHSLA(ColHCYA(ColHSVA(ColHSLA(ColHCYA(color)))))), color) << word;
    }
}

TEST(ColorSpaces, HueTakesTheShortWayAndBlackBorrowsIt) {
    const auto pink = ColRGBA(ColHSVA(350, 100, 100, 255));
    // Hues 0 and 350 meet at 355, not at 175. The tolerance covers the rounding of the mixed color
    // to bytes.
    EXPECT_NEAR(ColHSVA(ColorInterpolateEx(kRed, pink, 0.5f, ColorSpace::kHsv)).h, 355, 0.5);
    // Black has no hue or saturation of its own and takes those of blue, so only the value is
    // halved. Mixing its zeros in would tint or gray the result.
    EXPECT_EQ(ColorInterpolateEx(kOpaqueBlack, {0, 0, 255, 255}, 0.5f, ColorSpace::kHsv), (ColRGBA{0, 0, 128, 255}));
    EXPECT_EQ(ColorInterpolateEx(kRed, {0, 255, 0, 255}, 0.5f, ColorSpace::kHsl), (ColRGBA{255, 255, 0, 255}));
}

// Rows are what red, green, blue and alpha each contribute to the four outputs; the fifth row is a
// constant, in units of full intensity.
constexpr ColorMatrix kMixer{{0, 0.5f, 0, 0, 0.5f, 0, 0.25f, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0.25f, 0, 0.125f, 0}};

TEST(ColorMatrix, AppliesAndComposesInOrder) {
    const ColRGBA color{200, 80, 40, 255};
    // Red is 80 * 0.5 + 0.25 * 255 = 103.75, and blue is 80 * 0.25 + 40 * 0.5 + 0.125 * 255 =
    // 71.875. The matrix result drops the fraction, unlike FromColor.
    EXPECT_EQ(ColorMatrixMultiply(color, kMixer), (ColRGBA{103, 100, 71, 255}));
    EXPECT_EQ(ColorMatrixMultiplyARGB(0xFFC85028, kMixer), 0xFF676447);
    // Here the mixer acts first and red then masks its output. In the next line red masks the
    // input, so green still receives 200 * 0.5 and the constants survive.
    EXPECT_EQ(ColorMatrixMultiply(color, ColorMatrixMultiply(kMixer, kRed)), (ColRGBA{103, 0, 0, 255}));
    EXPECT_EQ(ColorMatrixMultiply(color, ColorMatrixPremultiply(kRed, kMixer)), (ColRGBA{63, 100, 31, 255}));
}

TEST(ColorMatrix, InvertsUnlessSingular) {
    // The mixer's entries are zeros and powers of two, which lets the inverse come out without
    // rounding errors.
    EXPECT_EQ(ColorMatrixMultiply(kMixer, ColorMatrixInvert(kMixer).value()), kIdentityColorMatrix);
    EXPECT_FALSE(ColorMatrixInvert(ColorToMatrix(kRed)));
}

TEST(ColorMatrix, IsAColorOnlyWhenItJustScalesDown) {
    EXPECT_EQ(MatrixToColor(ColorToMatrix(kMurky)), kMurky);
    EXPECT_FALSE(MatrixToColor(kMixer));
    ColorMatrix brighter;
    // A new matrix starts as the identity. A factor above 1 has no byte to hold it, so the plain
    // conversion refuses and the forced one clamps it to 255.
    brighter[0] = 1.2f;
    EXPECT_FALSE(MatrixToColor(brighter));
    EXPECT_EQ(MatrixToColorForced(brighter), kOpaqueWhite);
}

TEST(SharedColorMatrix, EqualMatricesShareABlockAcrossThreads) {
    ColorMatrix negativeZero = kMixer;
    // Negative zero equals zero but differs in its bits, so lookup by raw bytes would miss the
    // existing block.
    negativeZero[0] = -0.0f;
    const SharedColorMatrix held(kMixer);
    EXPECT_EQ(SharedColorMatrix(negativeZero).Get(), held.Get());
    EXPECT_LT(SharedColorMatrix().Compare(&kIdentityColorMatrix), 0);

    const auto churn = [] {
        for (int i = 0; i < 5000; ++i) {
            // Each turn drops its references at the end, so one thread may release the identity's
            // block while the other looks it up.
            const SharedColorMatrix first(kIdentityColorMatrix);
            ASSERT_EQ(first, SharedColorMatrix(kIdentityColorMatrix));
        }
    };
    const std::jthread other(churn);
    churn();
}

}  // namespace
}  // namespace orvak
