/*
 * Converts between byte RGB and three hue-based float spaces, and blends colours within them.
 * Conversions from bytes take hue, chroma and maximum from SpreadOf; conversions to bytes scale
 * the channels of a PureHue by the chroma and shift them to the right level. HCY needs PureHue in
 * both directions, because the chroma it can hold depends on the luma of the hue.
 */
#include "icons/color/color_spaces.h"

#include <cmath>

#include "icons/color/color_math.h"
#include "utils/numbers/conversions.h"

namespace orvak {
namespace {

constexpr float kTiny = 1e-20f;  // Added to divisors that may be zero.
constexpr float kFull = 255;
constexpr float kPercent = 100;

float Clamp(float x) {
    return x < 0 ? 0 : x > 1 ? 1 : x;
}
// The weights add up to 1, so a grey keeps its level and the result stays on the scale of the
// input, 0..1 or 0..255.
float Luma(float r, float g, float b) {
    return 0.299f * r + 0.587f * g + 0.114f * b;
}

/// What every space needs to know of a byte colour.
struct Spread {
    float hue;
    float chroma;
    float maximum;
};

Spread SpreadOf(ColRGBA color) {
    const float r = color.r;
    const float g = color.g;
    const float b = color.b;
    // The hue starts from the primary of the largest channel and leans up to 60 degrees to either
    // side. A grey has no lean and ends up with hue 0.
    const auto spread = [](float maximum, float minimum, float nearestPrimary, float lean) {
        const float chroma = maximum - minimum;
        return Spread{nearestPrimary + lean * 60 / (chroma + kTiny), chroma / kFull, maximum / kFull};
    };
    // Red with more blue than green counts down from 360, which avoids a negative hue: (255, 0,
    // 51) gives 360 - 51 * 60 / 255 = 348.
    if (g < b) return r >= b ? spread(r, g, 360, g - b) : spread(b, r > g ? g : r, 240, r - g);
    return r >= g ? spread(r, b, 0, g - b) : spread(g, r <= b ? r : b, 120, b - r);
}

/// The fully saturated colour of a hue.
struct PureHue {
    explicit PureHue(float hue) {
        // The floor brings negative hues into 0..6 as well: -30 gives -0.5 + 6 = 5.5, hence red 1,
        // green 0 and blue 0.5.
        const float sector = hue / 60 - std::floor(hue / 360) * 6;
        r = Clamp(std::fabs(sector - 3) - 1);
        g = Clamp(2 - std::fabs(sector - 2));
        b = Clamp(2 - std::fabs(sector - 4));
        luma = Luma(r, g, b);
    }

    /// The byte colour whose channels are `scale` of this one's, rounded.
    template <typename Scale>
    ColRGBA ToBytes(uint8_t alpha, Scale scale) const {
        const auto byte = [&](float channel) { return FloatToU8Clamped(scale(channel) + 0.5f); };
        return {byte(r), byte(g), byte(b), alpha};
    }

    // Divides the chroma by the largest that fits at luma y. Below the pure hue's luma that is y /
    // luma, where the lowest channel reaches 0; above it, (1 - y) / (1 - luma), where the highest
    // reaches 1. Red has luma 0.299, so at 0.1495 the limit is 0.5 and a chroma of 0.25 becomes
    // 0.5.
    float RelativeChroma(float chroma, float y) const {
        return Clamp(chroma * (luma > y ? luma / (y + kTiny) : (1 - luma) / (1 - y + kTiny)));
    }

    // Undoes RelativeChroma by multiplying by the same limit.
    float AbsoluteChroma(const ColHCYA& color) const {
        if (luma > color.y) return color.c * color.y / (luma + kTiny);
        if (luma < 1) return color.c * (1 - color.y) / (1 - luma + kTiny);
        return color.c;
    }

