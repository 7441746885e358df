#include <algorithm>
#include <cmath>
#include <limits>

#include "utils/scheduling/time_lib.h"

namespace orvak {
namespace {

using namespace std::chrono_literals;

using TickDuration = std::chrono::duration<int64_t, std::ratio<1, TimeLib::kTicksPerSecond>>;

constexpr int64_t kMicrosPerSecond = TimeValue::kMicrosPerSecond;
constexpr int kFirstFullYear = 100;
constexpr int kShortYearBase = 1900;

/// Sums are made in 64 bits, and wrap only here.
TimeValue Narrow(int64_t seconds, int64_t microseconds) {
    return {static_cast<int32_t>(seconds), static_cast<int32_t>(microseconds)};
}

TimeValue InWholeMilliseconds(std::chrono::microseconds time) {
    return std::chrono::floor<std::chrono::milliseconds>(time);
}

TimeValue TimeUntilRecurring(std::chrono::seconds offset, std::chrono::seconds period) {
    const std::chrono::seconds wait = offset - std::chrono::seconds(TimeLib::LocalTime().seconds) % period;
    return wait > 0s ? wait : wait + period;
}

}  // namespace

TimeValue TimeLib::Now() {
    return InWholeMilliseconds(platform::WallNow());
}

TimeValue TimeLib::LocalTime() {
    return InWholeMilliseconds(platform::WallNow() + platform::StandardZoneOffset());
}

TimeValue TimeLib::CpuClock() {
    return InWholeMilliseconds(platform::ProcessCpuTime());
}

uint64_t TimeLib::Ticks() {
    return std::chrono::floor<TickDuration>(platform::MonotonicNow().time_since_epoch()).count();
}

int64_t TimeLib::HighPrecision() {
    return platform::MonotonicNow().time_since_epoch().count();
}

int64_t TimeLib::HighPrecisionFrequency() {
    return platform::MonotonicTime::duration(1s).count();
}

TimeValue TimeLib::FracSeconds(double seconds) {
    if (std::isnan(seconds)) return {};
    constexpr double kLimit = std::numeric_limits<int32_t>::max();
    const double clamped = std::clamp(seconds, -kLimit, kLimit);
    const auto whole = static_cast<int32_t>(clamped);
    return {whole, static_cast<int32_t>((clamped - whole) * kMicrosPerSecond)};
}

double TimeLib::TimevalToFracSecs(TimeValue time) {
    return time.seconds + static_cast<double>(time.microseconds) / kMicrosPerSecond;
}

TimeValue TimeLib::TimePlus(TimeValue a, TimeValue b) {
    const int64_t microseconds = int64_t{a.microseconds} + b.microseconds;
    const int64_t carry = microseconds > kMicrosPerSecond ? (microseconds - 1) / kMicrosPerSecond : 0;
    return Narrow(int64_t{a.seconds} + b.seconds + carry, microseconds - carry * kMicrosPerSecond);
}

TimeValue TimeLib::TimeMinus(TimeValue a, TimeValue b) {
    int64_t seconds = int64_t{a.seconds} - b.seconds;
    int64_t microseconds = int64_t{a.microseconds} - b.microseconds;
    for (; microseconds < 0 && seconds >= 1; --seconds) microseconds += kMicrosPerSecond;
    return Narrow(seconds, microseconds);
}

int64_t TimeLib::TimeMinusAsTicks(TimeValue a, TimeValue b) {
    return TickDuration(a.Duration() - b.Duration()).count();
}

TimeValue TimeLib::TimeUntil(TimeValue time) {
    const TimeValue left = TimeMinus(time, Now());
    return left.seconds < 0 || left.microseconds < 0 ? NullTime() : left;
}

TimeValue TimeLib::TimeUntilDailyEvent(int hour, int minute) {
    return TimeUntilRecurring(std::chrono::hours(hour) + std::chrono::minutes(minute), 24h);
}

TimeValue TimeLib::TimeUntilHourlyEvent(int minute) {
    return TimeUntilRecurring(std::chrono::minutes(minute), 1h);
}

TimeValue TimeLib::LocalDateToUTC(platform::LocalDate date) {
    if (date.year < kFirstFullYear) date.year += kShortYearBase;
    return Narrow(platform::FromLocal(date), 0);
}

std::optional<platform::LocalDate> TimeLib::UTCToLocalDate(TimeValue time) {
    return platform::ToLocal(time.seconds);
}

}  // namespace orvak
