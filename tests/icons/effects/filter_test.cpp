/*
 * Checks how filters name their arguments, compare, interpolate and widen the bounds of an icon,
 * and how equal chains are shared. The Filter helper starts from the defaults of a kind for a
 * 32-pixel icon and overrides size, offsets and flags, so fields not passed to it keep those
 * defaults. Expected bounds and blends are worked values that a change in rounding would shift.
 */
#include <gtest/gtest.h>

#include <array>

#include "icons/effects/filter_chain.h"
#include "world_format/code/fixed_names.h"

namespace orvak {
namespace {

using enum FilterKind;

FilterBase Filter(FilterKind kind, float size, float x = 0, float y = 0, uint16_t flags = 0) {
    FilterBase filter = DefaultFilter(kind, 32);
    filter.size = size;
    filter.x = x;
    filter.y = y;
    filter.flags = flags;
    return filter;
}

TEST(FilterKinds, KnowTheirArgumentsByName) {
    // A name is resolved per kind, and the field that holds it may be called otherwise: the radius
    // of a ripple is kept in the offset field, while the name offset finds nothing there.
    EXPECT_EQ(FilterArgByName(kRipple, FixedName::kRadius), FilterArg::kOffset);
    EXPECT_EQ(FilterArgByName(kRipple, FixedName::kOffset), FilterArg::kNone);
    EXPECT_EQ(FilterArgByName(kRays, FixedName::kThreshold), FilterArg::kFalloff);
    EXPECT_EQ(FilterArgByName(kRays, FixedName::kAlpha), FilterArg::kColorMatrix);
    EXPECT_EQ(FilterArgByName(kBloom, FixedName::kAlpha), FilterArg::kColor);
    EXPECT_EQ(FilterArgByName(kBloom, FixedName::kColor), FilterArg::kNone);
    EXPECT_EQ(FilterArgByName(kBlur, FixedName::kAlpha), FilterArg::kNone);

    // Indexed by the numeric value of the kind, with one bit for each FilterArg. Reordering either
    // enum breaks this table.
    const uint32_t kMasksOnTheWire[] = {0,     0x1,   0x23, 0x1F, 0xC,    0x3D,   0x87D, 0x32C,
                                        0x30D, 0x420, 0xD,  0xD,  0x1C7D, 0x672C, 0x13,  0};
    for (uint8_t kind = 0; kind < std::size(kMasksOnTheWire); ++kind) {
        EXPECT_EQ(FilterArgsOfKind(FilterKind{kind}).Bits(), kMasksOnTheWire[kind]);
    }
}

TEST(Filter, OrderIgnoresTheTagAndIsTransitiveInColors) {
    std::array outlines{Filter(kOutline, 1), Filter(kOutline, 1), Filter(kOutline, 1)};
    outlines[1].tag = 2;
    EXPECT_EQ(outlines[0].Compare(outlines[1]), 0);
    // The tag is left out of the order but still counts for a match, so Compare returning 0 does
    // not mean that two filters match.
    EXPECT_FALSE(outlines[0].IsMatch(outlines[1]));

    outlines[0].color.a = 0;
    outlines[1].color.a = 100;
    outlines[2].color.a = 200;
    EXPECT_LT(outlines[0].Compare(outlines[1]), 0);
    EXPECT_LT(outlines[1].Compare(outlines[2]), 0);
    EXPECT_LT(outlines[0].Compare(outlines[2]), 0);
    // Fields of different kinds are not compared bit by bit, hence the empty set even though the
    // sizes differ.
    EXPECT_TRUE(outlines[0].CompareBits(Filter(kBlur, 7)).IsEmpty());
}

TEST(Filter, InterpolatesWhatDiffers) {
    const FilterBase from = Filter(kLayer, 0, 10);
    FilterBase to = Filter(kLayer, 0, 20);
    to.icon = 5;
    to.colorMatrix = ColorToMatrix({0, 255, 255, 255});
    to.transform = Matrix2D{0, 1, 0, -1, 0, 0};

    FilterBase state = Filter(kLayer, 0, 100, 7);
    // With a base given, the change is added to the present state: 100 + (15 - 10) = 105. Fields
    // equal in both ends, such as y, keep the state's value.
    state.Interpolate(from, to, 0.5f, {}, &from);
    EXPECT_EQ(state.x, 105);
    EXPECT_EQ(state.y, 7);
    EXPECT_EQ(state.icon, 5u);
    EXPECT_EQ((*state.colorMatrix)[0], 0.5f);
    // The target is a quarter turn, so halfway is 45 degrees with cosine 0.7071. The linear blend
    // below averages the entries instead: (1 + 0) / 2 = 0.5.
    EXPECT_NEAR(state.transform->a, 0.7071, 1e-3);

    state.Interpolate(from, to, 0.5f, {.linearTransform = true});
    // Without a base the state's old x is ignored, giving the plain midpoint of 10 and 20.
    EXPECT_EQ(state.x, 15);
    EXPECT_EQ(state.transform->a, 0.5f);
}

TEST(FilterChain, GrowsBounds) {
    // A wave with this flag adds nothing to the bounds, so the pair with one flagged wave grows
    // half as far as the pair without.
    constexpr uint16_t kBounded = 2;
    // Bounds join the icon with the effect and round outward. For the shadow of size 1 at (20,
    // -1.5), a margin of 5 gives 20 + 32 + 5 = 57 on the right and -1.5 - 5 = -6.5, so -7, at the
    // top; the left edge stays 0. Rays of 20 centered at 16 + 10 reach 46.
    const struct {
        FilterChain chain;
        std::array<int, 4> bounds;
    } kCases[] = {
        {{{Filter(kBlur, 4)}}, {-10, -10, 42, 42}},
        {{{Filter(kBlur, 100), Filter(kOutline, 2.5f)}}, {-18, -18, 50, 50}},
        {{{Filter(kDropShadow, 0, 20)}}, {0, 0, 32, 32}},
        {{{Filter(kDropShadow, 1, 20, -1.5f)}}, {0, -7, 57, 36}},
        {{{Filter(kWave, 5, 3, 4), Filter(kWave, 5, 3, 4)}}, {-6, -8, 38, 40}},
        {{{Filter(kWave, 5, 3, 4, kBounded), Filter(kWave, 5, 3, 4)}}, {-3, -4, 35, 36}},
        {{{Filter(kRipple, 20), Filter(kRipple, 20), Filter(kRipple, 9, 0, 0, kBounded)}}, {-32, -32, 64, 64}},
        {{{Filter(kRays, 20, 10)}}, {0, -4, 46, 36}},
        {{{Filter(kRays, 99, 16)}}, {0, 0, 32, 32}},
        {{{Filter(kOutline, 1e30f)}}, {-32767, -32767, 32767, 32767}},
    };
    for (const auto& [chain, expected] : kCases) {
        PixelBounds bounds(0, 0, 32, 32);
        chain.Overflow(bounds);
        EXPECT_EQ((std::array<int, 4>{bounds.x0, bounds.y0, bounds.x1, bounds.y1}), expected);
    }
}

TEST(SharedFilter, KeepsAnEqualChain) {
    const FilterChain one{{Filter(kBlur, 1)}};
    const FilterChain two{{Filter(kBlur, 1), Filter(kBlur, 2)}};
    // The shorter chain sorts first when it is a prefix of the longer.
    EXPECT_EQ(one.CompareAll(two), -1);

    SharedFilter shared(one);
    const SharedFilter before = shared;
    // Assigning an equal chain must keep the block already held, so pointers to it stay equal.
    shared = one;
    EXPECT_EQ(shared.Get(), before.Get());
    shared = two;
    // Assigning a different chain moves only this handle; the earlier copy still holds the first
    // chain.
    EXPECT_TRUE(shared == &two && before == &one && shared != nullptr);
}

}  // namespace
}  // namespace orvak
