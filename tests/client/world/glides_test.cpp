#include <gtest/gtest.h>

#include <limits>

#include "client/world/client_world.h"
#include "world_format/values/direction.h"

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

TEST_F(Glides, AMovableThatArrivedStaysMovingForAHundredMillisecondsOfTheWorldsTicks) {
    // The world ticks every 100 ms, the client every 25: each client tick is a quarter of a world tick.
    world.glideRules = ClientWorld::kTileGliding;
    world.serverTicksPer100ms = 1;
    world.clientTicksPer100ms = 4;
    ASSERT_TRUE(world.StepGlide(*mob, 6, 5, 0));
    const auto tick = [&] {
        ++world.tick;
        world.StepGlides(0.25f);
    };
    int ticks = 0;
    for (; mob->motion[0] != 0 && ticks < 1000; ++ticks) tick();
    ASSERT_EQ(mob->motion[0], 0.0f);
    int moving = 0;
    for (; !world.GlidingAtoms().empty() && moving < 1000; ++moving) tick();
    EXPECT_EQ(moving, 4) << "one world tick: four of the client's";
    EXPECT_FALSE(mob->glideActive);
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
    world.ReconcileGlides();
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

TEST_F(Glides, InATileWorldAStepAlongTheGridGlidesAndOneOffItIsDrawnAtOnce) {
    world.glideRules = ClientWorld::kTileGliding;
    world.SetStep(*mob, 32, 0, 8.0f);
    world.ReconcileGlides();
    EXPECT_EQ(mob->motion[0], -32.0f);
    GlideOut();
    world.SetStep(*mob, 40, 0, 8.0f);
    world.ReconcileGlides();
    EXPECT_EQ(mob->motion[0], 0.0f);
}

TEST_F(Glides, AGlideSizeOrAStepTooLargeForAWholeNumberIsDrawnAtOnce) {
    world.glideRules = ClientWorld::kPixelRules;
    int16_t x = 0;
    for (const float size : {3e9f, -3e9f, 1e38f, std::numeric_limits<float>::infinity()}) {
        world.SetStep(*mob, x += 8, 0, size);
        world.ReconcileGlides();
        EXPECT_EQ(mob->motion[0], -8.0f) << size;
        GlideOut();
    }
    world.SetStep(*mob, x += 8, 0, std::numeric_limits<float>::quiet_NaN());
    world.ReconcileGlides();
    EXPECT_EQ(mob->motion[0], 0.0f);
}

TEST_F(Glides, ATurnEndsAPixelGlideUnlessTheLookSlidesOrItsIconCannotShowTheTurn) {
    constexpr uint32_t kLook = 3;
    constexpr uint64_t kForward = 0, kSlide = uint64_t{1} << kAnimateMovementShift;
    ClientAppearance& look = *world.Appearances().Create(kLook, 0);
    look.states = {};
    world.SetMovableAppearance(MovableKind::kMob, 1, 0, kLook);
    world.playerMob = 1;
    struct Case {
        const char* what;
        uint8_t rules;
        uint64_t animateMovement;
        uint8_t iconDirs;
        uint8_t from, to;
        bool ends;
    };
    const uint8_t pixels = ClientWorld::kPixelRules | ClientWorld::kTileGliding;
    const Case cases[] = {
        {"a turn about", pixels, kForward, 8, kSouth, kNorth, true},
        {"a turn by a shared bit, shown by 8 directions", pixels, kForward, 8, kEast, kNortheast, true},
        {"a turn by a shared bit, not shown by 4 directions", pixels, kForward, 4, kEast, kNortheast, false},
        {"a turn by no shared bit, shown by 4 directions", pixels, kForward, 4, kEast, kNorthwest, true},
        {"an icon of one direction", pixels, kForward, 1, kSouthwest, kSouth, false},
        {"SLIDE_STEPS", pixels, kSlide, 8, kSouth, kNorth, false},
        {"a tile world", ClientWorld::kTileGliding, kForward, 8, kSouth, kNorth, false},
        {"no turn", pixels, kForward, 8, kNorth, kNorth, false},
    };
    for (const Case& c : cases) {
        world.glideRules = c.rules;
        look.flags = c.animateMovement;
        look.dirCount = c.iconDirs;
        mob->dir = c.from;
        world.StepGlide(*mob, static_cast<uint16_t>(mob->x + 1), 5, 0);
        world.SetStep(*mob, static_cast<int16_t>(mob->stepX + 8), 0, 8.0f);
        world.viewGlide.pendingX = 4;
        ASSERT_NE(mob->motion[0], 0.0f) << c.what;
        world.SetDir(*mob, c.to);
        EXPECT_EQ(mob->dir, c.to) << c.what;
        EXPECT_EQ(mob->motion[0] == 0, c.ends) << c.what;
        if (c.rules & ClientWorld::kPixelRules) {
            EXPECT_EQ(mob->pendingGlide[0] == 0, c.ends) << c.what;
            EXPECT_EQ(world.viewGlide.pendingX == 0, c.ends) << c.what;
        }
    }

    // Another mob's turn leaves the view's shift to come.
    world.glideRules = pixels;
    ClientMovable& other = *world.SetMovableAppearance(MovableKind::kMob, 2, 0, kLook);
    world.StepGlide(other, 5, 5, 0);
    world.StepGlide(other, 6, 5, 0);
    world.viewGlide.pendingX = 4;
    world.SetDir(other, kNorth);
    EXPECT_EQ(other.motion[0], 0.0f);
    EXPECT_EQ(world.viewGlide.pendingX, 4.0f);
}

TEST_F(Glides, ATurnFacesTheCardinalDirectionThatAFourDirectionIconShows) {
    const uint8_t turns[][3] = {
        // From the derived direction, a turn to a direction gives this derived direction.
        {kSouth, kNortheast, kEast},
        {kEast, kNorthwest, kNorth},
        {kNorth, kNortheast, kNorth},
        {kWest, kSouth, kSouth},
    };
    for (const auto& [from, to, derived] : turns) {
        mob->derivedDir = from;
        world.SetDir(*mob, to);
        EXPECT_EQ(mob->derivedDir, derived) << int{from} << " to " << int{to};
    }
    EXPECT_EQ(mob->previousDir, kNortheast);
}

/// Objs that glide with SYNC_STEPS beside the mob of the fixture, which glides on its own.
struct SyncSteps : Glides {
    static constexpr uint32_t kSyncLook = 3;
    /// animate_movement SYNC_STEPS, as the flag word holds it.
    static constexpr uint64_t kSyncStepsBits = uint64_t{2} << kAnimateMovementShift;

    SyncSteps() {
        // Leaders are looked for on the map's cells: the window holds the whole of this small map.
        world.window.width = world.window.height = 40;
        world.ResizeWindowStorage(40, 40, false);
        world.RebuildCellLists(MovableKind::kMob);
        ClientAppearance& look = *world.Appearances().Create(kSyncLook, 0);
        look.states = {};
        look.flags = kSyncStepsBits;
    }
    ClientMovable* Follower(uint32_t index, uint16_t x, uint16_t y) {
        ClientMovable* obj = world.SetMovableAppearance(MovableKind::kObj, index, 0, kSyncLook);
        world.StepGlide(*obj, x, y, 0);
        return obj;
    }
};

TEST_F(SyncSteps, AFollowerKeepsItsPlaceBesideItsLeaderForTheWholeGlide) {
    ClientMovable* obj = Follower(1, 4, 5);
    // Both step east in one tick: the mob leads, the obj keeps to its west.
    world.StepGlide(*mob, 6, 5, 0);
    world.StepGlide(*obj, 5, 5, 0);
    EXPECT_TRUE(world.relinkRequest);
    int ticks = 0;
    while (mob->motion[0] != 0 && ticks++ < 100) {
        ++world.tick;
        world.StepGlides(1.0f);
        EXPECT_EQ(obj->leader, MakeMobCid(1));
        EXPECT_EQ(obj->motion[0], mob->motion[0]) << ticks;
    }
    EXPECT_GT(ticks, 2);
    EXPECT_FALSE(world.relinkRequest);

    // Once the leader has arrived and lingered, the pair stops: neither is drawn moving any longer.
    EXPECT_LT(GlideOut(), 100);
    EXPECT_FALSE(mob->glideActive);
    EXPECT_FALSE(obj->glideActive);
}

TEST_F(SyncSteps, AFollowerWhoseLeaderStoppedGlidesAsAnyAtomAndOneWithoutALeaderWithinATile) {
    // A pixel world, where a glide of three tiles is shortened to two: a follower whose leader no longer glides
    // glides so on its own; one with no leader at all keeps within a tile of where it stands.
    world.glideRules = ClientWorld::kPixelRules;
    ClientMovable* led = Follower(1, 4, 5);
    ClientMovable* alone = Follower(2, 20, 20);
    world.SetLeader(*led, MakeMobCid(1));
    ++world.tick;
    for (ClientMovable* obj : {led, alone}) {
        obj->motion[0] = -96;
        world.AddGlidingAtom(ClientWorld::MovableCid(*obj));
    }
    world.StepGlides(1.0f);
    // Two tiles, less a step of 4 pixels that catches up by two tiles and a sixteenth of a tile more.
    EXPECT_FLOAT_EQ(led->motion[0], -64 + 4 * (2 + 0.0625f));
    EXPECT_EQ(led->leader, MakeMobCid(1));
    EXPECT_FLOAT_EQ(alone->motion[0], -32 + 4);
}

TEST_F(SyncSteps, ALeaderlessAtomBesideALedOneEndsTheSearchAndAChainThatLoopsBackLeadsNothing) {
    ClientMovable* led = Follower(1, 4, 5);
    world.StepGlide(*mob, 6, 5, 0);
    world.StepGlide(*led, 5, 5, 0);
    // Far away, an atom that glides alone finds no leader, pass after pass.
    ClientMovable* alone = Follower(2, 20, 20);
    world.StepGlide(*alone, 21, 20, 0);
    world.ResolveSyncLeaders();
    EXPECT_EQ(led->leader, MakeMobCid(1));
    EXPECT_TRUE(alone->leader.IsNull());

    // Two followers that glide together, the second led by the first: the first cannot be led by the second.
    ClientMovable* first = Follower(3, 30, 30);
    ClientMovable* second = Follower(4, 29, 30);
    world.StepGlide(*first, 31, 30, 0);
    world.StepGlide(*second, 30, 30, 0);
    world.SetLeader(*second, MakeObjCid(3));
    EXPECT_EQ(world.LeaderScore(MakeObjCid(3), *first, MakeObjCid(4)), 0);
    EXPECT_TRUE(world.FindLeader(MakeObjCid(3), *first).IsNull());
}

TEST_F(SyncSteps, OrderWordsOfGroupedNamesCompareAsBytes) {
    // Two looks of one group, whose order words differ in a byte above 127: "\xC3\xA9" sorts after "z".
    for (const auto& [id, name] : {std::pair{4u, "ship, z"}, {5u, "ship, \xC3\xA9"}}) {
        ClientAppearance& look = *world.Appearances().Create(id, 0);
        look.states = {};
        look.flags = kSyncStepsBits;
        look.name = name;
    }
    ClientMovable* plain = world.SetMovableAppearance(MovableKind::kObj, 1, 0, 4);
    ClientMovable* accented = world.SetMovableAppearance(MovableKind::kObj, 2, 0, 5);
    world.StepGlide(*plain, 10, 10, 0);
    world.StepGlide(*accented, 11, 10, 0);
    world.StepGlide(*plain, 11, 10, 0);
    world.StepGlide(*accented, 12, 10, 0);
    EXPECT_EQ(world.LeaderScore(MakeObjCid(2), *accented, MakeObjCid(1)), 2);
    EXPECT_EQ(world.LeaderScore(MakeObjCid(1), *plain, MakeObjCid(2)), 0);
}

}  // namespace
}  // namespace orvak::client
