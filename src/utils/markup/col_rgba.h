#pragma once

#include <cstdint>

namespace orvak {

/// A colour of four bytes, in this order in memory. Alpha 255 is opaque.
struct ColRGBA {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;

    static constexpr uint8_t kOpaque = 255;

    /// From channels on the scale 0..255, each rounded and clamped.
    static ColRGBA FromColor(float r, float g, float b, float a);

    constexpr ColRGBA WithAlpha(uint8_t alpha) const { return {r, g, b, alpha}; }
    friend constexpr bool operator==(ColRGBA, ColRGBA) = default;
};

/// A colour without alpha, as in a palette.
struct ColRGB {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;

    friend constexpr bool operator==(ColRGB, ColRGB) = default;
};

inline constexpr ColRGBA kTransparentBlack{0, 0, 0, 0};
inline constexpr ColRGBA kOpaqueBlack{0, 0, 0, ColRGBA::kOpaque};
inline constexpr ColRGBA kOpaqueWhite{255, 255, 255, ColRGBA::kOpaque};

/// To and from the packed word of files and messages: red in the low byte, alpha in the high one.
constexpr uint32_t ColorTou4c(ColRGBA color) {
    return uint32_t{color.r} | uint32_t{color.g} << 8 | uint32_t{color.b} << 16 | uint32_t{color.a} << 24;
}
constexpr ColRGBA u4cToColor(uint32_t word) {
    return {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word >> 16),
            static_cast<uint8_t>(word >> 24)};
}

}  // namespace orvak
