/*
 * Resolves short chains of animation steps at a chosen client time and checks the look that comes
 * out. Steps name their two ends by id, so both looks must be in the fixture's table before a
 * chain is resolved. Resolving can change the chain it is given: a computed look is reused while
 * the time stays the same, and a finished run empties the chain. Easing and the blend of two looks
 * are also checked directly, without a chain.
 */
#include <gtest/gtest.h>

#include "client/display/expansion/appearance_animation.h"
#include "utils/markup/col_rgba.h"

// The look of an animated atom at a client time: easing, the progress through runs of steps, interpolation and the
// parallel runs that add to it.

namespace orvak::client {
namespace {

TEST(Easing, CurvesAndModesGiveTheirValues) {
    struct Case {
        uint8_t easing;
        float t;
        float eased;
    };
    // Curve number and ease flags share one byte. Quad at 0.5 gives 0.25 going in and 1 - 0.25 =
    // 0.75 going out; cubic with both flags at 0.25 gives (2 * 0.25)^3 / 2 = 0.0625.
    const Case cases[] = {
        {0, 0.5f, 0.5f},
        {static_cast<uint8_t>(Easing::kSine), 0.5f, 0.5f},
        {static_cast<uint8_t>(Easing::kQuad) | kEaseIn, 0.5f, 0.25f},
        {static_cast<uint8_t>(Easing::kQuad) | kEaseOut, 0.5f, 0.75f},
        {static_cast<uint8_t>(Easing::kCubic) | kEaseIn | kEaseOut, 0.25f, 0.0625f},
        {static_cast<uint8_t>(Easing::kBounce), 1, 1},
        {static_cast<uint8_t>(Easing::kBounce), 0, 0},
        {static_cast<uint8_t>(Easing::kJump) | kEaseIn, 0.7f, 0},
        {static_cast<uint8_t>(Easing::kJump) | kEaseIn | kEaseOut, 0.7f, 1},
        {40, 0.3f, 0.3f},  // no such curve
    };
    for (const Case& c : cases) EXPECT_NEAR(Ease(c.t, c.easing), c.eased, 1e-5f) << int{c.easing} << " at " << c.t;
}

/// Appearances defined in a table, and chains of steps over them.
class Animations : public testing::Test {
protected:
    // The reference points into the table, and tests go on using it after defining further looks.
    ClientAppearance& Define(uint32_t id) {
        ClientAppearance& look = *table.Create(id, 0);
        look.states = {};
        return look;
    }
    static AnimationChain Step(uint32_t from, uint32_t to, float start, float span, uint32_t flags = 0) {
        AnimationChain step = NewAnimationStep(start);
        step->from = from;
        step->to = to;
        step->span = step->loopPeriod = span;
        step->end = start + span;
        step->flags = flags;
        return step;
    }
    const ClientAppearance* At(AnimationChain& chain, float time, uint32_t appearance) {
        return ResolveAnimatedAppearance({.appearances = table, .time = time}, chain, appearance, kNoClientId, nullptr,
                                         nullptr);
    }

    AppearanceTable table;
};

TEST_F(Animations, ARunThatLoopsForEverIsAtItsTimeWithinThePass) {
    Define(1);
    Define(2).pixelX = 10;
    AnimationChain chain = Step(1, 2, 0, 10);
    // An end of -1 means no end. With a period of 10, time 25 is 5 into the third pass, hence
    // progress 0.5.
    chain->end = -1;
    const StepPosition at = StepProgress(chain.get(), 25, table);
    EXPECT_EQ(at.step, chain.get());
    EXPECT_FLOAT_EQ(at.progress, 0.5f);
    EXPECT_EQ(at.mask, uint32_t{kAnimPixelOffsets});
    EXPECT_EQ(At(chain, 25, 2)->pixelX, 5);
}

TEST_F(Animations, LuminosityStaysWithinItsRange) {
    ClientAppearance& dim = Define(1);
    dim.luminosity = 2;
    Define(2).luminosity = 10;
    ClientAppearance out(3);
    // Without a limit the blend from 2 to 10 would give 6, 9.2 and 10 here.
    for (const float progress : {0.5f, 0.9f, 1.0f}) {
        InterpolateAppearance(dim, *table.Get(2), out, progress, kAnimLuminosity, 0);
        EXPECT_LE(out.luminosity, 6);
    }
}

TEST_F(Animations, TwoParallelRunsAddTheirMoves) {
    Define(1);
    Define(2).pixelX = 16;
    Define(3).pixelX = 32;
    AnimationChain chain = Step(1, 2, 0, 10);
    chain->next = Step(2, 3, 0, 10, kStepParallelRun);
    // Halfway, the first run gives 8 of its 16 and the parallel one adds 8 of the 16 between its
    // own ends.
    EXPECT_EQ(At(chain, 5, 3)->pixelX, 16);
    EXPECT_EQ(At(chain, 7.5f, 3)->pixelX, 24);
}

TEST_F(Animations, AChangeMadeDuringTheAnimationShowsOnTopOfIt) {
    Define(1);
    Define(2).pixelX = 16;
    ClientAppearance& changed = Define(3);
    changed.pixelX = 16;
    changed.color = ColorTou4c(ColRGBA{255, 0, 0, 255});
    // The run ends at look 2 while the atom wears look 3. Their pixelX agrees, so it follows the
    // run; the red is no part of the run and shows in full.
    AnimationChain chain = Step(1, 2, 0, 10);
    const ClientAppearance* look = At(chain, 5, 3);
    EXPECT_EQ(look->pixelX, 8);
    EXPECT_EQ(look->color, changed.color);
}

TEST_F(Animations, TheSameTimeGivesTheCachedLook) {
    Define(1);
    Define(2).pixelX = 16;
    AnimationChain chain = Step(1, 2, 0, 10);
    const ClientAppearance* first = At(chain, 5, 2);
    EXPECT_EQ(first->pixelX, 8);
    // Makes a fresh computation visible: time 5 would now give 16, and time 6 gives 0.6 * 32 =
    // 19.2, stored as 19.
    table.Get(2)->pixelX = 32;
    EXPECT_EQ(At(chain, 5, 2), first);
    EXPECT_EQ(first->pixelX, 8) << "not computed again";
    EXPECT_EQ(At(chain, 6, 2)->pixelX, 19);
}

TEST_F(Animations, ColourAlphaAndTransformMoveBetweenTheirEnds) {
    Define(1);
    ClientAppearance& to = Define(2);
    to.color = ColorTou4c(ColRGBA{255, 0, 0, 128});
    to.hasTransform = true;
    to.transform = {2, 0, 0, 0, 2, 0};
    AnimationChain chain = Step(1, 2, 0, 10);
    const ClientAppearance* half = At(chain, 5, 2);
    const ColRGBA color = u4cToColor(half->color);
    EXPECT_EQ(color.r, 255);
    // Look 1 sets no colour and counts as opaque white: green is halfway from 255 to 0, alpha from
    // 255 to 128. The tolerance allows for rounding.
    EXPECT_NEAR(color.g, 128, 1);
    EXPECT_NEAR(color.a, 191, 1);
    ASSERT_TRUE(half->hasTransform);
    EXPECT_NEAR(half->transform[0], 1.5f, 1e-4f);
    // Once the run is over the chain is gone and the atom's own look is drawn.
    EXPECT_EQ(At(chain, 11, 2), table.Get(2));
    EXPECT_FALSE(chain);
}

}  // namespace
}  // namespace orvak::client
