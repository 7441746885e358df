#pragma once

#include <cstdint>

#include "utils/geometry/bounds.h"
#include "world_format/records/world_settings.h"

namespace orvak::server {

/// A distance in pixels.
struct PixelShift {
    int x = 0;
    int y = 0;

    friend PixelShift operator+(PixelShift a, PixelShift b) { return {a.x + b.x, a.y + b.y}; }
    friend PixelShift operator-(PixelShift a, PixelShift b) { return {a.x - b.x, a.y - b.y}; }
};

/// The sizes that follow from a world's `icon_size` and `map_format`. None is zero.
struct TileMetrics {
    int iconWidth = 32;  ///< Also the width of a tile.
    int iconHeight = 32;
    int tileHeight = 32;  ///< Of the ground that a tile covers: what bounds and steps are measured in.
    int rowHeight = 32;   ///< From one row of the map to the next, as drawn rectangles count it.
    int largestSide = 32;
    int smallestWidth = 32;
    int smallestHeight = 32;
    float verticalRatio = 1;
    MapProjection projection = MapProjection::kTopDown;
    bool isApplied = false;  ///< False until the world's settings have been read.

    static TileMetrics From(const WorldSettings& settings);

    SimpleBounds TileBounds() const;

    /// Where a step over the ground lands on the screen.
    PixelShift Project(PixelShift ground) const;

    /// The same for pixel offsets, whose w and z are on the screen already.
    PixelShift Project(PixelOffsets offsets) const;
};

}  // namespace orvak::server
