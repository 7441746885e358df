#pragma once

#include <chrono>
#include <compare>
#include <cstdint>

namespace orvak {

/// A moment (counted from 1970 UTC) or an interval. The microseconds are not always below one million; `TimeLib` has
/// the arithmetic and says when. Comparison is by seconds, then microseconds.
struct TimeValue {
    static constexpr int32_t kMicrosPerSecond = 1'000'000;

    int32_t seconds = 0;
    int32_t microseconds = 0;

    constexpr TimeValue() = default;
    constexpr TimeValue(int32_t seconds, int32_t microseconds) : seconds(seconds), microseconds(microseconds) {}

    /// Lets `100ms` stand wherever an interval is wanted.
    template <typename Count, typename Period>
    constexpr TimeValue(std::chrono::duration<Count, Period> duration) {
        const int64_t total = std::chrono::duration_cast<std::chrono::microseconds>(duration).count();
        seconds = static_cast<int32_t>(total / kMicrosPerSecond);
        microseconds = static_cast<int32_t>(total % kMicrosPerSecond);
    }

    constexpr std::chrono::microseconds Duration() const {
        return std::chrono::seconds(seconds) + std::chrono::microseconds(microseconds);
    }

    friend constexpr auto operator<=>(const TimeValue&, const TimeValue&) = default;
};

}  // namespace orvak
