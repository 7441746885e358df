/*
 * Rounds floats to whole numbers, checking the range before the cast, which would be undefined
 * beyond it.
 */
#include "utils/numbers/conversions.h"

#include <algorithm>

namespace orvak {
namespace {

template <typename Integer>
Integer RoundToEven(float number) {
    constexpr double kHighest = std::numeric_limits<Integer>::max();
    const bool inRange = std::fabs(number) < kHighest + 1;
    // NaN fails the comparison as well and so ends here.
    if (!inRange) return static_cast<Integer>(std::signbit(number) ? -kHighest : kHighest);
    // For 16 bits, 32767.6 passes the check but rounds to 32768, which the minimum brings back to
    // 32767.
    return static_cast<Integer>(std::min<double>(std::nearbyint(number), kHighest));
}

}  // namespace

int32_t RoundFloatToInt(float number) {
    return RoundToEven<int32_t>(number);
}

int16_t RoundFloatToShort(float number) {
    return RoundToEven<int16_t>(number);
}

float SnapToWhole(float number) {
    constexpr float kTolerance = 1.0f / 1024;
    const float below = std::floor(number);
    if (number - below < kTolerance) return below;
    if (number - below > 1 - kTolerance) return below + 1;
    return number;
}

}  // namespace orvak
