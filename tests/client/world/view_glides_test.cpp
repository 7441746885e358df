#include <gtest/gtest.h>

#include <vector>

#include "client/display/list/map_display.h"
#include "client/world/client_world.h"

// The view's glides: the map slides after the view or the eye moves, and the display list is drawn shifted by them.

namespace orvak::client {
namespace {

constexpr double kTickMilliseconds = 100;
constexpr uint32_t kMobLook = 3;

/// A 9 by 9 map in the window, the player's mob at (5, 5) and the view centred on it.
struct ViewGlides : testing::Test {
    ViewGlides() {
        world.server.version = 515;
        world.geometry.format = 0;
        world.window.originX = world.window.originY = 1;
        world.ResizeWindowStorage(9, 9, false);
        world.mapReady = true;  // As a whole update of the map would leave it.
        world.view.viewWidth = world.view.viewHeight = 5;
        world.view.centreX = world.view.centreY = 5;
        world.view.viewerX = world.view.viewerY = 5;
        world.view.sightX = world.view.sightY = 5;
        world.view.firstGlide = world.view.secondGlide = 0;
        ClientAppearance& look = *world.Appearances().Create(kMobLook, 0);
        look.states = {};
        look.icon = 1;
        world.playerMob = 1;
        mob = world.SetMovableAppearance(MovableKind::kMob, 1, 0, kMobLook);
        world.StepGlide(*mob, 5, 5, 0);
        world.RebuildCellLists(MovableKind::kMob);
        world.view.eye = MakeMobCid(1);
    }

    /// The mob steps by (dx, dy) and the view message that follows moves the view's centre and the eye with it.
    void StepEye(int dx, int dy) {
        const ClientWorld::ViewBefore before = world.SnapshotView();
        world.StepGlide(*mob, static_cast<uint16_t>(mob->x + dx), static_cast<uint16_t>(mob->y + dy), 0);
        world.view.centreX = world.view.viewerX = mob->x;
        world.view.centreY = world.view.viewerY = mob->y;
        world.ViewMoved(before, world.view.eyeMode == (kEyeFollowsX | kEyeFollowsY), false);
        world.ReconcileGlides();
    }

    /// One tick of the client, `milliseconds` after the last.
    void Tick(double milliseconds = kTickMilliseconds) {
        now += milliseconds;
        ++world.tick;
        world.GlideStep(now, kTickMilliseconds, 1.0f);
    }

    int16_t OffsetX() const { return world.ViewDrawingOffset().first; }

    /// The drawing offsets, tick after tick, until the view is at rest.
    std::vector<int> GlideOut() {
        std::vector<int> offsets;
        for (int ticks = 0; ticks < 50 && (offsets.empty() || offsets.back() != 0); ++ticks) {
            Tick();
            offsets.push_back(OffsetX());
        }
        return offsets;
    }

