#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>

/// The system's clocks and calendar. Any thread.
namespace orvak::platform {

using MonotonicTime = std::chrono::steady_clock::time_point;

/// Never goes back and ignores changes to the date: the clock for deadlines and durations.
MonotonicTime MonotonicNow();

/// The same clock, read at a fraction of the cost and a few milliseconds behind at most: for questions that a margin of
/// that size does not change.
inline MonotonicTime MonotonicCoarseNow() {
    // The steady clock counts from the same start as the monotonic one.
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return MonotonicTime(std::chrono::duration_cast<MonotonicTime::duration>(std::chrono::seconds(now.tv_sec) +
                                                                             std::chrono::nanoseconds(now.tv_nsec)));
}

/// Time since 1970 UTC: the clock for what is stored or shown.
std::chrono::microseconds WallNow();

/// Processor time used by all threads of the process.
std::chrono::microseconds ProcessCpuTime();

struct LocalDate {
    int year = 1970;
    int month = 0;  ///< January is 0.
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

/// Between seconds since 1970 UTC and the local calendar. `FromLocal` carries fields that are out of range, and gives
/// -1 for a date that cannot be expressed.
std::optional<LocalDate> ToLocal(int64_t seconds);
int64_t FromLocal(const LocalDate& date);

/// How far the local time zone is ahead of UTC, leaving daylight saving out.
std::chrono::seconds StandardZoneOffset();

}  // namespace orvak::platform
