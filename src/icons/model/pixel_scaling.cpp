/*
 * Resamples, blends and bleeds colours. Scaling treats the two axes apart and multiplies their
 * overlaps into one integer weight for each source pixel, so no rounding happens before the final
 * division. `ColorSum` serves both scaling and bleeding, and by skipping invisible pixels it keeps
 * their hidden colours out of the averages.
 */
#include "icons/model/pixel_scaling.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

namespace orvak {
namespace {

/// One side of a scaling, measured in units that both kinds of pixel are a whole number of.
class ScaledAxis {
public:
    // Both sizes must be above 0. From 3 pixels to 2, a source pixel is 2 units long and a target
    // pixel 3, which makes 6 units on either side. Target 0 then covers all 2 units of source 0
    // and 1 unit of source 1.
    ScaledAxis(int sourceSize, int targetSize)
        : sourceUnits(targetSize / std::gcd(sourceSize, targetSize)),
          targetUnits(sourceSize / std::gcd(sourceSize, targetSize)) {}

    uint64_t TargetUnits() const { return static_cast<uint64_t>(targetUnits); }

    /// Calls `visit(source, units)` for each source pixel that the target pixel overlaps.
    template <typename Visit>
    void ForEachCovered(int target, Visit visit) const {
        const int64_t begin = target * targetUnits;
        const int64_t end = begin + targetUnits;
        // Starts at the source pixel that contains `begin` and stops before the first that starts
        // at or after `end`, so each overlap is above 0.
        for (int64_t source = begin / sourceUnits; source * sourceUnits < end; ++source) {
            const int64_t overlap = std::min(end, (source + 1) * sourceUnits) - std::max(begin, source * sourceUnits);
            visit(static_cast<int>(source), static_cast<uint64_t>(overlap));
        }
    }

private:
    int64_t sourceUnits;
    int64_t targetUnits;
};

/// A weighted sum of the pixels that can be seen.
struct ColorSum {
    void Add(ColRGBA pixel, uint64_t pixelWeight) {
        if (pixel.a == 0) return;
        r += pixel.r * pixelWeight;
        g += pixel.g * pixelWeight;
        b += pixel.b * pixelWeight;
        a += pixel.a * pixelWeight;
        weight += pixelWeight;
    }

    // The weight must not be 0. Alpha comes from the caller, because scaling spreads it over the
    // whole area while bleeding keeps it at 0.
    ColRGBA Average(uint64_t alpha) const {
        return {static_cast<uint8_t>(r / weight), static_cast<uint8_t>(g / weight), static_cast<uint8_t>(b / weight),
                static_cast<uint8_t>(alpha)};
    }

    uint64_t r = 0;
    uint64_t g = 0;
    uint64_t b = 0;
    uint64_t a = 0;
    uint64_t weight = 0;
};

// The window of 3 by 3 is clipped at the edges. It includes the pixel itself, which adds nothing
// while it is fully transparent.
ColorSum SumOfNeighbours(const PixBits& bits, int x, int y) {
    ColorSum sum;
    for (int row = std::max(y - 1, 0); row < std::min(y + 2, bits.Height()); ++row) {
        for (int column = std::max(x - 1, 0); column < std::min(x + 2, bits.Width()); ++column)
            sum.Add(bits.At(column, row), 1);
    }
    return sum;
}

}  // namespace

PixBits scalePixels(const PixBits& source, int width, int height) {
    PixBits scaled(width, height);
    if (source.IsEmpty() || scaled.IsEmpty()) return scaled;
    const ScaledAxis across(source.Width(), width);
    const ScaledAxis down(source.Height(), height);
    const uint64_t area = across.TargetUnits() * down.TargetUnits();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            ColorSum sum;
            down.ForEachCovered(y, [&](int row, uint64_t high) {
                across.ForEachCovered(x,
                                      [&](int column, uint64_t wide) { sum.Add(source.At(column, row), wide * high); });
            });
            // Colour is divided by the visible weight but alpha by the full area. An opaque red
            // pixel and a transparent one shrunk into one give full red with alpha 255 / 2 = 127,
            // not a darkened red.
            if (sum.weight != 0) scaled.At(x, y) = sum.Average(sum.a / area);
        }
    }
    return scaled;
}

ColRGBA blendPixels(ColRGBA top, ColRGBA under) {
    constexpr int kOpaque = ColRGBA::kOpaque;
    if (top.a == kOpaque || under.a == 0) return top;
    // Over an opaque pixel whole numbers suffice: 200 over 100 with alpha 128 gives 100 + 100 *
    // 128 / 255 = 150.
    if (under.a == kOpaque) {
        const auto mix = [&](int over, int below) {
            return static_cast<uint8_t>(below + (over - below) * top.a / kOpaque);
        };
        return {mix(top.r, under.r), mix(top.g, under.g), mix(top.b, under.b), kOpaque};
    }
    const float underShare = under.a / float{kOpaque};
    const float topShare = top.a / float{kOpaque};
    // Two alphas of 128 combine to 192. `under.a` is not 0 here, so neither is this, and `mix` can
    // divide by it.
    const float alpha = (1 - underShare) * topShare + underShare;
    const auto mix = [&](float over, float below) {
        const float shown = below * underShare;
        return static_cast<uint8_t>(std::min(((over - shown) * topShare + shown) / alpha, float{kOpaque}));
    };
    return {mix(top.r, under.r), mix(top.g, under.g), mix(top.b, under.b),
            static_cast<uint8_t>(alpha * kOpaque + 0.5f)};
}

void BleedTransparentPixels(PixBits& bits) {
    for (int y = 0; y < bits.Height(); ++y) {
        for (int x = 0; x < bits.Width(); ++x) {
            if (bits.At(x, y).a != 0) continue;
            // Filling in place does not depend on the order: a filled pixel keeps alpha 0, so its
            // neighbours still ignore it and colour spreads by one pixel only.
            if (const ColorSum sum = SumOfNeighbours(bits, x, y); sum.weight != 0) bits.At(x, y) = sum.Average(0);
        }
    }
}

}  // namespace orvak
