#pragma once

#include <memory>
#include <span>
#include <vector>

#include "icons/color/color_spaces.h"

namespace orvak {

struct ColorGradientStop {
    float position = 0;
    ColRGBA color;

    bool operator==(const ColorGradientStop&) const = default;
};

/// Maps a number to a colour by blending between stops.
class ColorGradient {
public:
    /// Keeps the stops sorted; those at one position stay in the order of adding.
    void Add(ColorGradientStop stop);
    std::span<const ColorGradientStop> Stops() const { return stops; }

    /// The colour at `position`: beyond either end that end's colour, and transparent black without stops.
    ColRGBA Interpolate(float position) const;

    /// Compares the stops alone, not `loop` or `space`.
    bool operator==(const ColorGradient& other) const { return stops == other.stops; }

    bool loop = false;  ///< Positions wrap around over 0..1, or over the stops where those reach further.
    ColorSpace space = ColorSpace::kRgb;

private:
    std::vector<ColorGradientStop> stops;
};

/// A finished gradient, which any number of threads may read.
using SharedGradient = std::shared_ptr<const ColorGradient>;

}  // namespace orvak
