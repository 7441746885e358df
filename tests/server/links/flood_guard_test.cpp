#include "server/links/flood_guard.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvak::server {
namespace {

using Verdict = FloodCounter::Verdict;
using Alarms = std::vector<std::pair<int, Verdict>>;

/// The numbers of the requests that raise an alarm, up to the first that is a flood. Another address asks meanwhile.
Alarms Ask(int count, int perSecond) {
    FloodCounter counter;
    Alarms alarms;
    for (int number = 1; number <= count; ++number) {
        const auto now = static_cast<uint32_t>(1000 + (number - 1) / perSecond);
        counter.Count(static_cast<uint32_t>(100 + number % 50), now);
        const Verdict verdict = counter.Count(1, now);
        if (verdict != Verdict::kCalm) alarms.emplace_back(number, verdict);
        if (verdict == Verdict::kFlood) break;
    }
    return alarms;
}

TEST(FloodCounter, JudgesByBurstAndByWindow) {
    EXPECT_EQ(Ask(1000, 25), (Alarms{{20, Verdict::kSuspect}, {100, Verdict::kFlood}}));
    EXPECT_EQ(Ask(1000, 19), (Alarms{{20, Verdict::kSuspect}, {200, Verdict::kFlood}}));
    EXPECT_EQ(Ask(1000, 18), (Alarms{{20, Verdict::kSuspect}}));
    EXPECT_EQ(Ask(1000, 3), Alarms{});
}

}  // namespace
}  // namespace orvak::server
