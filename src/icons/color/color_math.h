#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "utils/markup/col_rgba.h"

// Arithmetic on byte colours. Everything here may be called on any thread.

namespace orvak {

/// `table[a][v]` is v * a / 255, rounded: the product of two channels without a division.
using LookupLevel = std::array<uint8_t, 256>;
using AlphaTable = std::array<LookupLevel, 256>;

/// The one table of the process, built on first use. Pixel loops fetch it once, outside the loop.
const AlphaTable& AlphaLookupTable();

/// Every channel, alpha included, multiplied.
inline ColRGBA ColorMultiply(ColRGBA x, ColRGBA y, const AlphaTable& table = AlphaLookupTable()) {
    return {table[x.r][y.r], table[x.g][y.g], table[x.b][y.b], table[x.a][y.a]};
}
inline ColRGBA operator*(ColRGBA x, ColRGBA y) {
    return ColorMultiply(x, y);
}
inline ColRGBA& operator*=(ColRGBA& x, ColRGBA y) {
    return x = x * y;
}
void ColorMultiplyN(std::span<ColRGBA> pixels, ColRGBA color);

/// `src` drawn over `dst`.
ColRGBA ColorBlend(ColRGBA dst, ColRGBA src, const AlphaTable& table = AlphaLookupTable());

/// The channel or colour at fraction `t` of the way from `a` to `b`. A `t` outside 0..1 extrapolates.
uint8_t ChannelInterpolate(uint8_t a, uint8_t b, float t);
ColRGBA ColorInterpolate(ColRGBA a, ColRGBA b, float t);

inline ColRGBA PremultiplyAlpha(ColRGBA c, const AlphaTable& table = AlphaLookupTable()) {
    return {table[c.r][c.a], table[c.g][c.a], table[c.b][c.a], c.a};
}
void PremultiplyAlphaN(std::span<ColRGBA> pixels);
/// Fully transparent pixels keep their colour.
void UnpremultiplyAlphaN(std::span<ColRGBA> pixels);

/// The pixels of a bitmap that somebody else owns: rows from the top, without padding.
template <typename Pixel>
struct PixelRows {
    Pixel* pixels = nullptr;
    int width = 0;
    int height = 0;
};

/// Draws `src` over `dst` with its top-left corner at (x, y), clipped to `dst`.
void OverlayPixbits(PixelRows<ColRGBA> dst, PixelRows<const ColRGBA> src, int x, int y);

}  // namespace orvak
