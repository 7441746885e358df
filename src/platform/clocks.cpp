/*
 * Reads the system's clocks and converts between Unix seconds and local calendar fields, by way of
 * chrono and the C library, whose process-wide time zone the conversions depend on.
 */
#include "platform/clocks.h"

#include <ctime>

namespace orvak::platform {
namespace {

constexpr int kCalendarBaseYear = 1900;
constexpr int kSystemDecidesDaylightSaving = -1;

}  // namespace

MonotonicTime MonotonicNow() {
    return std::chrono::steady_clock::now();
}

std::chrono::microseconds WallNow() {
    return std::chrono::floor<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch());
}

std::chrono::microseconds ProcessCpuTime() {
    timespec used{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return std::chrono::seconds(used.tv_sec) +
           std::chrono::floor<std::chrono::microseconds>(std::chrono::nanoseconds(used.tv_nsec));
}

std::optional<LocalDate> ToLocal(int64_t seconds) {
    const std::time_t moment = seconds;
    std::tm fields{};
    if (!localtime_r(&moment, &fields)) return std::nullopt;
    // The C library counts years from 1900, so 124 becomes 2024, while the month stays counted
    // from 0.
    return LocalDate{fields.tm_year + kCalendarBaseYear,
                     fields.tm_mon,
                     fields.tm_mday,
                     fields.tm_hour,
                     fields.tm_min,
                     fields.tm_sec};
}

int64_t FromLocal(const LocalDate& date) {
    std::tm fields{.tm_sec = date.second,
                   .tm_min = date.minute,
                   .tm_hour = date.hour,
                   .tm_mday = date.day,
                   .tm_mon = date.month,
                   .tm_year = static_cast<int>(int64_t{date.year} - kCalendarBaseYear),
                   .tm_isdst = kSystemDecidesDaylightSaving};
    // `mktime` carries fields that are too large: month 12 of 2023 becomes January 2024.
    return std::mktime(&fields);
}

std::chrono::seconds StandardZoneOffset() {
    tzset();
    // `timezone`, which `tzset` fills in, counts seconds west of UTC: it is -3600 in a zone one
    // hour ahead, which gives 3600 here.
    return std::chrono::seconds(-timezone);
}

}  // namespace orvak::platform