    float r;
    float g;
    float b;
    float luma;
};

// Half the chroma can be at most the distance from the lightness to the nearer of 0 and 1: at
// lightness 0.25, a half chroma of 0.125 gives 0.5. Black and white come out as 0 thanks to kTiny.
float HslSaturation(float halfChroma, float lightness) {
    return Clamp(halfChroma / (0.5f - std::fabs(lightness - 0.5f) + kTiny));
}

// Shifting by 180 before the wrap and back after it puts the difference within -180..180. From 350
// to 10 it is 20, not -340, so halfway is 360; PureHue accepts hues past the full circle. Exactly
// opposite hues go downwards.
float InterpolateHue(float from, float to, float t) {
    const float shifted = to - from + 180;
    return from + (shifted - std::floor(shifted / 360) * 360 - 180) * t;
}

/// `colorfulness` is the component that is 0 for a grey, `level` the remaining one.
template <typename Color>
ColRGBA InterpolateIn(Color from, Color to, float t, float Color::*colorfulness, float Color::*level) {
    // The hue of a grey is just the 0 from SpreadOf, and blending from it would sweep through
    // unrelated hues.
    if (from.*colorfulness == 0) {
        from.h = to.h;
    } else if (to.*colorfulness == 0) {
        to.h = from.h;
    }
    Color result;
    result.h = InterpolateHue(from.h, to.h, t);
    for (const auto component : {colorfulness, level}) {
        result.*component = from.*component + (to.*component - from.*component) * t;
    }
    result.a = ChannelInterpolate(from.a, to.a, t);
    return ColRGBA(result);
}

/// Black has neither hue nor saturation of its own, so that fading from it only changes the value.
ColRGBA InterpolateHsv(ColHSVA from, ColHSVA to, float t) {
    // Halfway from black to red this yields (128, 0, 0); with black's own saturation of 0 it would
    // be (128, 64, 64).
    if (from.v == 0) {
        from.h = to.h;
        from.s = to.s;
    } else if (to.v == 0) {
        to.h = from.h;
        to.s = from.s;
    }
    return InterpolateIn(from, to, t, &ColHSVA::s, &ColHSVA::v);
}

}  // namespace

ColHSVA::ColHSVA(float hue, float saturationPercent, float valuePercent, uint8_t alpha)
    : h(hue), s(saturationPercent / kPercent), v(valuePercent / kPercent), a(alpha) {}

ColHSVA::ColHSVA(ColRGBA color) : a(color.a) {
    const Spread spread = SpreadOf(color);
    h = spread.hue;
    v = spread.maximum;
    // At value 0 the chroma is 0 too and stands in for the saturation, avoiding 0 / 0.
    s = v == 0 ? spread.chroma : spread.chroma / v;
}

ColHSVA::ColHSVA(const ColHSLA& color) : h(color.h), a(color.a) {
    const float halfChroma = (0.5f - std::fabs(color.l - 0.5f)) * color.s;
    v = Clamp(color.l + halfChroma);
    s = Clamp(2 * halfChroma / (v + kTiny));
}

ColHSVA::ColHSVA(const ColHCYA& color) : h(color.h), a(color.a) {
    const PureHue pure(h);
    const float chroma = pure.AbsoluteChroma(color);
    // A colour's luma is its lowest channel plus chroma times the pure hue's luma, solved here for
    // that channel.
    const float minimum = color.y - chroma * pure.luma;
    v = Clamp(chroma + minimum);
    s = Clamp(chroma / (chroma + minimum + kTiny));
}

ColHSVA::operator ColRGBA() const {
    const float maximum = v * kFull;
    const float chroma = s * maximum;
    return PureHue(h).ToBytes(a, [&](float pure) { return pure * chroma + maximum - chroma; });
}

ColHSLA::ColHSLA(float hue, float saturationPercent, float lightnessPercent, uint8_t alpha)
    : h(hue), s(saturationPercent / kPercent), l(lightnessPercent / kPercent), a(alpha) {}

ColHSLA::ColHSLA(ColRGBA color) : a(color.a) {
    const Spread spread = SpreadOf(color);
    h = spread.hue;
    l = Clamp(spread.maximum - spread.chroma / 2);
    s = HslSaturation(spread.chroma / 2, l);
}

ColHSLA::ColHSLA(const ColHSVA& color) : h(color.h), a(color.a) {
    // Midway between the highest channel, v, and the lowest, v * (1 - s), so that v - l is half
    // the chroma.
    l = Clamp(color.v * (1 - color.s / 2));
    s = HslSaturation(color.v - l, l);
}

ColHSLA::ColHSLA(const ColHCYA& color) : h(color.h), a(color.a) {
    const PureHue pure(h);
    const float chroma = pure.AbsoluteChroma(color);
    const float minimum = color.y - chroma * pure.luma;
    const float halfChroma = Clamp(chroma) / 2;
    l = Clamp(halfChroma + minimum);
    s = HslSaturation(halfChroma, l);
}

ColHSLA::operator ColRGBA() const {
    constexpr float kMiddle = kFull / 2;
    // Without the clamp, a lightness outside 0..1 would make the chroma below negative.
    const float lightness = Clamp(l) * kFull;
    const float chroma = (kMiddle - std::fabs(lightness - kMiddle)) * Clamp(s) * 2;
    return PureHue(h).ToBytes(a, [&](float pure) { return (pure - 0.5f) * chroma + lightness; });
}

ColHCYA::ColHCYA(float hue, float chromaPercent, float lumaPercent, uint8_t alpha)
    : h(hue), c(chromaPercent / kPercent), y(lumaPercent / kPercent), a(alpha) {}

ColHCYA::ColHCYA(ColRGBA color) : a(color.a) {
    const Spread spread = SpreadOf(color);
    const float luma = Luma(color.r, color.g, color.b) / kFull;
    h = spread.hue;
    c = PureHue(h).RelativeChroma(spread.chroma, luma);
    y = Clamp(luma);
}

ColHCYA::ColHCYA(const ColHSVA& color) : h(color.h), a(color.a) {
    const PureHue pure(h);
    const float minimum = (1 - color.s) * color.v;
    // Must come before the chroma, which is relative to this luma.
    y = Clamp((color.v - minimum) * pure.luma + minimum);
    c = pure.RelativeChroma(color.v * color.s, y);
}

ColHCYA::ColHCYA(const ColHSLA& color) : h(color.h), a(color.a) {
    const PureHue pure(h);
    const float chroma = (1 - std::fabs(2 * color.l - 1)) * color.s;
    y = Clamp(color.l - chroma / 2 + chroma * pure.luma);
    c = pure.RelativeChroma(chroma, y);
}

ColHCYA::operator ColRGBA() const {
    const PureHue hue(h);
    const float chroma = hue.AbsoluteChroma(*this) * kFull;
    return hue.ToBytes(a, [&](float pure) { return pure * chroma + y * kFull - chroma * hue.luma; });
}

ColorComponents ComponentsToRgb(const ColorComponents& components, ColorSpace space) {
    const auto [hue, second, third] = components;
    // The detour through bytes leaves whole numbers in 0..255.
    const auto rgbOf = [](auto color) { return ComponentsInSpace(ColRGBA(color), ColorSpace::kRgb); };
    switch (space) {
        case ColorSpace::kHsv: return rgbOf(ColHSVA(hue, second, third, ColRGBA::kOpaque));
        case ColorSpace::kHsl: return rgbOf(ColHSLA(hue, second, third, ColRGBA::kOpaque));
        case ColorSpace::kHcy: return rgbOf(ColHCYA(hue, second, third, ColRGBA::kOpaque));
        default: return components;
    }
}

ColorComponents ComponentsInSpace(ColRGBA color, ColorSpace space) {
    const auto inPercent = [](auto converted) {
        // Binds by position, so the three structs must keep the order hue, two components, alpha.
        const auto [hue, second, third, alpha] = converted;
        return ColorComponents{hue, second * 100, third * 100};
    };
    switch (space) {
        case ColorSpace::kHsv: return inPercent(ColHSVA(color));
        case ColorSpace::kHsl: return inPercent(ColHSLA(color));
        case ColorSpace::kHcy: return inPercent(ColHCYA(color));
        default: return {static_cast<float>(color.r), static_cast<float>(color.g), static_cast<float>(color.b)};
    }
}

ColRGBA ColorInterpolateEx(ColRGBA a, ColRGBA b, float t, ColorSpace space) {
    switch (space) {
        case ColorSpace::kHsv: return InterpolateHsv(ColHSVA(a), ColHSVA(b), t);
        case ColorSpace::kHsl: return InterpolateIn(ColHSLA(a), ColHSLA(b), t, &ColHSLA::s, &ColHSLA::l);
        case ColorSpace::kHcy: return InterpolateIn(ColHCYA(a), ColHCYA(b), t, &ColHCYA::c, &ColHCYA::y);
        default: return ColorInterpolate(a, b, t);
    }
}

}  // namespace orvak
