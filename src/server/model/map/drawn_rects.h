#pragma once

#include <optional>

#include "server/model/world/world.h"

// The pixels that an atom's drawing can touch, with its images, its visual contents and every step of its animation.

namespace orvak::server {

/// From the corner of the atom's tile. Nothing for what is no turf, obj or mob, or hides from visual contents. Empty
/// for a turf that keeps to its tile.
std::optional<QXRectLite> GetDrawnRect(Value atom);

void RecomputeDrawnRect(Movable& movable);
void RecomputeImageRect(Image& image);

/// Also moves the turf in the update grid.
void RecomputeTurfRect(TurfId turf);

/// What a client sees of the map, around a turf.
struct ViewWindow {
    int halfWidth = 0;  ///< In tiles.
    int halfHeight = 0;
    PixelShift groundOffset;
    PixelShift screenOffset;
};

/// In map pixels, with a tile to spare on every side.
QXRect ClientViewPixelRect(const ViewWindow& view, TurfPoint centre);

}  // namespace orvak::server
