#include <gtest/gtest.h>

#include "client/world/client_world.h"

namespace orvak::client {
namespace {

struct Glides : testing::Test {
    Glides() {
        world.server.version = 515;
        mob = world.CreateMovable(MovableKind::kMob, 1, 0);
        world.StepGlide(*mob, 5, 5, 0);
    }
    /// Ticks until the glide is over, or `most` ticks have passed; gives how many it took.
    int GlideOut(int most = 100) {
        int ticks = 0;
        while (!world.GlidingAtoms().empty() && ticks < most) {
            ++world.tick;
            world.StepGlides(1.0f);
            ++ticks;
        }
        return ticks;
    }

    ClientWorld world;
    ClientMovable* mob = nullptr;
};

TEST_F(Glides, AStepIsDrawnFromTheOldTileAndGlidesIntoTheNewOne) {
    EXPECT_TRUE(world.GlidingAtoms().empty());
    EXPECT_TRUE(world.StepGlide(*mob, 6, 5, 0));
    EXPECT_EQ(mob->x, 6);
    EXPECT_EQ(mob->motion[0], -32.0f);
    ASSERT_EQ(world.GlidingAtoms().size(), 1u);
    ++world.tick;
    world.StepGlides(1.0f);
    world.StepGlides(1.0f);             // Once a tick only.
    EXPECT_EQ(mob->motion[0], -28.0f);  // The least glide, 4 pixels a tick.
    EXPECT_LT(GlideOut(), 100);
    EXPECT_EQ(mob->motion[0], 0.0f);
    EXPECT_FALSE(mob->glideActive);

    // A step north glides from below.
    EXPECT_TRUE(world.StepGlide(*mob, 6, 6, 0));
    EXPECT_EQ(mob->motion[1], -32.0f);
}

TEST_F(Glides, AJumpAnotherLevelAndALookThatDoesNotAnimateMovementDoNotGlide) {
    EXPECT_FALSE(world.StepGlide(*mob, 9, 5, 0));
    EXPECT_EQ(mob->motion[0], 0.0f);
    EXPECT_FALSE(world.StepGlide(*mob, 10, 5, 1));
    EXPECT_EQ(mob->motion[0], 0.0f);

    ClientAppearance* look = world.Appearances().Create(3, 0);
    look->states.Clear(AppearanceState::kPlaceholder);
    look->flags = static_cast<uint64_t>(AppearanceBit::kNoAnimateMovement);
    mob->appearance = 3;
    EXPECT_FALSE(world.StepGlide(*mob, 11, 5, 1));
    EXPECT_TRUE(world.GlidingAtoms().empty());
}

TEST_F(Glides, PixelStepsGlideAndAGoneMovableLeavesTheList) {
    world.glideRules = ClientWorld::kPixelRules;
    world.SetStep(*mob, 8, 0, 8.0f);
    EXPECT_EQ(mob->motion[0], -8.0f);
    ASSERT_EQ(world.GlidingAtoms().size(), 1u);
    EXPECT_LT(GlideOut(), 100);
    EXPECT_EQ(mob->motion[0], 0.0f);

    EXPECT_TRUE(world.StepGlide(*mob, 6, 5, 0));
    world.DeleteMovable(MovableKind::kMob, 1);
    ++world.tick;
    world.StepGlides(1.0f);
    EXPECT_TRUE(world.GlidingAtoms().empty());
}

}  // namespace
}  // namespace orvak::client
