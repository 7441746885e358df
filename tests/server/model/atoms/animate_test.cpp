/*
 * Runs AnimateAtom on an obj, a blur filter and a turf and checks the linked list of steps it
 * leaves on the atom. A call writes the new look at once and keeps the old and new appearances in
 * a step. Time moves only when a test sets world.time and expires what is over, so steps vanish at
 * known moments. The list runs from the oldest step to the newest, with a slice ahead of both.
 */
#include "server/model/atoms/animate.h"

#include <gmock/gmock.h>

#include <random>

#include "server/model/appearances/appearance_world.h"
#include "server/model/tables/filter_lists.h"
#include "server/model/tables/small_records.h"
#include "server/model/world/turfs.h"

namespace orvak::server {
namespace {

using enum AnimationFlag;
using testing::ElementsAre;

class Animation : public AppearanceWorld {
protected:
    /// Moves the obj one pixel further.
    bool Animate(AnimationRequest request) {
        const KeyedValue shift{FixedName::kPixelX, Number(1)};
        // vars points at the local shift, so the request is usable only until this method returns.
        request.vars = {&shift, 1};
        request.flags.Set(kRelative);
        return AnimateAtom(obj, request);
    }

    template <typename Field>
    std::vector<Field> Each(Field AnimationStep::*field) const {
        std::vector<Field> values;
        for (const AnimationStep* step = GetAtomAnimation(obj); step; step = step->next.get())
            values.push_back(step->*field);
        return values;
    }

    // The clock has to be set first, because ExpireAnimations takes no time and goes by
    // world.time.
    void TickAt(float time) {
        world.time = time;
        ExpireAnimations();
    }

