#pragma once

#include <optional>
#include <vector>

#include "server/model/world/world.h"

namespace orvak::server {

/// A bounding box, in pixels from the lower left corner of a turf.
struct PixelBox {
    float x = 0;
    float y = 0;
    int width = 0;
    int height = 0;
};

/// The same from the corner of the map.
struct MapPixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int z = 0;
};

/// Tiles, with both corners included.
struct TileRange {
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
    int z = 0;
};

/// At (0, 0) for a movable that is not on a turf.
PixelBox GetMovableBox(const Movable& movable);

/// Also for a turf. All zero for anything else.
PixelBox GetAtomPixelBounds(Value atom);

/// Nothing for what is neither a turf nor directly on one.
std::optional<MapPixelRect> GetAtomAbsPixelPos(Value atom);

/// The tiles around an atom's box, cut to the map; for a movable in a container, its turf. A box that leaves its tile
/// gets the column and row beyond its far edges too. Nothing when it is not on the map.
std::optional<TileRange> GetAtomPixelLoc(Value atom);

/// `bound_x`, `bound_y`, `bound_width` or `bound_height`; 0 for other names and for what is no movable.
int GetBoundVar(Value movable, StringId name);

enum class BigBoxes : bool { kArePixelMovers, kOfWholeTilesAreTileMovers };

/// False for a movable whose box is its tile and whose step is a tile.
bool UsesPixelMovement(const Movable& movable, BigBoxes bigBoxes = BigBoxes::kArePixelMovers);

/// The var `locs`: the turfs under the atom's box, bottom row first, or the container that it is in.
std::vector<Value> CollectAtomLocs(Value atom);

/// The turfs that a box on this turf reaches into, without the turf itself.
std::vector<Value> CollectCoveredTurfs(Value turf, PixelBox box);

/// Keep the turfs' overlap lists true: remove a movable before its box or turf changes, and add it afterwards. They do
/// nothing for one that is not on a turf.
void AddToCoveredTurfs(const Movable& movable);
void RemoveFromCoveredTurfs(const Movable& movable);

/// Whether the movable's box hides the whole tile.
bool MovableCoversTurf(Value turf, const Movable& movable);

/// Resets each step and bound of a movable that is off the tile grid.
void SnapMovableToTiles(Movable& movable);

/// Moves a movable whose steps reach beyond its tile to the turf that they reach.
void NormaliseMovableStep(Value movable);

/// The turfs and movables that the rectangle touches, in the order of values. Its size may be negative.
std::vector<Value> AtomsInPixelRect(MapPixelRect rect);

}  // namespace orvak::server
