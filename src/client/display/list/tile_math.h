#pragma once

#include <cstdint>

// What the passes that fill a map's panes and place its entries share: the view's facings, and the divisions that
// find the tile of a pixel.

namespace orvak::client {

/// The view directions.
inline constexpr uint8_t kFacingNorth = 1, kFacingSouth = 2, kFacingEast = 4, kFacingWest = 8;
/// From this version on, screen objects draw in a subplane above the map's; and large ones no longer hide it.
inline constexpr uint32_t kScreenSubplaneSince = 510;

/// Rounding up for a positive numerator; by a divisor that is not positive, the numerator itself.
inline int CeilDivide(int a, int b) {
    if (b <= 0) return a;
    return a >= 0 ? (a + b - 1) / b : a / b;
}

/// Rounding toward minus infinity; by a divisor that is not positive, the numerator itself.
inline int FloorDivide(int a, int b) {
    if (b <= 0) return a;
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

}  // namespace orvak::client
