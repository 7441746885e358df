/*
 * Checks how the client's world creates, replaces and refuses entries in its tables of movables,
 * areas and appearances, and what a reset of the world clears. Entries are found by id, and
 * movables also carry a serial that tells a reused index from the same movable. Something referred
 * to before its data has come is made as an empty entry, and pendingRequest is raised so that the
 * data gets asked for.
 */
#include <gtest/gtest.h>

#include "client/world/client_world.h"

namespace orvak::client {
namespace {

TEST(WorldTables, ASerialThatDiffersMakesTheMovableAnewAndSerialZeroKeepsIt) {
    ClientWorld world;
    ClientMovable* mob = world.CreateMovable(MovableKind::kMob, 4, 5);
    ASSERT_NE(mob, nullptr);
    mob->x = 3;

    EXPECT_EQ(world.CreateMovable(MovableKind::kMob, 4, 0)->x, 3);
    EXPECT_EQ(world.CreateMovable(MovableKind::kMob, 4, 5)->x, 3);
    // Serial 7 differs from the stored 5, so the movable starts over and its place is lost. Zero
    // matches whatever serial is stored. Each kind has its own table, so object 4 does not exist.
    ClientMovable* replaced = world.CreateMovable(MovableKind::kMob, 4, 7);
    EXPECT_EQ(replaced->x, kNotOnMap);
    EXPECT_EQ(replaced->serial, 7);
    EXPECT_EQ(world.GetObj(4), nullptr);
}

TEST(WorldTables, WhereThePlayerSeesFromIsUnknownUntilTheEyeIsToldAgainAfterAReset) {
    ClientWorld world;
    uint16_t x = 1, y = 1;
    EXPECT_FALSE(world.GetSightPosition(x, y));
    // A failed query still writes its outputs: x goes from 1 to 0.
    EXPECT_EQ(x, 0);
    EXPECT_FALSE(world.GetPerspectiveCentre(x, y));
    // The view's centre starts in the middle of the default view.
    ASSERT_TRUE(world.GetViewCentre(x, y));
    EXPECT_EQ(x, 5);

    world.view.sightX = world.view.sightY = world.view.viewerX = world.view.viewerY = 3;
    ASSERT_TRUE(world.GetSightPosition(x, y));
    EXPECT_EQ(y, 3);
    world.ResetClientWorld();
    EXPECT_FALSE(world.GetSightPosition(x, y));
    EXPECT_FALSE(world.GetPerspectiveCentre(x, y));
}

TEST(WorldTables, AResetEndsTheGlidesOfTheEyeButKeepsTheGlideClock) {
    ClientWorld world;
    world.viewGlide.eyeX = 12;
    world.viewGlide.offsetY = -3;
    world.viewGlide.pendingX = 5;
    world.viewGlide.following = true;
    world.viewGlide.clock = 1000;
    world.ResetClientWorld();
    EXPECT_EQ(world.viewGlide.eyeX, 0.0f);
    EXPECT_EQ(world.viewGlide.offsetY, 0.0f);
    EXPECT_EQ(world.viewGlide.pendingX, 0.0f);
    EXPECT_FALSE(world.viewGlide.following);
    // The clock survives because a glide step measures the time since the last one.
    EXPECT_EQ(world.viewGlide.clock, 1000.0);
}

TEST(WorldTables, RefusesIdsBeyondTheLargestAndNoneWithoutGrowing) {
    ClientWorld world;
    // 0x1000000 is the first value that needs more than 24 bits. Such an id has to be refused
    // before a table makes room for it, so the counts must stay at zero and nothing may be
    // requested.
    for (uint32_t id : {0x1000000u, 0xFFFFFFFFu, uint32_t{kNoClientId}}) {
        EXPECT_EQ(world.CreateMovable(MovableKind::kObj, id, 0), nullptr) << id;
        EXPECT_EQ(world.TouchMovable(MovableKind::kMob, id, 0, false), nullptr) << id;
        EXPECT_EQ(world.SetAreaAppearance(id, 1), nullptr) << id;
        world.ReferenceAppearance(id);
    }
    EXPECT_EQ(world.Movables(MovableKind::kObj).Count(), 0u);
    EXPECT_EQ(world.Movables(MovableKind::kMob).Count(), 0u);
    EXPECT_EQ(world.Areas().Count(), 0u);
    EXPECT_EQ(world.Appearances().Count(), 0u);
    EXPECT_FALSE(world.pendingRequest);
}

TEST(WorldTables, ATouchMakesAMissingMovableThatAsksForItsData) {
    ClientWorld world;
    // With the last argument true, a missing movable is neither made nor asked for. This has to be
    // tried first, because the call below creates object 9.
    EXPECT_EQ(world.TouchMovable(MovableKind::kObj, 9, 0, true), nullptr);
    EXPECT_FALSE(world.pendingRequest);

    ClientMovable* obj = world.TouchMovable(MovableKind::kObj, 9, 2, false);
    ASSERT_NE(obj, nullptr);
    EXPECT_TRUE(obj->flags.Has(MovableFlag::kDataRequested));
    EXPECT_EQ(obj->appearance, kNoClientId);
    EXPECT_TRUE(world.pendingRequest);
}

TEST(WorldTables, ANewAppearanceWithTheSameIconKeepsTheAnimationAndAnotherStateRestartsIt) {
    ClientWorld world;
    AppearanceTable& appearances = world.Appearances();
    for (uint32_t id : {1u, 2u, 3u}) {
        ClientAppearance* look = appearances.Create(id, 0);
        look->icon = 7;
        look->iconState = id == 3 ? "run" : "walk";
        look->states = {};
    }
    world.time = 5;
    world.SetMovableAppearance(MovableKind::kMob, 1, 0, 1);
    world.time = 9;
    world.tick = 1;
    world.SetMovableAppearance(MovableKind::kMob, 1, 0, 2);
    // Looks 1 and 2 share icon 7 and the state "walk", so the animation still runs from time 5 and
    // tick 0 although the look changed at time 9. Look 3 has the state "run" and restarts it at
    // time 9 and tick 2.
    EXPECT_EQ(world.GetMob(1)->animationStartTime, 5);
    EXPECT_EQ(world.GetMob(1)->animationStartTick, 0u);
    EXPECT_EQ(world.GetMob(1)->fallbackAppearance, 1u);
    world.tick = 2;
    world.SetMovableAppearance(MovableKind::kMob, 1, 0, 3);
    EXPECT_EQ(world.GetMob(1)->animationStartTime, 9);
    EXPECT_EQ(world.GetMob(1)->animationStartTick, 2u);
}

TEST(WorldTables, AReferencedAppearanceIsAPlaceholderThatIsAskedFor) {
    ClientWorld world;
    world.ReferenceAppearance(40);
    const ClientAppearance* look = world.Appearances().Get(40);
    ASSERT_NE(look, nullptr);
    EXPECT_TRUE(look->IsPlaceholder());
    EXPECT_TRUE(look->states.Has(AppearanceState::kRequested));
    EXPECT_TRUE(world.pendingRequest);
    // With no better look to fall back on, the placeholder itself is returned; a fallback that is
    // not in the table gives null.
    EXPECT_EQ(world.Appearances().GetOrFallback(40, 40), look);
    EXPECT_EQ(world.Appearances().GetOrFallback(40, 41), nullptr);
}

}  // namespace
}  // namespace orvak::client
