/*
 * Runs particle sets through map builds, from the bytes that describe a set to the particles that
 * an entry of the display list hands out. The fixture places one mob in the middle of a 3 by 3
 * map, and GiveSparks attaches a set to it. The tests then set the world's clock by hand and call
 * GetMapIcons, since it is a build of the main map at a new clock that moves the particles on.
 * Particles are read through the mob's entry while the list is locked. Worker threads end by
 * manual timers, so no test waits in real time.
 */
#include <gtest/gtest.h>

#include <map>

#include "client/recording_client.h"
#include "client/zalk_client_core.h"
#include "icons/effects/effect_records.h"
#include "support/fresh_user.h"
#include "support/manual_timers.h"
#include "support/pictures.h"
#include "utils/bytes/byte_writer.h"

// A movable's particles as the front end finds them: through the entry of the movable's icon in the map's display
// list, with the frames of their icon.

namespace orvak::test {
namespace {

constexpr uint32_t kMobLook = 10, kMobIcon = 1, kSparkIcon = 5, kSparkSet = 3;

class IconFrontEnd : public RecordingClient {
public:
    using RecordingClient::RecordingClient;
    // Answers with icons that the tests put in the map, or null. A test may replace an icon in
    // place, and later calls then find the new one.
    QXIcon* FindIconObject_CIO(uint32_t resource) override {
        const auto found = icons.find(resource);
        return found == icons.end() ? nullptr : &found->second;
    }
    std::map<uint32_t, QXIcon> icons;
};

class ParticleIcons : public testing::Test {
protected:
    ParticleIcons() {
        front.InitClient();
        client::ClientWorld& world = Core().world;
        world.geometry.format = 0;
        // A view of 3 by 3 around (2, 2) covers the cells 1 to 3 each way, the same as the window
        // below, with the mob in the centre.
        world.view.viewWidth = world.view.viewHeight = 3;
        world.view.centreX = world.view.centreY = 2;
        world.view.sightFlags = client::kSeeMobs | client::kSeeTurfs;
        world.window.originX = world.window.originY = 1;
        world.window.width = world.window.height = 3;
        world.ResizeWindowStorage(3, 3, false);
        world.mapReady = true;  // As a whole update of the map would leave it.
        client::ClientAppearance& look = *world.Appearances().Create(kMobLook, 0);
        look.states = {};
        look.icon = kMobIcon;
        client::ClientMovable* mob = world.SetMovableAppearance(client::MovableKind::kMob, 1, 0, kMobLook);
        world.MoveMovable(*mob, 2, 2, 1);
        // Here and in the later moves, the cell lists are rebuilt after the mob has moved and
        // before the next map build.
        world.RebuildCellLists(client::MovableKind::kMob);
        front.icons[kMobIcon] = DrawIcon("RR/RR");
        // The spark is 3 by 2 pixels and the mob's icon 2 by 2, so the sizes found in the
        // particles show which icon they were taken from.
        front.icons[kSparkIcon] = IconOf({DrawState("spark", "BBB/BBB")});
        // Numbers run across both icons, so a particle's handle names one frame of one icon.
        int handle = 40;
        for (auto& [id, icon] : front.icons) {
            icon.ForEachFrame([&](QXFrame& frame) { frame.block = handle++; });
            // The resource table knows them as loaded, with the animation tables that a load builds.
            client::ClientResource* record = Core().resources.Add(id, 0x100 + id, RscType::kIcon);
            record->flags.Clear(client::ResourceFlag::kMissing);
            record->flags.Set(client::ResourceFlag::kIconLoaded);
            // Both sizes come from the first frame of the first state: 2 by 2 for the mob, 3 by 2
            // for the spark.
            record->tileWidth = static_cast<uint16_t>(icon.State(0).Frames()[0].Bits().Width());
            record->tileHeight = static_cast<uint16_t>(icon.State(0).Frames()[0].Bits().Height());
            Core().resources.BuildIconTables(id, icon);
        }
    }
    ~ParticleIcons() override { front.CloseClient(); }

    client::ZalkClientCore& Core() { return *front.Core(); }

