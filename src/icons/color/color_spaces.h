#pragma once

#include <array>
#include <cstdint>

#include "utils/markup/col_rgba.h"

// The float colour spaces. In each, the hue is in degrees and may be any number (it is taken modulo 360), and the other
// two components are fractions in 0..1, though the four-value constructors take them as percentages.

namespace orvak {

/// Numbered as the COLORSPACE_* constants of the language.
enum class ColorSpace : uint8_t { kRgb = 0, kHsv = 1, kHsl = 2, kHcy = 3 };

struct ColHSLA;
struct ColHCYA;

/// Hue, saturation, value.
struct ColHSVA {
    float h = 0;
    float s = 0;
    float v = 0;
    uint8_t a = 0;

    ColHSVA() = default;
    ColHSVA(float hue, float saturationPercent, float valuePercent, uint8_t alpha);
    explicit ColHSVA(ColRGBA color);
    explicit ColHSVA(const ColHSLA& color);
    explicit ColHSVA(const ColHCYA& color);

    explicit operator ColRGBA() const;
    bool operator==(const ColHSVA&) const = default;
};

/// Hue, saturation, lightness.
struct ColHSLA {
    float h = 0;
    float s = 0;
    float l = 0;
    uint8_t a = 0;

    ColHSLA() = default;
    ColHSLA(float hue, float saturationPercent, float lightnessPercent, uint8_t alpha);
    explicit ColHSLA(ColRGBA color);
    explicit ColHSLA(const ColHSVA& color);
    explicit ColHSLA(const ColHCYA& color);

    explicit operator ColRGBA() const;
    bool operator==(const ColHSLA&) const = default;
};

/// Hue, chroma, luma. The chroma is relative to the most that the hue can have at that luma.
struct ColHCYA {
    float h = 0;
    float c = 0;
    float y = 0;
    uint8_t a = 0;

    ColHCYA() = default;
    ColHCYA(float hue, float chromaPercent, float lumaPercent, uint8_t alpha);
    explicit ColHCYA(ColRGBA color);
    explicit ColHCYA(const ColHSVA& color);
    explicit ColHCYA(const ColHSLA& color);

    explicit operator ColRGBA() const;
    bool operator==(const ColHCYA&) const = default;
};

/// A colour as scripts write it: three bytes' worth of RGB, or a hue and two percentages.
using ColorComponents = std::array<float, 3>;

// For `rgb` and `rgb2num`. An unknown space counts as RGB, whose components are passed through as they are.
ColorComponents ComponentsToRgb(const ColorComponents& components, ColorSpace space);
ColorComponents ComponentsInSpace(ColRGBA color, ColorSpace space);

/// The colour at fraction `t` of the way from `a` to `b` in `space` (an unknown one counts as RGB). The hue takes the
/// shorter way round, and a grey borrows the other colour's.
ColRGBA ColorInterpolateEx(ColRGBA a, ColRGBA b, float t, ColorSpace space);

}  // namespace orvak
