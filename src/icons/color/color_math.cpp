/*
 * Does arithmetic on 8-bit RGBA pixels, from scaling and blending single colours to laying one
 * picture over another. Products of a channel and an alpha come from one shared table, built on
 * first use. OverlayPixbits clips the picture to the destination, then hands each visible row to
 * OverlayRow, which skips, copies or blends its pixels.
 */
#include "icons/color/color_math.h"

#include <algorithm>

#include "utils/numbers/conversions.h"

namespace orvak {
namespace {

constexpr int kFullChannel = 255;

AlphaTable BuildAlphaTable() {
    AlphaTable table;
    for (size_t alpha = 0; alpha < table.size(); ++alpha) {
        const float fraction = static_cast<float>(alpha) / kFullChannel;
        for (size_t value = 0; value < table.size(); ++value) {
            // The added half rounds value * alpha / 255 to the nearest: [128][200] is 100.39,
            // stored as 100.
            table[alpha][value] = static_cast<uint8_t>(static_cast<double>(static_cast<float>(value) * fraction) + 0.5);
        }
    }
    return table;
}

uint8_t CapChannel(int value) {
    return static_cast<uint8_t>(std::min(value, kFullChannel));
}

void OverlayRow(ColRGBA* dst, const ColRGBA* src, int64_t count, const AlphaTable& table) {
    for (int64_t i = 0; i < count; ++i) {
        if (src[i].a == 0) continue;
        // A clear destination takes the source pixel unchanged, since blending would scale its
        // colour by its alpha: red 200 at alpha 128 would add only 100.
        const bool covers = dst[i].a == 0 || src[i].a == ColRGBA::kOpaque;
        dst[i] = covers ? src[i] : ColorBlend(dst[i], src[i], table);
    }
}

}  // namespace

const AlphaTable& AlphaLookupTable() {
    static const AlphaTable table = BuildAlphaTable();
    return table;
}

void ColorMultiplyN(std::span<ColRGBA> pixels, ColRGBA color) {
    const AlphaTable& table = AlphaLookupTable();
    for (ColRGBA& pixel : pixels) pixel = ColorMultiply(pixel, color, table);
}

ColRGBA ColorBlend(ColRGBA dst, ColRGBA src, const AlphaTable& table) {
    const LookupLevel& kept = table[kFullChannel - src.a];
    const LookupLevel& drawn = table[src.a];
    // Alpha is 255 less what both layers let through: for 128 over 128, kept[127] is 63, which
    // gives 192.
    return {CapChannel(kept[dst.r] + drawn[src.r]), CapChannel(kept[dst.g] + drawn[src.g]),
            CapChannel(kept[dst.b] + drawn[src.b]), static_cast<uint8_t>(kFullChannel - kept[kFullChannel - dst.a])};
}

uint8_t ChannelInterpolate(uint8_t a, uint8_t b, float t) {
    constexpr float kRoundingSlack = 0.000001f;
    return FloatToU8Clamped(static_cast<float>(b - a) * t + a + kRoundingSlack);
}

ColRGBA ColorInterpolate(ColRGBA a, ColRGBA b, float t) {
    return {ChannelInterpolate(a.r, b.r, t), ChannelInterpolate(a.g, b.g, t), ChannelInterpolate(a.b, b.b, t),
            ChannelInterpolate(a.a, b.a, t)};
}

void PremultiplyAlphaN(std::span<ColRGBA> pixels) {
    const AlphaTable& table = AlphaLookupTable();
    for (ColRGBA& pixel : pixels) pixel = PremultiplyAlpha(pixel, table);
}

void UnpremultiplyAlphaN(std::span<ColRGBA> pixels) {
    for (ColRGBA& pixel : pixels) {
        // Alpha 0 would divide by zero, and full alpha would give the same channels back.
        if (pixel.a == 0 || pixel.a == ColRGBA::kOpaque) continue;
        // A channel above its alpha overshoots, so it is capped: 200 at alpha 100 comes to 511.
        const auto restore = [&](uint8_t c) { return CapChannel((c * kFullChannel + kFullChannel / 2) / pixel.a); };
        pixel = {restore(pixel.r), restore(pixel.g), restore(pixel.b), pixel.a};
    }
}

void OverlayPixbits(PixelRows<ColRGBA> dst, PixelRows<const ColRGBA> src, int x, int y) {
    const int64_t left = std::max(x, 0);
    // Widened before the sum so that a large x cannot overflow. With x = -3 and widths 10 and 5,
    // columns 0 to 4 take source columns 3 to 7.
    const int64_t right = std::min<int64_t>(int64_t{x} + src.width, dst.width);
    const int64_t bottom = std::min<int64_t>(int64_t{y} + src.height, dst.height);
    if (left >= right) return;

    const AlphaTable& table = AlphaLookupTable();
    for (int64_t row = std::max(y, 0); row < bottom; ++row) {
        OverlayRow(dst.pixels + row * dst.width + left, src.pixels + (row - y) * src.width + (left - x), right - left,
                   table);
    }
}

}  // namespace orvak
