#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

/// The system's clocks and calendar. Any thread.
namespace orvak::platform {

using MonotonicTime = std::chrono::steady_clock::time_point;

/// Never goes back and ignores changes to the date: the clock for deadlines and durations.
MonotonicTime MonotonicNow();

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