    const Value obj = MakeObj();
};

TEST_F(Animation, WritesTheVarsAtOnceAndKeepsBothLooks) {
    const KeyedValue vars[] = {{FixedName::kLoc, {}}, {FixedName::kAlpha, Number(9)}, {FixedName::kPixelY, Number(3)}};
    const AppearanceId before = GetShownAppearanceId(obj);
    EXPECT_TRUE(AnimateAtom(obj, {.vars = vars, .time = 10}));

    const AnimationStep& step = *GetAtomAnimation(obj);
    EXPECT_EQ(Look(obj).color.a, 9);
    EXPECT_EQ(step.startAppearance, before);
    EXPECT_EQ(step.endAppearance, GetShownAppearanceId(obj));
    // The kLoc entry neither fails the call nor counts as a change.
    EXPECT_EQ(step.changes, (AppearanceChanges{AppearanceChange::kColor, AppearanceChange::kPixelOffsets}));
    EXPECT_FALSE(AnimateAtom(Number(1), {.time = 10}));
}

TEST_F(Animation, AppendedStepsLoopWithTheirGroupWhichThenExpires) {
    Animate({.time = 10, .delay = 2, .loop = 3});
    Animate({.time = 5, .append = true});
    // The step that opens a group carries a serial number, and a step appended to it carries 0.
    EXPECT_THAT(Each(&AnimationStep::serial), ElementsAre(1, 0));
    // The first step's endTime covers the whole group: a delay of 2 and three rounds of 10 + 5
    // make 47. The steps outlast it, being found at 50 and gone at 51.
    EXPECT_EQ(GetAtomAnimation(obj)->endTime, 47);

    TickAt(50);
    EXPECT_TRUE(GetAtomAnimation(obj));
    TickAt(51);
    EXPECT_FALSE(GetAtomAnimation(obj));
}

TEST_F(Animation, AnEndlessParallelGroupKeepsItAlive) {
    Animate({.time = 10});
    Animate({.time = 1, .loop = -1, .flags = kParallel});
    TickAt(1e6f);
    EXPECT_EQ(Each(&AnimationStep::serial).size(), 2u);
    // kEndNow drops both earlier steps, even the endless one, which no passing of time would have
    // removed.
    Animate({.time = 1, .flags = kEndNow});
    EXPECT_THAT(Each(&AnimationStep::serial), ElementsAre(3));
}

TEST_F(Animation, AnInterruptedOneStaysUntilItsSuccessorHasBlendedIn) {
    Animate({.time = 10, .loop = -1});
    TickAt(25);
    Animate({.time = 4, .loop = 5});
    EXPECT_TRUE(GetAtomAnimation(obj)->flags.Has(kSuperseded));

    TickAt(26);
    Animate({.time = 1, .append = true});
    // At 25 the endless step was 5 into its third round of 10, so its startTime has become 20. The
    // appended step starts at 26, the time of its call.
    EXPECT_THAT(Each(&AnimationStep::startTime), ElementsAre(20, 25, 26));
    // The successor's first round ends at 25 + 4 = 29, and the interrupted step goes then.
    TickAt(29);
    Animate({.time = 1, .append = true});
    EXPECT_THAT(Each(&AnimationStep::serial), ElementsAre(2, 0, 0));
    EXPECT_FALSE(GetAtomAnimation(obj)->HeadsGroup());
}

TEST_F(Animation, ASliceStandsInFrontUntilItIsTakenAway) {
    EXPECT_FALSE(AnimateAtom(obj, {.time = 2, .flags = kSlice}));
    Animate({.time = 10});
    // A slice needs an animation to stand on, which is why the same flag failed above. Its loop of
    // -5 is stored as -1.
    EXPECT_TRUE(AnimateAtom(obj, {.time = 2, .delay = 1, .loop = -5, .flags = kSlice}));
    EXPECT_THAT(Each(&AnimationStep::loop), ElementsAre(-1, 1));
    EXPECT_TRUE(world.animationTimeline.empty());
    // A negative time takes the slice away and leaves the step below it, which still ends at 10.
    AnimateAtom(obj, {.time = -1, .flags = kSlice});
    EXPECT_THAT(Each(&AnimationStep::endTime), ElementsAre(10));
}

TEST_F(Animation, AFilterIsAnimatedThroughItsAtom) {
    SetAtomFilters(obj, Associations({{"type", Text("blur")}}));
    const KeyedValue size{FixedName::kSize, Number(3)};
    const Value blur = Hold(OwnedValue(AllocRefRecord(obj, ToUnderlying(FilterKind::kBlur), 1)));
    EXPECT_TRUE(AnimateAtom(blur, {.vars = {&size, 1}, .time = 1, .flags = kRelative}));
    EXPECT_EQ(GetFilter(Items(Look(obj).filters)[0])->size, 4);
    EXPECT_EQ(GetAtomAnimation(obj)->changes, AppearanceChange::kFilters);

    // With the filters gone the reference no longer leads to one, so the call is refused.
    SetAtomFilters(obj, kNullValue);
    EXPECT_FALSE(AnimateAtom(blur, {.vars = {&size, 1}, .time = 1}));
}

TEST_F(Animation, ATurfKeepsARecordOnlyWhileItIsAnimated) {
    const Value turf = program.Turf(2, 2);
    EXPECT_TRUE(AnimateAtom(turf, {.time = 1}));
    EXPECT_TRUE(GetTurfExtra(turf.datum));
    TickAt(5);
    EXPECT_FALSE(GetTurfExtra(turf.datum));
}

TEST_F(Animation, RandomCallsLeaveNothingBehind) {
    std::mt19937 random(1);
    const auto below = [&](int limit) { return static_cast<int>(random() % static_cast<unsigned>(limit)); };
    const AnimationFlags kFlags[] = {{}, {}, {}, kParallel, kParallel, kParallel, kEndNow, kSlice};
    for (int call = 0; call < 5000; ++call) {
        TickAt(world.time + static_cast<float>(below(4)));
        // Times run from -1 to 6 and loops from -1 to 2, so removal and endless steps both come
        // up. Braced initializers are evaluated in order, which keeps the draws the same for a
        // given seed.
        Animate({.time = static_cast<float>(below(8) - 1),
                 .delay = static_cast<float>(below(3)),
                 .loop = below(4) - 1,
                 .flags = kFlags[below(std::size(kFlags))],
                 .append = below(3) == 0});
        // One obj is animated, so the timeline may hold one entry at most.
        ASSERT_LE(world.animationTimeline.size(), 1u);
    }
    ReleaseAll();
    EXPECT_TRUE(world.animationTimeline.empty());
    EXPECT_EQ(NewAppearanceCount(), 1u);  // the type's
}

}  // namespace
}  // namespace orvak::server
