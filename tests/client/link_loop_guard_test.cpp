#include <gmock/gmock.h>

#include <vector>

#include "client/connection/link_loop_guard.h"

// The client's guard against worlds that send the player on in a loop, judged on a clock that the test moves.

namespace orvak::test {
namespace {

using client::LinkLoopGuard;
using Verdict = LinkLoopGuard::Verdict;
using testing::Each;
using testing::ElementsAre;
using namespace std::chrono_literals;

TEST(LinkLoopGuard, FollowsAQuickRunUpToItsLimitAndRefusesTheRestUntilTheLinksPause) {
    LinkLoopGuard guard;
    platform::MonotonicTime now{1h};
    std::vector<Verdict> verdicts;
    for (int link = 0; link < 8; ++link) {
        verdicts.push_back(guard.Judge(now));
        now += 100ms;
    }
    EXPECT_THAT(verdicts, ElementsAre(Verdict::kFollow, Verdict::kFollow, Verdict::kFollow, Verdict::kFollow,
                                      Verdict::kFollow, Verdict::kRefuseAndTell, Verdict::kRefuse, Verdict::kRefuse));
    // The pause counts from the last link, refused or not, so a world that keeps linking stays refused.
    now += LinkLoopGuard::kGap - 101ms;
    EXPECT_EQ(guard.Judge(now), Verdict::kRefuse);
    now += LinkLoopGuard::kGap;
    EXPECT_EQ(guard.Judge(now), Verdict::kFollow);
}

TEST(LinkLoopGuard, AWorldThatLinksOnceInAWhileIsFollowedEveryTime) {
    LinkLoopGuard guard;
    platform::MonotonicTime now{1h};
    std::vector<Verdict> verdicts;
    for (int link = 0; link < 100; ++link) {
        verdicts.push_back(guard.Judge(now));
        now += LinkLoopGuard::kGap;
    }
    EXPECT_THAT(verdicts, Each(Verdict::kFollow));
}

}  // namespace
}  // namespace orvak::test
