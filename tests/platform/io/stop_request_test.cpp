#include "platform/io/stop_request.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace orvak::platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Times in seconds from an arbitrary start; kOff for one that is not set.
constexpr int kOff = -1;

std::optional<Clock::time_point> At(int seconds) {
    return seconds == kOff ? std::nullopt : std::optional(Clock::time_point(std::chrono::seconds(seconds)));
}

TEST(WaitEnds, ShareOneDeadlineOnceTheProgramIsEnding) {
    struct Case {
        const char* what;
        int request, ending;  // when the request came, and when the time to end in order runs out
        int start, bound;     // when the wait begins, and when its own bound ends it
        int shared, ends;     // the deadline of all waits, and when this one ends
    } cases[] = {
        {"a wait of a program that is not ending keeps its bound", kOff, kOff, 10, 40, kOff, 40},
        {"a wait under way when the request comes ends by the grace after it", 20, kOff, 10, 40, 21, 21},
        {"so does one that begins later, whenever it begins", 20, kOff, 30, 60, 21, 21},
        {"one with less of its bound left ends by its bound", 20, kOff, 19, 20, 21, 20},
        {"the time to end in order holds every wait by its end", kOff, 50, 30, 90, 50, 50},
        {"and gives one that begins in it its bound", kOff, 50, 30, 35, 50, 35},
        {"after a request, each wait in it has the grace after its start", 20, 50, 30, 60, 50, 31},
        {"and none ends past its end", 20, 50, 49, 60, 50, 50},
        {"a wait begun past the shared deadline ends at once", 20, 50, 55, 60, 50, 50},
    };
    for (const Case& row : cases) {
        const WaitEnds ends{At(row.request), At(row.ending)};
        EXPECT_EQ(ends.Shared(), At(row.shared)) << row.what;
        EXPECT_EQ(ends.For(*At(row.start), *At(row.bound)), *At(row.ends)) << row.what;
    }
}

}  // namespace
}  // namespace orvak::platform
