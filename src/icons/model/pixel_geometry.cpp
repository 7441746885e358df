/*
 * Moves pixels into a new bitmap of the same size. Flips and quarter turns pull: each target pixel
 * looks up the source pixel that belongs there. Other angles push: each source pixel is offered to
 * the targets around its landing point, and the nearest one wins. Shifts paste the whole bitmap,
 * up to four times when it wraps.
 */
#include "icons/model/pixel_geometry.h"

#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "utils/numbers/conversions.h"
#include "world_format/values/direction.h"

namespace orvak {
namespace {

constexpr float kRadiansPerDegree = 0.01745328f;
/// A pixel that lands this near to a row or column counts as lying on it.
constexpr double kSnapDistance = 0.1;

/// Each pixel is the one at `sourceOf(x, y)`.
template <typename SourceOf>
PixBits Rearranged(const PixBits& source, SourceOf sourceOf) {
    PixBits result(source.Width(), source.Height());
    for (int y = 0; y < result.Height(); ++y) {
        for (int x = 0; x < result.Width(); ++x) {
            const auto [fromX, fromY] = sourceOf(x, y);
            // In a bitmap that is not square, exchanged coordinates can fall outside the source;
            // such a pixel stays transparent.
            if (source.Contains(fromX, fromY)) result.At(x, y) = source.At(fromX, fromY);
        }
    }
    return result;
}

PixBits TurnByQuarters(const PixBits& source, int quarters) {
    const int right = source.Width() - 1;
    const int bottom = source.Height() - 1;
    // The functions lead from target to source, so they look like the reverse turn. With 32 by 32
    // pixels and one quarter, target (31, 0) reads (0, 31 - 31) = (0, 0): the top-left corner has
    // moved to the top right.
    switch (quarters) {
        case 1: return Rearranged(source, [=](int x, int y) { return std::pair(y, right - x); });
        case 2: return Rearranged(source, [=](int x, int y) { return std::pair(right - x, bottom - y); });
        case 3: return Rearranged(source, [=](int x, int y) { return std::pair(bottom - y, x); });
        default: return source;
    }
}

// A row or column that a turned pixel may fall on, with its nearness: about 1 when the pixel lies
// on it, and towards 0 as the distance nears a whole step.
struct Landing {
    int line;
    float weight;
};

/// The rows or columns on either side of a position.
std::array<Landing, 2> LandingsAround(float position) {
    const int low = TruncateToInt32(std::floor(position + kSnapDistance));
    const int high = TruncateToInt32(std::ceil(position - kSnapDistance));
    return {{{low, 1 + (static_cast<float>(low) - position)}, {high, 1 - (static_cast<float>(high) - position)}}};
}

PixBits TurnFreely(const PixBits& source, float degrees) {
    const double radians = degrees * kRadiansPerDegree;
    const auto sine = static_cast<float>(std::sin(radians));
    const auto cosine = static_cast<float>(std::cos(radians));
    // Coordinates name the middles of pixels, so the centre of 32 columns is 15.5.
    const float centreX = static_cast<float>(source.Width() - 1) / 2;
    const float centreY = static_cast<float>(source.Height() - 1) / 2;

    PixBits result(source.Width(), source.Height());
    std::vector<float> weights(source.Pixels().size());
    const auto land = [&](ColRGBA pixel, Landing column, Landing row) {
        if (!result.Contains(column.line, row.line)) return;
        float& best = weights[static_cast<size_t>(row.line * result.Width() + column.line)];
        // `weights` holds the best nearness so far for each target pixel. On a tie the later
        // source pixel wins.
        if (column.weight * row.weight < best) return;
        best = column.weight * row.weight;
        result.At(column.line, row.line) = pixel;
    };
    for (int y = 0; y < source.Height(); ++y) {
        for (int x = 0; x < source.Width(); ++x) {
            const float dx = static_cast<float>(x) - centreX;
            const float dy = static_cast<float>(y) - centreY;
            const std::array<Landing, 2> rows = LandingsAround(dx * sine + dy * cosine + centreY);
            // Offering the pixel to both neighbouring lines each way fills holes that rounding to
            // a single target would leave.
            for (const Landing column : LandingsAround(dx * cosine - dy * sine + centreX)) {
                for (const Landing row : rows) land(source.At(x, y), column, row);
            }
        }
    }
    return result;
}

}  // namespace

PixBits FlipPixels(const PixBits& source, uint8_t direction) {
    const int right = source.Width() - 1;
    const int bottom = source.Height() - 1;
    switch (direction) {
        case kNorth:
        case kSouth: return Rearranged(source, [=](int x, int y) { return std::pair(x, bottom - y); });
        case kEast:
        case kWest: return Rearranged(source, [=](int x, int y) { return std::pair(right - x, y); });
        case kSoutheast:
        case kNorthwest: return Rearranged(source, [=](int x, int y) { return std::pair(right - y, bottom - x); });
        // Northeast and southwest; any value without a case above ends up here as well.
        default: return Rearranged(source, [](int x, int y) { return std::pair(y, x); });
    }
}

PixBits ShiftPixels(const PixBits& source, int64_t dx, int64_t dy, bool wrap) {
    const int width = source.Width();
    const int height = source.Height();
    // The test for an empty bitmap also keeps the remainders below from dividing by 0.
    if (!wrap || source.IsEmpty()) return source.Cut(-dx, -dy, width, height);
    // The remainder of a negative number is negative or 0, so it is lifted into range: a shift of
    // -5 at width 32 gives (-5 + 32) % 32 = 27.
    const int64_t x = (dx % width + width) % width;
    const int64_t y = (dy % height + height) % height;
    PixBits result(width, height);
    // The copies at 27 and -5 together cover all 32 columns. For a shift of 0 the second one lies
    // wholly outside and pastes nothing.
    for (const int64_t left : {x, x - width}) {
        for (const int64_t top : {y, y - height}) result.Paste(source, left, top);
    }
    return result;
}

PixBits TurnPixels(const PixBits& source, float degrees) {
    constexpr float kQuarter = 90;
    constexpr int kQuarters = 4;
    if (std::fmod(degrees, kQuarter) != 0) return TurnFreely(source, degrees);
    // Whole turns are taken off before the cast, so a large angle still fits an int. -90 gives (-1
    // + 4) % 4 = 3 quarters, and 450 gives 1.
    return TurnByQuarters(
        source, (static_cast<int>(std::fmod(degrees, kQuarter * kQuarters) / kQuarter) + kQuarters) % kQuarters);
}

}  // namespace orvak
