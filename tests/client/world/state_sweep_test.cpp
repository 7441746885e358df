/*
 * Checks the sweep that clears out appearances, movables, areas and icons no longer in use. A test
 * fills the world's tables, moves the tick on, runs the sweep and looks at what is left.
 * Appearances go in two stages: one sweep releases them, to be collected with
 * TakeReleasedAppearances, and a later one frees them. What counts as used depends on references
 * from the world and from outside it, on age, and on the memory the client has reported.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "client/world/client_world.h"

namespace orvak::client {
namespace {

constexpr uint32_t kSweepPeriod = 1024;

struct SweptWorld : testing::Test {
    SweptWorld() {
        world.server.worldVersion = 515;
        world.mapWidth = world.mapHeight = 10;
        world.ResizeWindowStorage(5, 5, false);
        world.MoveViewWindow(0, 0, 0);
    }
    // ReferenceAppearance alone leaves a placeholder that waits for its data. Emptying the states
    // makes it pass for a look that has arrived.
    void Define(uint32_t id) {
        world.ReferenceAppearance(id);
        world.Appearances().Get(id)->states = {};
    }
    ClientWorld world;
};

TEST_F(SweptWorld, ReleasesWhatNothingUsesAndFreesItOnlyAtALaterSweep) {
    for (uint32_t id = 0; id < 150; ++id) Define(id);
    world.GetMapCell(1, 1, 0)->turf = 7;
    ClientMovable& mob = *world.SetMovableAppearance(MovableKind::kMob, 1, 0, 8);
    world.MoveMovable(mob, 2, 2, 0);
    ASSERT_EQ(world.Appearances().Live(), 150u);

    world.tick = kSweepPeriod;
    // Run returns how many appearances it freed, not how many it released: 0 here although 148 of
    // the 150 are released, then 148 at the next sweep. Looks 7 and 8 stay because a turf and a
    // mob show them.
    EXPECT_EQ(world.sweep.Run(), 0u);
    const std::vector<uint32_t> released = world.sweep.TakeReleasedAppearances();
    EXPECT_EQ(released.size(), 148u);
    EXPECT_EQ(world.Appearances().Live(), 150u);

    world.tick = 2 * kSweepPeriod;
    EXPECT_EQ(world.sweep.Run(), 148u);
    EXPECT_EQ(world.Appearances().Live(), 2u);
    EXPECT_NE(world.Appearances().Get(7), nullptr);
    EXPECT_NE(world.Appearances().Get(8), nullptr);
}

TEST_F(SweptWorld, TheEyeTheFlicksAndWhatLiesBesideTheWorldKeepTheirAppearances) {
    for (uint32_t id = 0; id < 150; ++id) Define(id);
    world.view.eye = Cid{CidKind::kAppearance, 20};
    ASSERT_NE(world.flicks.CreateFlick(world, FlickOwner::kMob, 1, kNoClientId, std::nullopt, 1, 21, {22}, {23}),
              FlickTable::kNone);
    // Holders that the world does not know of name their appearances through this callback. With
    // the eye's 20 and the flick's 21, 22 and 23, look 24 makes five kept, so 145 of 150 are
    // released.
    world.sweep.outsideRoots = [](const std::function<void(Cid)>& mark) { mark(Cid{CidKind::kAppearance, 24}); };
    world.tick = kSweepPeriod;
    world.sweep.Run();
    const std::vector<uint32_t> released = world.sweep.TakeReleasedAppearances();
    EXPECT_EQ(released.size(), 145u);
    for (uint32_t kept : {20u, 21u, 22u, 23u, 24u}) EXPECT_EQ(std::ranges::count(released, kept), 0) << kept;
}

TEST_F(SweptWorld, AnAppearanceWithLayersHasEightDirectionsAndAPlaceholderNone) {
    world.ReferenceAppearance(1);
    EXPECT_EQ(world.GetAppearanceDirCount(1), -1);
    EXPECT_EQ(world.GetAppearanceDirCount(2), -1);
    Define(3);
    // One layer is enough for eight directions, even though look 1 is itself still a placeholder.
    world.Appearances().Get(3)->overlays = {1};
    EXPECT_EQ(world.GetAppearanceDirCount(3), 8);
    Define(4);
    EXPECT_EQ(world.GetAppearanceDirCount(4), -1);  // Its icon is not known.
}

TEST_F(SweptWorld, AWorldTooOldToBeToldKeepsEveryAppearance) {
    world.server.worldVersion = 280;
    for (uint32_t id = 0; id < 150; ++id) Define(id);
    // Two sweeps are enough to release and then free an unused look, so after three, any release
    // would have shown in the live count.
    for (uint32_t sweep = 1; sweep <= 3; ++sweep) {
        world.tick = sweep * kSweepPeriod;
        world.sweep.Run();
    }
    EXPECT_TRUE(world.sweep.TakeReleasedAppearances().empty());
    EXPECT_EQ(world.Appearances().Live(), 150u);
}

TEST_F(SweptWorld, ABurstOfPlaceholdersSweepsOnceWhenItPassesTheLimit) {
    world.server.worldVersion = 515;
    for (uint32_t id = 0; id < 600; ++id) world.ReferenceAppearance(id);
    // The 501st asked for the sweep, which waits for the caller to be done with its records.
    EXPECT_TRUE(world.sweep.IsDue());
    EXPECT_EQ(world.Appearances().counters.newAppearances, 600u);
    // The count ran on to 600 while the sweep was waiting. Running it sets the count back to zero,
    // so the next burst is measured from the start.
    world.sweep.RunDue();
    EXPECT_FALSE(world.sweep.IsDue());
    EXPECT_EQ(world.Appearances().counters.newAppearances, 0u);
}

TEST_F(SweptWorld, DropsUnseenMovablesOnlyWhenThereAreManyAndKeepsThoseOnTheMap) {
    for (uint32_t index = 0; index < 40; ++index) world.CreateMovable(MovableKind::kObj, index, 0);
    world.MoveMovable(*world.GetObj(3), 1, 1, 0);
    world.tick = kSweepPeriod;
    // Unlike appearances, the 39 unplaced objects go in a single sweep, with no release stage
    // before it.
    world.sweep.Run();
    EXPECT_EQ(world.Movables(MovableKind::kObj).Live(), 1u);
    EXPECT_NE(world.GetObj(3), nullptr);
}

/// Writes down what the sweep asks of the resources.
struct NotedResources : SweepResources {
    // The sweep calls this before it marks anything, so the list holds the marks of the last run
    // only. The test that compares its size with the number of looks relies on that.
    void ClearUseMarks() override { marked.clear(); }
    void MarkIconUsed(uint32_t resource) override { marked.push_back(resource); }
    void UnloadUnused(uint32_t keepTicks, bool force) override {
        unloadKeep = keepTicks;
        forced = force;
    }
    std::vector<uint32_t> marked;
    uint32_t unloadKeep = 0;
    bool forced = false;
};

TEST_F(SweptWorld, TheReportedMemoryPicksHowLongAppearancesAndIconsAreKept) {
    struct Case {
        uint64_t memory;
        uint32_t appearanceKeep, resourceKeep;
        bool forced;
    };
    constexpr uint64_t kMiB = 1024 * 1024;
    // The keep times are in ticks. The one for appearances does not fall steadily: it is 40 at 450
    // MiB but 100 again at 600 MiB, while the one for icons keeps shrinking down to 50. Only from
    // the 800 MiB row on is unloading forced.
    const Case cases[] = {
        {50 * kMiB, 200, 30000, false}, {150 * kMiB, 100, 15000, false}, {250 * kMiB, 66, 6000, false},
        {450 * kMiB, 40, 2000, false},  {600 * kMiB, 100, 100, false},   {800 * kMiB, 50, 50, true},
        {5000 * kMiB, 50, 50, true},
    };
    NotedResources resources;
    world.sweep.resources = &resources;
    world.clientTicksPer100ms = 10;
    for (const Case& c : cases) {
        // Each case has to start with no memory counted. Bytes left over from earlier rows would
        // add up and push later rows into a higher band.
        world.Appearances().Clear();
        world.ClientUsingMemory(1, false, static_cast<uint32_t>(std::min<uint64_t>(c.memory, 0xFFFFFFFF)));
        // One report carries at most 32 bits, so 5000 MiB is told in two parts: 4294967295 bytes
        // and then the remaining 947912705.
        if (c.memory > 0xFFFFFFFF) world.ClientUsingMemory(1, false, static_cast<uint32_t>(c.memory - 0xFFFFFFFF));
        world.tick = 100000;
        // One look made just inside the keep time and one just outside it.
        Define(1);
        Define(2);
        // With a keep time of 200, look 1 dates from tick 99801 and look 2 from 99800. An age
        // equal to the keep time already counts as too old.
        world.Appearances().Get(1)->createdTick = world.Appearances().Get(1)->lastUsedTick =
            world.tick - c.appearanceKeep + 1;
        world.Appearances().Get(2)->createdTick = world.Appearances().Get(2)->lastUsedTick =
            world.tick - c.appearanceKeep;
        world.sweep.Run();
        EXPECT_EQ(resources.unloadKeep, c.resourceKeep) << c.memory / kMiB;
        EXPECT_EQ(resources.forced, c.forced) << c.memory / kMiB;
        EXPECT_TRUE(world.Appearances().Get(1)->states.Has(AppearanceState::kInUse)) << c.memory / kMiB;
        EXPECT_FALSE(world.Appearances().Get(2)->states.Has(AppearanceState::kInUse)) << c.memory / kMiB;
    }
}

TEST_F(SweptWorld, PastTheLimitTheIconsOfUnusedLooksMayGoEvenWhenTheWorldCannotBeTold) {
    NotedResources resources;
    world.sweep.resources = &resources;
    // Version 280 never gets appearances released, as an earlier test shows, yet its icons must
    // lose their marks past the limit just as those of version 515 do.
    for (uint32_t version : {280u, 515u}) {
        for (uint32_t count : {50u, 150u}) {
            world.Appearances().Clear();
            world.server.worldVersion = version;
            for (uint32_t id = 0; id < count; ++id) {
                Define(id);
                world.Appearances().Get(id)->icon = 1000 + id;
            }
            world.tick += kSweepPeriod;
            world.sweep.Run();
            // Below the limit of 100 every unused look keeps its icon; past it none does, told or not.
            EXPECT_EQ(resources.marked.size(), count < 100 ? count : 0u) << version << " " << count;
            world.sweep.TakeReleasedAppearances();
        }
    }
}

TEST_F(SweptWorld, AMissileKeepsTheAreaItFliesAt) {
    for (uint32_t index = 0; index < 40; ++index) world.SetAreaAppearance(index, kNoClientId);
    // The missile has no look of its own; its target alone has to keep area 5 while its neighbour
    // 6 is dropped.
    ASSERT_NE(world.CreateMissile(kNoClientId, 1, 1, Cid{CidKind::kArea, 5}, 2, 2), nullptr);
    world.tick = kSweepPeriod;
    world.sweep.Run();
    EXPECT_NE(world.GetArea(5), nullptr);
    EXPECT_EQ(world.GetArea(6), nullptr);
}

TEST(ClientUsingMemory, FreeingMoreThanTheGrowthStopsItAtZero) {
    ClientWorld world;
    world.ClientUsingMemory(1, false, 1000);
    world.ClientUsingMemory(2, false, 5000);
    // The 5000 reported with a first argument of 2 does not count towards these totals. Taking
    // 3000 from the remaining 1000 has to stop at zero, since an unsigned count would otherwise
    // wrap round to a huge value.
    world.ClientUsingMemory(1, true, 3000);
    EXPECT_EQ(world.Appearances().counters.memoryGrowth, 0u);
    EXPECT_EQ(world.Appearances().counters.reportedMemory, 0u);
}

}  // namespace
}  // namespace orvak::client