    /// The world gives the mob a set of sparks, one born each time unit.
    void GiveSparks() {
        // The set is written to bytes and read back by Apply, so the tests also pass through the
        // record's encoding.
        ParticleSetRecord record;
        record.width = record.height = 16;
        record.count = 10;
        record.spawning = 1;
        // Each choice has a single entry, which leaves nothing to chance: all particles get the
        // spark icon and the spark state.
        record.vars = {{static_cast<uint16_t>(client::ParticleVar::kIcon),
                        std::make_shared<const Generator>(Generator::Choice(WeightedResources{{kSparkIcon, 1}}))},
                       {static_cast<uint16_t>(client::ParticleVar::kIconState),
                        std::make_shared<const Generator>(Generator::Choice(WeightedTexts{{"spark", 1}}))}};
        ByteWriter out;
        WriteParticleSetRecord(out, record, ParticleSetRecord::kFadeInBuild);
        // Writer, server and Apply are given the same build number, so the bytes are read in the
        // layout in which they were written.
        Core().world.server.build = ParticleSetRecord::kFadeInBuild;
        Core().particles.Apply(MakeMobCid(1), kSparkSet, out.Bytes(), ParticleSetRecord::kFadeInBuild, 0);
        // Applying stores the set under the mob's cid; the mob itself must name the set as well.
        Core().world.GetMob(1)->particleSet = kSparkSet;
    }

    // Gives null when the mob is not in the list, which one test uses to show that it is out of
    // view. The pointer leads into the list itself.
    const client::MapIcon* MobEntry(client::MapIconList& list) {
        for (const client::MapIcon& entry : list.Entries()) {
            if (entry.cid == MakeMobCid(1)) return &entry;
        }
        return nullptr;
    }

