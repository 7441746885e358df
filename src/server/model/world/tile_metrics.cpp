/*
 * Derives a set of pixel measures from a world's icon size and map format, and projects ground
 * distances to the screen. `From` settles the projection, on which `Project` then depends; the
 * overload for pixel offsets goes through the one for plain ground steps.
 */
#include "server/model/world/tile_metrics.h"

#include <algorithm>

#include "utils/numbers/conversions.h"

namespace orvak::server {

TileMetrics TileMetrics::From(const WorldSettings& settings) {
    // At least one pixel, so the division for a side view never meets zero.
    const int width = std::max<int>(settings.iconWidth, 1);
    const int height = std::max<int>(settings.iconHeight, 1);
    TileMetrics tile{.iconWidth = width,
                     .iconHeight = height,
                     .tileHeight = width,
                     .rowHeight = width,
                     .largestSide = width,
                     .smallestWidth = width,
                     .smallestHeight = height,
                     .projection = settings.mapFormat.Projection(),
                     .isApplied = true};
    if (tile.projection == MapProjection::kIsometric) {
        tile.verticalRatio = 0.5f;
    } else if (tile.projection == MapProjection::kSide) {
        // Ground is measured in icon widths: icons of 64 by 32 give a ratio of 0.5, so 64 ground
        // pixels rise 32 on the screen.
        tile.rowHeight = height;
        tile.verticalRatio = static_cast<float>(height) / static_cast<float>(width);
    } else {
        // Every format not handled above counts as top-down.
        tile.projection = MapProjection::kTopDown;
        tile.tileHeight = tile.rowHeight = height;
        tile.largestSide = std::max(width, height);
        tile.smallestWidth = tile.smallestHeight = std::min(width, height);
    }
    return tile;
}

SimpleBounds TileMetrics::TileBounds() const {
    return {0, 0, iconWidth, tileHeight};
}

PixelShift TileMetrics::Project(PixelShift ground) const {
    switch (projection) {
        case MapProjection::kIsometric:
            // A step of 32 along x lands at (16, -8), one along y at (16, 8). The 64-bit sum
            // cannot overflow, and the shifts round down for negative values too.
            return {static_cast<int>((int64_t{ground.x} + ground.y) >> 1),
                    static_cast<int>((int64_t{ground.y} - ground.x) >> 2)};
        case MapProjection::kSide: return {ground.x, TruncateToInt32(static_cast<float>(ground.y) * verticalRatio)};
        default: return ground;
    }
}

PixelShift TileMetrics::Project(PixelOffsets offsets) const {
    return Project(PixelShift{offsets.x, offsets.y}) + PixelShift{offsets.w, offsets.z};
}

}  // namespace orvak::server
