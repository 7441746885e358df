/*
 * Builds short chains of steps by hand, linked through `next`, and checks how the chain functions
 * alter them in place: asking whether a step is finished can move its start and end, and pruning
 * drops ended steps from the front. The time is an argument of each call, so no clock takes part.
 */
#include <gtest/gtest.h>

#include "client/world/animation_chain.h"

namespace orvak::client {
namespace {

TEST(AnimationChain, AStepBeforeAParallelRunIsAlignedToItsLoops) {
    AnimationChain head = NewAnimationStep(0);
    head->start = 7.5f;
    head->loopPeriod = 1.0f;
    head->end = -1;
    head->next = NewAnimationStep(10);
    head->next->flags = kStepParallel;
    head->next->span = 4;
    // The start moves on by two whole loops, 7.5 to 9.5, which keeps the loop's phase, and the end
    // becomes 9.5 + 1 = 10.5. At 11 that end has passed, yet the step counts as finished only
    // later, here at 14.
    EXPECT_FALSE(IsStepFinished(*head, 11));
    EXPECT_FLOAT_EQ(head->start, 9.5f);
    EXPECT_FLOAT_EQ(head->end, 10.5f);
    EXPECT_TRUE(IsStepFinished(*head, 14));
}

TEST(AnimationChain, FinishedStepsArePrunedAndTheCountOfLiveStepsFollows) {
    // The count is shared by all chains, so only its difference from this starting value is
    // compared.
    const uint32_t before = LiveAnimationSteps();
    {
        AnimationChain head = NewAnimationStep(0);
        head->end = 2;
        head->next = NewAnimationStep(0);
        head->next->flags = kStepContinuesRun;
        head->next->start = 2;
        head->next->end = 4;
        EXPECT_EQ(LiveAnimationSteps(), before + 2);
        EXPECT_FALSE(PruneAnimationChain(head, 1));
        EXPECT_TRUE(PruneAnimationChain(head, 3));
        ASSERT_TRUE(head);
        EXPECT_FLOAT_EQ(head->elapsed, -1.0f);
        EXPECT_FALSE(head->Has(kStepContinuesRun));
        EXPECT_TRUE(PruneAnimationChain(head, 5));
        EXPECT_FALSE(head);
    }
    EXPECT_EQ(LiveAnimationSteps(), before);
}

TEST(AnimationChain, AFirstStepThatKeepsTheChainStopsPruning) {
    AnimationChain head = NewAnimationStep(0);
    head->flags = kStepKeepsChain;
    head->end = 1;
    EXPECT_FALSE(PruneAnimationChain(head, 5));
    EXPECT_TRUE(head);
}

TEST(AnimationChain, RunsAreFoundByTheirGroup) {
    AnimationChain head = NewAnimationStep(0);
    head->group = 1;
    head->next = NewAnimationStep(0);
    head->next->flags = kStepParallel;
    head->next->group = 2;
    // The result is the address of a link, not of a step; an unknown group gives the empty link at
    // the chain's end.
    EXPECT_EQ(FindAnimationGroup(head, 2), &head->next);
    EXPECT_EQ(FindAnimationGroup(head, 1), &head);
    EXPECT_EQ(FindAnimationGroup(head, 3), &head->next->next);
}

}  // namespace
}  // namespace orvak::client