    ClientWorld world;
    ClientMovable* mob = nullptr;
    double now = 1000;
};

TEST_F(ViewGlides, AViewThatFollowsAGlidingEyeSlidesWithItAndFramesBetweenTicksAgree) {
    world.view.eyeMode = kEyeFollowsX | kEyeFollowsY;
    world.view.edgeLimit[0] = world.view.edgeLimit[1] = 1;
    world.view.edgeLimit[2] = world.view.edgeLimit[3] = 9;
    Tick();
    StepEye(1, 0);
    EXPECT_EQ(mob->motion[0], -32.0f);

    // The view keeps the mob at its centre: the map is drawn shifted by as much as the mob still has to glide.
    MapDisplay display(world);
    int previous = 32;
    for (int tick = 0; tick < 20 && previous != 0; ++tick) {
        Tick();
        const int offset = OffsetX();
        EXPECT_EQ(offset, -static_cast<int>(mob->motion[0])) << tick;
        EXPECT_EQ(world.view.centreX, 6);
        EXPECT_LT(offset, previous);
        EXPECT_GE(offset, 0);
        previous = offset;
        // Two frames before the next tick show the same shift, part of the way.
        for (int frame = 0; frame < 2; ++frame) {
            MapIconList* list = nullptr;
            display.BuildMapIcons("", &list, false, true);
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(list->context.offsets.x, offset);
        }
    }
    EXPECT_EQ(previous, 0);
}

TEST_F(ViewGlides, AViewThatMovesATileGlidesAtTheGlideSizeAndAJumpDoesNot) {
    Tick();
    StepEye(1, 0);
    // 4 pixels a tick, the fallback glide size.
    const std::vector<int> offsets = GlideOut();
    ASSERT_EQ(offsets.size(), 8u);
    EXPECT_EQ(offsets[0], 28);
    EXPECT_EQ(offsets[1], 24);
    EXPECT_EQ(offsets.back(), 0);

    // Two tiles at once: the view is at its new place straight away.
    StepEye(2, 0);
    Tick();
    EXPECT_EQ(OffsetX(), 0);
    EXPECT_EQ(world.viewGlide.viewX, 0.0f);
}

TEST_F(ViewGlides, AGlideStepCountsTheTimeSinceTheLastOne) {
    Tick();
    StepEye(1, 0);
    Tick(kTickMilliseconds / 2);  // Half a tick of the world: half the glide size.
    EXPECT_EQ(OffsetX(), 30);
    Tick(kTickMilliseconds);
    EXPECT_EQ(OffsetX(), 26);
    // After a reset of the clock, the first step takes the given share of a tick.
    world.ResetGlideClock();
    ++world.tick;
    world.GlideStep(now, kTickMilliseconds, 0.5f);
    EXPECT_EQ(OffsetX(), 24);
}

TEST_F(ViewGlides, AnEyeOutsideItsRangeLeavesTheViewWhereItIs) {
    world.view.eyeMode = kEyeFollowsX | kEyeFollowsY;
    world.view.edgeLimit[0] = world.view.edgeLimit[1] = 1;
    world.view.edgeLimit[2] = world.view.edgeLimit[3] = 5;
    world.view.viewShift[0] = 3;
    world.StepGlide(*mob, 7, 5, 0);
    EyeTarget target = world.ComputeEyeTarget();
    EXPECT_EQ(target.valid, EyeTarget::kX | EyeTarget::kY);
    EXPECT_EQ(target.x, 5);  // The view's centre.
    EXPECT_EQ(target.glideX, -3.0f);
    // The clamp undoes the world's adjustment of the view, not the shift that the client's own pixel offset asks.
    world.view.clientPixels[0] = 2;
    EXPECT_EQ(world.ComputeEyeTarget().glideX, -1.0f);
    world.view.clientPixels[0] = 0;

    // Within the range, but its pixels lie past the range's end: it stops at the end.
    world.view.edgeLimit[2] = 7;
    mob->stepX = 30;
    target = world.ComputeEyeTarget();
    EXPECT_EQ(target.x, 7);
    EXPECT_EQ(target.glideX, -3.0f);

    world.view.eyeMode = kNoEyeTarget;
    EXPECT_EQ(world.ComputeEyeTarget().valid, 0);
}

TEST_F(ViewGlides, PixelMovesGlideOnlyWhenTheEndOfTheMessageFindsThemASteps) {
    world.glideRules = ClientWorld::kPixelRules;
    world.SetStep(*mob, 8, 0, 8.0f);
    EXPECT_EQ(mob->motion[0], 0.0f);  // Not before the message is over.
    world.ReconcileGlides();
    EXPECT_EQ(mob->motion[0], -8.0f);
    ASSERT_EQ(world.GlidingAtoms().size(), 1u);

    // A move of more than two steps and a pixel is a jump: drawn where it lands, off the list.
    world.SetStep(*mob, 30, 0, 8.0f);
    world.ReconcileGlides();
    EXPECT_EQ(mob->motion[0], 0.0f);
    EXPECT_TRUE(world.GlidingAtoms().empty());

    // The view's own pixel offset glides the same way, up to two glide sizes.
    world.view.firstGlide = 8;
    world.viewGlide.pendingX = 12;
    world.ReconcileGlides();
    EXPECT_EQ(world.viewGlide.offsetX, 12.0f);
    EXPECT_EQ(OffsetX(), -12);
    world.viewGlide.pendingX = 40;
    world.ReconcileGlides();
    EXPECT_EQ(world.viewGlide.offsetX, 0.0f);
}

TEST_F(ViewGlides, ATileWorldDropsTheGlideOfAnOffGridStepThatWentTooFar) {
    world.StepGlide(*mob, 6, 5, 0);
    world.SetStep(*mob, 3, 0, 4.0f);  // Off the grid of tiles.
    world.ReconcileGlides();
    EXPECT_EQ(mob->motion[0], 0.0f);
    EXPECT_TRUE(world.GlidingAtoms().empty());
}

TEST_F(ViewGlides, AResetEndsEveryGlideAndTheDirectionTurnsTheMapByItsNearestSide) {
    Tick();
    StepEye(1, 0);
    Tick();
    ASSERT_NE(OffsetX(), 0);
    world.ResetMovableMotion();
    EXPECT_EQ(OffsetX(), 0);
    EXPECT_EQ(mob->motion[0], 0.0f);
    EXPECT_TRUE(world.GlidingAtoms().empty());

    world.SetViewDirection(4);
    EXPECT_EQ(world.view.facing, 4);
    world.SetViewDirection(5);  // Southeast keeps east.
    EXPECT_EQ(world.view.direction, 5);
    EXPECT_EQ(world.view.facing, 4);
    EXPECT_TRUE(world.redraw);

    uint16_t x = 1, y = 1;
    world.view.viewerX = 0xFFFF;
    EXPECT_FALSE(world.GetPerspectiveCentre(x, y));
    EXPECT_EQ(x, 0);
    EXPECT_TRUE(world.GetViewCentre(x, y));
    EXPECT_EQ(x, 6);
}

}  // namespace
}  // namespace orvak::client
