// The encoder of `StringEditor` for dates and times.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>

#include "platform/clocks.h"
#include "utils/strings/encoders/encode_runs.h"
#include "utils/strings/encoders/string_editor.h"
#include "utils/strings/format.h"

namespace orvak {
namespace {

namespace chrono = std::chrono;
using Date = platform::LocalDate;

constexpr std::string_view kDefaultFormat = "DDD MMM DD hh:mm:ss YYYY";
constexpr float kHoursPerDay = 24;
constexpr float kSecondsPerHour = 3600;
/// About 31,000 years either way, which is as far as the standard calendar goes.
constexpr int64_t kFarthestTime = 970'000'000'000;

// The weekday is worked out from year, month and day alone. Months count from 0 here and from 1 in
// chrono, hence the + 1. The encoding starts with 0 for Sunday, so 1 January 1970 gives 4,
// "Thursday".
std::string WeekdayName(const Date& date) {
    static constexpr const char* kNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                             "Thursday", "Friday", "Saturday"};
    const chrono::sys_days day = chrono::year(date.year) / (date.month + 1) / date.day;
    return kNames[chrono::weekday(day).c_encoding()];
}

std::string MonthName(const Date& date) {
    static constexpr const char* kNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                             "July",    "August",   "September", "October", "November", "December"};
    return kNames[date.month];
}

std::string TwoDigits(int number) {
    return StrFormat("%02d", number);
}

// One word of a format and the function that writes its value. In the table below, a longer name
// has to stand before a shorter one that begins it: with "DD" ahead of "DDD", the default format
// would start with the day of the month and a stray "D".
struct TimeToken {
    std::string_view name;
    std::string (*text)(const Date&);
};

/// The first that matches is taken.
constexpr TimeToken kTokens[] = {
    {"Day", WeekdayName},
    {"Month", MonthName},
    {"DDD", [](const Date& date) { return WeekdayName(date).substr(0, 3); }},
    {"MMM", [](const Date& date) { return MonthName(date).substr(0, 3); }},
    {"DD", [](const Date& date) { return TwoDigits(date.day); }},
    {"MM", [](const Date& date) { return TwoDigits(date.month + 1); }},
    {"YYYY", [](const Date& date) { return StrFormat("%04d", date.year); }},
    {"YY", [](const Date& date) { return TwoDigits(date.year % 100); }},
    {"hh", [](const Date& date) { return TwoDigits(date.hour); }},
    {"mm", [](const Date& date) { return TwoDigits(date.minute); }},
    {"ss", [](const Date& date) { return TwoDigits(date.second); }},
};

Date ToUtc(int64_t time) {
    const chrono::sys_seconds moment{chrono::seconds(time)};
    // Rounding toward the past keeps the clock part between 0 and 86,399 seconds before 1970 too:
    // a time of -1 becomes 23:59:59 on 31 December 1969.
    const chrono::sys_days midnight = chrono::floor<chrono::days>(moment);
    const chrono::year_month_day day(midnight);
    const chrono::hh_mm_ss clock(moment - midnight);
    return {.year = static_cast<int>(day.year()),
            .month = static_cast<int>(static_cast<unsigned>(day.month())) - 1,
            .day = static_cast<int>(static_cast<unsigned>(day.day())),
            .hour = static_cast<int>(clock.hours().count()),
            .minute = static_cast<int>(clock.minutes().count()),
            .second = static_cast<int>(clock.seconds().count())};
}

// A zone strictly between -24 and 24 is an offset from UTC in hours, so 5.5 adds 19,800 seconds.
// Any other value, NaN included, leaves the choice to the format: UTC if it contains "GMT" or
// "UTC", local time otherwise.
std::optional<Date> BreakDown(int64_t time, std::string_view format, float zone) {
    // This has to come before the shift and the calendar arithmetic, so that neither the sum nor
    // the year can overflow.
    if (time < -kFarthestTime || time > kFarthestTime) return std::nullopt;
    if (std::fabs(zone) < kHoursPerDay) return ToUtc(time + static_cast<int64_t>(zone * kSecondsPerHour));
    const auto mentions = [format](std::string_view word) { return format.find(word) != std::string_view::npos; };
    return mentions("GMT") || mentions("UTC") ? ToUtc(time) : platform::ToLocal(time);
}

}  // namespace

// A time out of range adds nothing at all, not even the plain bytes of the format.
StringEditor& StringEditor::AddTimeStr(int64_t time, std::string_view format, float zone) {
    if (format.empty()) format = kDefaultFormat;
    const std::optional<Date> date = BreakDown(time, format, zone);
    while (date && !format.empty()) {
        // Names match by case, and the search starts afresh on what is left of the format, so
        // "DDDD" gives the short weekday name and then a plain "D".
        const auto* token =
            std::ranges::find_if(kTokens, [&](const TimeToken& t) { return format.starts_with(t.name); });
        if (token == std::end(kTokens)) {
            Add(ConsumeByte(format));
        } else {
            Add(token->text(*date));
            format.remove_prefix(token->name.size());
        }
    }
    return *this;
}

}  // namespace orvak
