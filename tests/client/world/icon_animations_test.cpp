/*
 * Builds tiny icon states in memory, has IconAnimations turn them into still frames, movies and
 * state tables, and checks which frame, state or direction column a lookup gives. The later tests
 * run such an icon through a ClientWorld: StartFlick puts a flick on a mob, or keeps the request
 * pending while the mob is not ready, and ticks move the flick on until it ends and its mob's
 * field is cleared.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/display/icon_stand_in.h"
#include "client/world/client_world.h"
#include "client/world/icon_animations.h"
#include "support/pictures.h"
#include "world_format/values/direction.h"

// The animation tables of loaded icons, the frame that a movie shows at a time, and flicks.

namespace orvak::test {
namespace {

using client::ClientFlick;
using client::FlickOwner;
using client::FlickTable;
using client::IconAnimations;
using client::IconMovie;
using client::IconTables;
using client::MovableKind;

/// A state of one direction whose frames have those delays, each frame's handle its number from 1.
QXGraphic TimedState(std::string name, std::vector<float> delays, StateFlags flags = {}, int loop = 0) {
    QXGraphic state(1, static_cast<int>(delays.size()), flags, loop, PixBitsShared(PixBits(1, 1)));
    state.name = std::move(name);
    for (size_t frame = 0; frame < delays.size(); ++frame) {
        state.At(static_cast<int>(frame), 0).delay = delays[frame];
        // Handles count from 1 while a movie's frame index counts from 0, so a result of
        // GetStateFrameNow is one higher than the index that StepMovieFrame gives for the same
        // frame.
        state.At(static_cast<int>(frame), 0).block = static_cast<int>(frame + 1);
    }
    return state;
}

TEST(IconMovies, TheFrameDueFollowsTheDelaysForwardAndBackAgain) {
    struct Case {
        std::vector<float> delays;
        bool rewind;
        float time;
        uint32_t frame;
        float total;
    };
    // Rewinding plays the inner frames again but not the first and last: delays 1, 2, 3 make 1 + 2
    // + 3 + 2 = 8, and 6.5 falls in the second showing of frame 1, from 6 to 8. Time past the
    // total wraps round: 3.0 in a movie of length 2 is 1.0, the very start of frame 1.
    const Case cases[] = {
        {{1, 2, 3}, true, 6.5f, 1, 8},  // on the way back
        {{1, 2, 3}, true, 0.5f, 0, 8}, {{1, 2, 3}, false, 3.5f, 2, 6},
        {{1, 1}, false, 3.0f, 1, 2},   {{0, 1}, false, 0.5f, 0, 2},  // a delay of 0 lasts one tick
    };
    for (const Case& c : cases) {
        IconAnimations animations;
        const IconTables built =
            animations.BuildMovie(TimedState("", c.delays, c.rewind ? StateFlags{StateFlag::kRewind} : StateFlags{}));
        const IconMovie* movie = animations.GetIconMovie(built.movie);
        ASSERT_NE(movie, nullptr);
        EXPECT_FLOAT_EQ(movie->totalDuration, c.total);
        // No case has a frame 99, so the expected index can only have been written by
        // StepMovieFrame, which also has to cope with a starting index outside the movie.
        uint32_t frame = 99;
        StepMovieFrame(*movie, frame, c.time);
        EXPECT_EQ(frame, c.frame) << "at " << c.time;
    }
}

TEST(IconMovies, AStillStateHasAFrameAndABadDepthAMovieWithoutFrames) {
    IconAnimations animations;
    const IconTables still = animations.BuildMovie(TimedState("", {1}));
    EXPECT_EQ(still.movie, client::kNoTable);
    EXPECT_EQ(still.stillFrame, 1u);
    const IconTables moving = animations.BuildMovie(TimedState("", {1}, StateFlag::kMovement));
    EXPECT_NE(moving.movie, client::kNoTable) << "a movement state is a movie even with one frame";

    // Three directions with two frames each. The result is a movie that exists but is empty, so
    // code that has a movie in hand still has to check for frames before it picks one.
    QXGraphic threeWays(3, 2, {}, 0, PixBitsShared(PixBits(1, 1)));
    const IconTables bad = animations.BuildMovie(threeWays);
    ASSERT_NE(animations.GetIconMovie(bad.movie), nullptr);
    EXPECT_TRUE(animations.GetIconMovie(bad.movie)->frames.empty());

    // A freed slot is taken again by the next movie.
    animations.FreeMovie(moving.movie);
    // Since slots are reused, a movie number kept after FreeMovie would name whatever movie was
    // built next.
    EXPECT_EQ(animations.BuildMovie(TimedState("", {1, 1})).movie, moving.movie);
}

TEST(IconMovies, APointerStateThatLoopsEndsOnItsLastFrame) {
    for (const bool rewind : {false, true}) {
        IconAnimations animations;
        // The loop count of 2 limits "busy" to two passes: 2 * 6 = 12 going forward, 2 * 8 = 16
        // when rewinding.
        QXIcon icon = IconOf({TimedState("busy", {2, 2, 2}, rewind ? StateFlags{StateFlag::kRewind} : StateFlags{}, 2),
                              TimedState("idle", {1})});
        client::IconResourceInfo info{.loaded = true, .tables = animations.BuildIconStateTable(icon)};
        // Rewinding, one pass is 2 + 2 + 2 + 2 long.
        const float over = rewind ? 16.0f : 12.0f;
        bool animated = false;
        // One unit past the last pass the state rests: on handle 3 going forward, but back on
        // handle 1 when rewinding. `animated` turns false then, which tells the caller that the
        // picture will not change any more.
        EXPECT_EQ(GetStateFrameNow(animations, info, "busy", over + 1, &animated), rewind ? 1u : 3u);
        EXPECT_FALSE(animated);
        EXPECT_EQ(GetStateFrameNow(animations, info, "busy", 2.5f, &animated), 2u);
        EXPECT_TRUE(animated);
        // The last argument may be null when the caller does not need to know whether the state
        // moves.
        EXPECT_EQ(GetStateFrameNow(animations, info, "idle", 0, nullptr), 1u);
        // The icon has neither a state "gone" nor an unnamed one, so there is no frame to give.
        EXPECT_EQ(GetStateFrameNow(animations, info, "gone", 0, nullptr), client::kNoFrame);
    }
}

TEST(IconStateTables, ManyStatesAreFoundByNameAndMovement) {
    std::vector<QXGraphic> states;
    for (int index = 0; index < 20; ++index) states.push_back(TimedState("s" + std::to_string(index), {1}));
    states.push_back(TimedState("walk", {1, 1}));
    states.push_back(TimedState("walk", {1, 1}, StateFlag::kMovement));
    states.push_back(TimedState("", {1}));
    IconAnimations animations;
    const IconTables built = animations.BuildIconStateTable(IconOf(std::move(states)));
    const client::IconStateTable* table = animations.GetStateTable(built.stateTable);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->sorted.size(), 23u);

    // `states` keeps the order of the icon: 0 to 19 are the "s" states, 20 is the plain "walk", 21
    // the movement "walk" and 22 the unnamed state. Both "walk" states are movies, so comparing
    // movie numbers shows which of them was found.
    const auto movie = [&](size_t state) { return table->states[state].movie; };
    EXPECT_EQ(animations.FindStateInIcon(built.stateTable, "walk", true, true).movie, movie(21));
    EXPECT_EQ(animations.FindStateInIcon(built.stateTable, "walk", false, true).movie, movie(20));
    EXPECT_EQ(animations.FindStateInIcon(built.stateTable, "s7", false, true).stillFrame, 1u);
    // A match by name scores 4, the fallback on the unnamed state below only 2, so a caller can
    // tell which one it got.
    EXPECT_EQ(animations.FindStateInIcon(built.stateTable, "s7", false, true).score, 4);
    // A name that the icon lacks falls back on the unnamed state, but not for a look that has no icon of its own.
    EXPECT_EQ(animations.FindStateInIcon(built.stateTable, "run", false, true).score, 2);
    EXPECT_FALSE(animations.FindStateInIcon(built.stateTable, "run", false, false).found);
}

TEST(IconDirections, TheViewTurnsTheColumnAndFourWaysShowDiagonalsSideways) {
    struct Case {
        int dirCount;
        uint8_t dir;
        uint8_t view;
        int index;
    };
    // Columns run south, north, east, west, then southeast, southwest, northeast, northwest. A
    // view from the north turns nothing, so northeast stays in column 6; a view from the south
    // turns it half round to southwest, column 5.
    const Case cases[] = {
        {8, kEast, kEast, 1},        // the view from the east shows an east-facing atom from behind
        {8, kNorth, kSouth, 0},      // half round
        {8, kNortheast, kSouth, 5},  // diagonals turn with both bits
        {8, kNortheast, kNorth, 6}, {4, kNortheast, kNorth, 2},  // four ways: the side it faces
        {1, kWest, kNorth, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(client::DirToIndex(c.dirCount, c.dir, c.dir, c.view), c.index)
            << int{c.dir} << " seen from " << int{c.view};
    }
}

/// A world with mob 1 and the icon 5 of a state "wave" of two frames of 1 tick each.
class Flicks : public testing::Test {
protected:
    Flicks() : icons(world) {
        icons.Load(5, IconOf({TimedState("wave", {1, 1}), TimedState("", {1})}));
        world.CreateMovable(MovableKind::kMob, 1, 0);
        // With this lag a new flick starts at -0.5, the value that the traces in the tests below
        // count from.
        world.flicks.clientTickLag = 100;
    }
    // The tick number and the time go up together, and before the step, so that the step already
    // sees the new time.
    void Tick() {
        ++world.tick;
        world.time += 1;
        world.StepIconAnimations(true);
    }
    // The mob must exist, because its flick field is read directly; the result is null once the
    // mob has no flick.
    const ClientFlick* FlickOf(uint32_t mob) { return world.flicks.Get(world.GetMob(mob)->flick); }

    // Declared before `icons`, which is constructed from it: members are built in order of
    // declaration and destroyed in reverse.
    client::ClientWorld world;
    IconStandIn icons;
};

TEST_F(Flicks, AFlickPlaysOnceAndEnds) {
    world.flicks.StartFlick(world, FlickOwner::kMob, 1, {.icon = 5, .iconState = "wave"});
    ASSERT_NE(FlickOf(1), nullptr);
    EXPECT_EQ(icons.registered, std::vector<uint32_t>{5});
    EXPECT_FLOAT_EQ(FlickOf(1)->elapsed, -0.5f) << "it starts half a tick of the client back";
    // Elapsed time goes from -0.5 to 0.5, then 1.5, which is in the second frame, then 2.5, which
    // is past the movie's length of 2 and ends the flick.
    Tick();
    ASSERT_NE(FlickOf(1), nullptr);
    Tick();
    ASSERT_NE(FlickOf(1), nullptr);
    EXPECT_EQ(FlickOf(1)->frame, 1);
    Tick();
    EXPECT_EQ(world.GetMob(1)->flick, FlickTable::kNone);
    EXPECT_EQ(world.flicks.Get(0), nullptr);
}

TEST_F(Flicks, AnAtomThatIsNotReadyGetsItsFlickWithinTwentyTicks) {
    world.ResetMovable(MovableKind::kMob, 1);  // not described yet
    world.flicks.StartFlick(world, FlickOwner::kMob, 1, {.icon = 5, .iconState = "wave"});
    // Mob 2 is never created, unlike mob 1, which exists but is still undefined. Both requests
    // wait.
    world.flicks.StartFlick(world, FlickOwner::kMob, 2, {.icon = 5, .iconState = "wave"});
    EXPECT_EQ(world.flicks.PendingCount(), 2u);
    Tick();
    world.GetMob(1)->flags.Clear(client::MovableFlag::kUndefined);
    world.flicks.ProcessPendingFlicks(world);
    ASSERT_NE(FlickOf(1), nullptr);
    // -0.5 at the request plus the one tick spent waiting gives 0.5, so a late start does not
    // delay the animation.
    EXPECT_FLOAT_EQ(FlickOf(1)->elapsed, 0.5f) << "caught up with the time it was asked for";
    EXPECT_EQ(world.flicks.PendingCount(), 1u);
    for (int tick = 0; tick < 20; ++tick) Tick();
    EXPECT_EQ(world.flicks.PendingCount(), 0u) << "the request for a mob that never came is dropped";
}

TEST_F(Flicks, ASecondFlickTakesTheFieldAndTheFirstPlaysOnUntouched) {
    world.flicks.StartFlick(world, FlickOwner::kMob, 1, {.icon = 5, .iconState = "wave"});
    const uint32_t first = world.GetMob(1)->flick;
    world.flicks.StartFlick(world, FlickOwner::kMob, 1, {.icon = 5, .iconState = "wave"});
    const uint32_t second = world.GetMob(1)->flick;
    EXPECT_NE(first, second);
    // The mob's field now names the second flick, so ending the first must leave it alone;
    // clearing it without a comparison would cut the second off.
    world.flicks.EndFlick(world, first);
    EXPECT_EQ(world.GetMob(1)->flick, second);
    world.flicks.EndFlick(world, second);
    EXPECT_EQ(world.GetMob(1)->flick, FlickTable::kNone);
}

TEST_F(Flicks, TheTableGrowsByTenSlots) {
    for (uint32_t mob = 2; mob <= 12; ++mob) world.CreateMovable(MovableKind::kMob, mob, 0);
    // Ten flicks fill slots 0 to 9. The eleventh, for mob 12, finds none free, so the table grows
    // to 20 and slot 10 is used.
    for (uint32_t mob = 2; mob <= 11; ++mob) world.flicks.StartFlick(world, FlickOwner::kMob, mob, {.icon = 5});
    EXPECT_EQ(world.flicks.SlotCount(), 10u);
    world.flicks.StartFlick(world, FlickOwner::kMob, 12, {.icon = 5});
    EXPECT_EQ(world.flicks.SlotCount(), 20u);
    EXPECT_EQ(world.GetMob(12)->flick, 10u);
}

TEST_F(Flicks, AnIconThatIsNotThereEndsTheFlickAtOnce) {
    world.flicks.StartFlick(world, FlickOwner::kMob, 1, {.icon = 9, .iconState = "wave"});
    // Starting does not fail for an icon that was never loaded; the flick exists until the first
    // tick finds nothing to play.
    ASSERT_NE(FlickOf(1), nullptr);
    Tick();
    EXPECT_EQ(world.GetMob(1)->flick, FlickTable::kNone);
}

}  // namespace
}  // namespace orvak::test
