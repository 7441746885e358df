#pragma once

#include <chrono>

#include "utils/scheduling/time_lib.h"

namespace orvak::test {

/// Timers on a clock that moves only when the test says so.
struct ManualTimers {
    /// Moves the clock, then rings the alarm often enough for all that is due.
    void Advance(std::chrono::nanoseconds time) {
        now += time;
        for (int alarm = 0; alarm < 32; ++alarm) timers.SystemAlarm();
    }

    platform::MonotonicTime now{std::chrono::hours(1)};
    TimeLib timers{[this] { return now; }};
};

}  // namespace orvak::test
