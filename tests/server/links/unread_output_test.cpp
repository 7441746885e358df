/*
 * Checks the order in which links with unread output are given up, with one mixed list sorted by a
 * fixed time.
 */
#include "server/links/unread_output.h"

#include <gmock/gmock.h>

#include <vector>

namespace orvak::server {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;

TEST(UnreadOutput, PeersThatStoppedReadingAreCutOffFirstAndEachKindLargestFirst) {
    const auto now = std::chrono::steady_clock::now();
    // Exactly at the limit, which already counts as stalled. The sort is given the same `now`, so
    // the edge does not depend on how fast the test runs.
    const auto stalled = now - UnreadOutput::kStalledAfter;
    const auto reading = now - 10ms;
    std::vector<UnreadOutput::Holder> holders = {
        {.held = 800'000, .lastTaken = reading, .link = nullptr},
        {.held = 20'000, .lastTaken = stalled, .link = nullptr},
        {.held = 5'000'000, .lastTaken = reading, .link = nullptr},
        {.held = 300'000, .lastTaken = stalled - 1h, .link = nullptr},
        {.held = 60'000, .lastTaken = stalled, .link = nullptr},
    };
    UnreadOutput::SortForCutting(holders, now);
    std::vector<size_t> order;
    for (const UnreadOutput::Holder& holder : holders) order.push_back(holder.held);
    // Size decides only within a kind: 20,000 bytes of a stalled peer go before 5,000,000 of one
    // that still reads.
    EXPECT_THAT(order, ElementsAre(300'000, 60'000, 20'000, 5'000'000, 800'000));
}

}  // namespace
}  // namespace orvak::server