    FreshUser user;
    ManualTimers manual;
    IconFrontEnd front{manual.timers};
};

TEST_F(ParticleIcons, TheMobsEntryHandsOutItsParticlesDrawnWithTheFramesOfTheirIcon) {
    GiveSparks();
    client::MapIconList* list = nullptr;
    // With one spark born each time unit, three builds at the clocks 1, 2 and 3 leave at least two
    // alive.
    for (int frame = 1; frame <= 3; ++frame) {
        Core().world.time = static_cast<float>(frame);
        ASSERT_EQ(front.GetMapIcons(nullptr, &list, 0, 1), 1) << "particles change every frame";
    }
    ASSERT_NE(list, nullptr);
    // The entries and particles are read between Lock and Unlock, and the list is released before
    // the next build.
    list->Lock();
    const client::MapIcon* mob = MobEntry(*list);
    ASSERT_NE(mob, nullptr);
    EXPECT_TRUE(mob->Has(client::kParticles));
    EXPECT_TRUE(list->has_particles);
    // The particle area is centred on the icon.
    EXPECT_EQ(mob->particle_bounds, PixelBounds(-7, -7, 9, 9));
    client::ParticleSetData data;
    ASSERT_TRUE(list->GetParticles(mob->particles, data));
    ASSERT_GE(data.liveCount, 2);
    const QXFrame& spark = front.icons[kSparkIcon].State(0).Frames()[0];
    for (int i = 0; i < data.liveCount; ++i) {
        EXPECT_EQ(data.particles[i].icon, static_cast<uint32_t>(spark.block)) << i;
        EXPECT_EQ(data.particles[i].iconWidth, 3);
        EXPECT_EQ(data.particles[i].iconHeight, 2);
    }
    list->Unlock();
    // The dump of the list tells of them.
    EXPECT_NE(Core().display.WorkingListJson().find("\"particles\":{\"count\":"), std::string::npos);

    // A mob without a set shows none.
    Core().particles.Apply(MakeMobCid(1), client::ParticleSets::kNone, {}, 0, 0);
    // Taking the set away needs both steps, as giving it did: the stored set and the id that the
    // mob holds.
    Core().world.GetMob(1)->particleSet = client::kNoClientId;
    // The clock still stands at 3, so a redraw is requested for the change to show.
    Core().world.redraw = true;
    front.GetMapIcons(nullptr, &list, 0, 1);
    EXPECT_FALSE(MobEntry(*list)->Has(client::kParticles));
    EXPECT_FALSE(list->has_particles);
}

TEST_F(ParticleIcons, AParticleIsBornWithTheFirstFrameOfTheMovingFormOfItsState) {
    // The spark icon gets a second "spark", for movement, of two frames; the shared clock stands at the second.
    StateFlags movement;
    movement.Set(StateFlag::kMovement);
    QXIcon& spark = front.icons[kSparkIcon];
    // Two states share the name, and the second is the moving form: a green frame, then a red one.
    spark = IconOf({DrawState("spark", "BBB/BBB"), DrawState("spark", "GGG/GGG RRR/RRR", 1, movement)});
    int handle = 80;
    // The replaced icon has new frames, so they need handles of their own and the animation tables
    // must be built again.
    spark.ForEachFrame([&](QXFrame& frame) { frame.block = handle++; });
    Core().resources.BuildIconTables(kSparkIcon, spark);
    Core().world.iconAnimations.StepMovies(1.5f);
    bool stepped = false;
    // Looks through all movies for the one that belongs to movement, skipping ids without a movie.
    // Without this check the test could pass merely because the shared clock still stood at the
    // first frame.
    for (uint16_t id = 0; id < Core().world.iconAnimations.MovieCount(); ++id) {
        const client::IconMovie* movie = Core().world.iconAnimations.GetIconMovie(id);
        if (movie && movie->movement) stepped = movie->currentFrame == 1;
    }
    ASSERT_TRUE(stepped) << "the movement state's movie shows its second frame to all";
    // Picks the moving state by its flag, so the test does not depend on the order in which the
    // icon keeps its states.
    const QXGraphic& moving = spark.State(0).IsMoving() ? spark.State(0) : spark.State(1);
    ASSERT_TRUE(moving.IsMoving());

    GiveSparks();
    client::MapIconList* list = nullptr;
    for (int frame = 1; frame <= 2; ++frame) {
        Core().world.time = static_cast<float>(frame);
        front.GetMapIcons(nullptr, &list, 0, 1);
    }
    list->Lock();
    client::ParticleSetData data;
    ASSERT_TRUE(list->GetParticles(MobEntry(*list)->particles, data));
    ASSERT_GE(data.liveCount, 1);
    for (int i = 0; i < data.liveCount; ++i) {
        // The green frame is expected although the shared movie shows the red one: a particle
        // starts the animation from its own birth.
        EXPECT_EQ(data.particles[i].icon, static_cast<uint32_t>(moving.Frames()[0].block)) << i;
    }
    list->Unlock();
}

TEST_F(ParticleIcons, TheWorkersEndWhenNoPassCameForFiveMilliseconds) {
    GiveSparks();
    client::MapIconList* list = nullptr;
    const client::ParticleLoad& load = Core().particles.Load();
    Core().world.time = 1;
    front.GetMapIcons(nullptr, &list, 0, 1);
    ASSERT_GT(load.ThreadCount(), 0);
    // After 4 ms a second pass starts the wait anew. Another 4 ms make 8 since the first pass but
    // 4 since the second, so the threads live on until one more millisecond completes the 5.
    manual.Advance(std::chrono::milliseconds(4));
    Core().world.time = 2;
    front.GetMapIcons(nullptr, &list, 0, 1);
    manual.Advance(std::chrono::milliseconds(4));
    EXPECT_GT(load.ThreadCount(), 0) << "the second pass pushed the end back";
    manual.Advance(std::chrono::milliseconds(1));
    EXPECT_EQ(load.ThreadCount(), 0);
    Core().world.time = 3;
    front.GetMapIcons(nullptr, &list, 0, 1);
    EXPECT_GT(load.ThreadCount(), 0) << "a later pass starts them again";
    list->Lock();
    client::ParticleSetData data;
    ASSERT_TRUE(list->GetParticles(MobEntry(*list)->particles, data));
    // The set outlives its workers: sparks from the passes before the pause are still there beside
    // the new one.
    EXPECT_GE(data.liveCount, 2);
    list->Unlock();
}

TEST_F(ParticleIcons, ADeletedMobTakesItsSetAlong) {
    GiveSparks();
    client::MapIconList* list = nullptr;
    Core().world.time = 1;
    front.GetMapIcons(nullptr, &list, 0, 1);
    ASSERT_TRUE(Core().particles.IsActive(MakeMobCid(1)));
    // Deleting the mob is enough; the test does not take the set away itself.
    Core().world.DeleteMovable(client::MovableKind::kMob, 1);
    EXPECT_EQ(Core().particles.Find(MakeMobCid(1)), nullptr);
    EXPECT_FALSE(Core().particles.IsActive(MakeMobCid(1)));
    EXPECT_EQ(Core().particles.Count(), 0u);
}

TEST_F(ParticleIcons, TheirStepsAreTimedWhileTheClientProfiles) {
    GiveSparks();
    // Profiling is turned on before the build, so that its pass is counted.
    front.EnableClientProfile(true);
    client::MapIconList* list = nullptr;
    Core().world.time = 1;
    front.GetMapIcons(nullptr, &list, 0, 1);
    const client::ZalkClientCore::Profile profile = Core().ReadProfile();
    EXPECT_EQ(profile.counts[client::ParticleLoad::kPassProfileCategory], 1u);
    // One set makes one step within the one pass.
    EXPECT_EQ(profile.counts[client::ParticleSet::kStepProfileCategory], 1u);
}

TEST_F(ParticleIcons, OnlyTheMainMapsBuildsStepThemAndOnlyOnceAClock) {
    GiveSparks();
    front.EnableClientProfile(true);
    // Reading the profile does not reset it, so the counts below keep adding up.
    const auto passes = [&] { return Core().ReadProfile().counts[client::ParticleLoad::kPassProfileCategory]; };
    client::MapIconList* list = nullptr;
    Core().world.time = 1;
    front.GetMapIcons(nullptr, &list, 0, 1);
    front.GetMapIcons("", &list, 0, 1);
    EXPECT_EQ(passes(), 1u) << "a second build at the same clock steps nothing";
    Core().world.time = 2;
    // The last argument 0 asks for the current list without a new build.
    front.GetMapIcons(nullptr, &list, 0, 0);
    front.GetMapIcons("inventory", &list, 0, 1);
    EXPECT_EQ(passes(), 1u) << "neither the current list nor another map's build steps them";
    // The two calls before did not use up the clock 2, so the main map's build still makes its
    // step there.
    front.GetMapIcons(nullptr, &list, 0, 1);
    EXPECT_EQ(passes(), 2u);
}

TEST_F(ParticleIcons, ASetStepsWhileShownLeavesThePassesTenSecondsOutOfViewAndComesBackWhenShownAgain) {
    GiveSparks();
    front.EnableClientProfile(true);
    const auto passes = [&] { return Core().ReadProfile().counts[client::ParticleLoad::kPassProfileCategory]; };
    client::MapIconList* list = nullptr;
    // Sets the clock and builds the main map, which makes one pass if an active set is left to
    // step.
    const auto buildAt = [&](float time) {
        Core().world.time = time;
        front.GetMapIcons(nullptr, &list, 0, 1);
    };
    const auto moveMob = [&](uint16_t x, uint16_t y, uint16_t z) {
        Core().world.MoveMovable(*Core().world.GetMob(1), x, y, z);
        Core().world.RebuildCellLists(client::MovableKind::kMob);
    };
    // The gaps exceed 100 tenths, but the set is shown in each build, so its time out of view
    // starts over. It was last seen at 250.
    for (const float time : {1.0f, 120.0f, 250.0f}) buildAt(time);
    EXPECT_EQ(passes(), 3u);
    EXPECT_TRUE(Core().particles.IsActive(MakeMobCid(1))) << "a set on screen is never let go";

    moveMob(2, 2, 2);  // to a level that the view does not show
    // 350 - 250 is 100 tenths, which is still within the limit; the build at 351 goes past it.
    buildAt(350);
    EXPECT_EQ(MobEntry(*list), nullptr);
    EXPECT_TRUE(Core().particles.IsActive(MakeMobCid(1))) << "out of view for 100 tenths";
    buildAt(351);
    EXPECT_FALSE(Core().particles.IsActive(MakeMobCid(1))) << "out of view for 101 tenths";
    buildAt(360);
    // Three passes in view and one each at 350 and 351 make 5. The build at 360 adds none.
    EXPECT_EQ(passes(), 5u) << "nothing left to step";

    moveMob(2, 2, 1);
    buildAt(370);
    EXPECT_TRUE(Core().particles.IsActive(MakeMobCid(1)));
    EXPECT_TRUE(MobEntry(*list)->Has(client::kParticles)) << "the mob kept its set";
    buildAt(371);
    // The builds at 370 and 371 add one pass between them, although the set is active again after
    // the first.
    EXPECT_EQ(passes(), 6u);
}

}  // namespace
}  // namespace orvak::test
