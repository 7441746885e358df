/*
 * Keeps colour stops sorted by position, so that a lookup finds both neighbours by binary search
 * and blends them in the chosen space.
 */
#include "icons/effects/color_gradient.h"

#include <algorithm>
#include <cmath>

namespace orvak {

void ColorGradient::Add(ColorGradientStop stop) {
    stops.insert(std::ranges::upper_bound(stops, stop.position, {}, &ColorGradientStop::position), stop);
}

ColRGBA ColorGradient::Interpolate(float position) const {
    if (stops.empty()) return kTransparentBlack;
    if (loop) {
        // The range spans at least 0..1, so the fmod below has a divisor of 1 or more.
        const float low = std::min(stops.front().position, 0.0f);
        const float high = std::max(stops.back().position, 1.0f);
        if (position < low || position >= high) position = std::fmod(position - low, high - low) + low;
    }

    const auto next = std::ranges::upper_bound(stops, position, {}, &ColorGradientStop::position);
    if (next == stops.begin()) return stops.front().color;
    if (next == stops.end()) return stops.back().color;
    const ColorGradientStop& previous = next[-1];
    // The divisor is above 0, as next lies strictly after the position: 0.3 between stops at 0.2
    // and 0.6 gives 0.25.
    const float fraction = (position - previous.position) / (next->position - previous.position);
    return ColorInterpolateEx(previous.color, next->color, fraction, space);
}

}  // namespace orvak
