/*
 * Works out where atoms lie in pixels and which tiles they cover, and keeps, for each turf, the
 * list of movables that reach over it from another turf. A `PixelBox` is measured from the
 * movable's own tile, a `MapPixelRect` from the corner of the map. The overlap lists are found
 * again from the current location, steps and bounds, so a movable must be taken out of them before
 * any of these change and put back afterwards.
 */
#include "server/model/map/atom_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "server/model/map/locations.h"
#include "server/model/map/movable_geometry.h"
#include "server/model/values/value_array.h"
#include "server/model/world/turfs.h"

namespace orvak::server {
namespace {

PixelBox Snapped(PixelBox box) {
    // A position a hair off a whole number could make the rounding in `TilesAround` take in one
    // tile more. Sizes are whole already.
    return {SnapToWhole(box.x), SnapToWhole(box.y), box.width, box.height};
}

bool FitsInTile(PixelBox box) {
    // The far edges may touch: in a tile of 32, a width of 32 fits at 0 but not at 1.
    return box.x >= 0 && box.y >= 0 &&
           box.x + static_cast<float>(box.width) <= static_cast<float>(world.tile.iconWidth) &&
           box.y + static_cast<float>(box.height) <= static_cast<float>(world.tile.tileHeight);
}

/// The tiles from the one that holds the box's near corner to the first beyond its far one. Not cut to the map.
TileRange TilesAround(TurfPoint at, PixelBox box) {
    const auto width = static_cast<float>(world.tile.iconWidth);
    const auto height = static_cast<float>(world.tile.tileHeight);
    // With tiles of 32, a box at 8 of width 32 on tile 5 gives 5 to 7: it covers 5 and 6, and 7 is
    // the first beyond. At -8 it gives 4 to 6.
    return {at.x + FloatToInt16Clamped(std::floor(box.x / width)),
            at.y + FloatToInt16Clamped(std::floor(box.y / height)),
            at.x + FloatToInt16Clamped(std::ceil((box.x + static_cast<float>(box.width)) / width)),
            at.y + FloatToInt16Clamped(std::ceil((box.y + static_cast<float>(box.height)) / height)), at.z};
}

TileRange CutToMap(TileRange range) {
    const MapExtent& extent = world.map.extent;
    // A range wholly off the map comes out with its start above its end, which loops take as
    // empty. `z` is not checked, so callers must pass a valid one.
    return {std::max(range.x1, 0), std::max(range.y1, 0), std::min(range.x2, extent.MaxX() - 1),
            std::min(range.y2, extent.MaxY() - 1), range.z};
}

/// Calls `visit(turf)` for those of the map, bottom row first.
template <typename Visit>
void ForEachTurfIn(TileRange range, Visit visit) {
    range = CutToMap(range);
    for (int y = range.y1; y <= range.y2; ++y) {
        for (int x = range.x1; x <= range.x2; ++x) visit(GetTurfAt({x, y, range.z}));
    }
}

template <typename Visit>
void ForEachTurfUnder(Value turf, PixelBox box, Visit visit) {
    const std::optional<TurfPoint> at = TurfValueToXYZ(turf);
    if (!at) return;
    TileRange range = TilesAround(*at, box);
    // `ForEachTurfIn` visits both ends, so the tile beyond the box has to go: 5 to 7 becomes 5 to
    // 6.
    --range.x2;
    --range.y2;
    ForEachTurfIn(range, visit);
}

template <typename Visit>
void ForEachCoveredTurf(Value turf, PixelBox box, Visit visit) {
    // A box inside its tile covers no other turf. This is the common way out, before any tile is
    // looked up.
    if (FitsInTile(box)) return;
    ForEachTurfUnder(turf, Snapped(box), [&](Value covered) {
        if (covered != turf) visit(covered);
    });
}

/// A negative size reaches back from the origin, and what lies before the map's corner is cut off.
void NormaliseSpan(int& start, int& size) {
    // In 64 bits the sum cannot overflow. A start of 10 with size -30 ends at -20 and becomes
    // start 0, size 10; a span wholly before the corner becomes empty. The cap on `high` keeps a
    // later `start + size` within an int.
    const int64_t end = int64_t{start} + size;
    const int64_t low = std::max<int64_t>(std::min<int64_t>(start, end), 0);
    const int64_t high = std::clamp<int64_t>(std::max<int64_t>(start, end), low, INT32_MAX);
    start = static_cast<int>(low);
    size = static_cast<int>(high - low);
}

MapPixelRect Normalised(MapPixelRect rect) {
    NormaliseSpan(rect.x, rect.width);
    NormaliseSpan(rect.y, rect.height);
    return rect;
}

bool Overlap(MapPixelRect a, MapPixelRect b) {
    // Both must be normalised, or the sums could overflow. Boxes that only touch do not overlap,
    // nor does an empty one. `z` is left to the caller.
    return std::max(a.x, b.x) < std::min(a.x + a.width, b.x + b.width) &&
           std::max(a.y, b.y) < std::min(a.y + a.height, b.y + b.height);
}

int PixelOnMap(int tile, int tileSize, int64_t offset) {
    return static_cast<int>(std::clamp<int64_t>(int64_t{tile} * tileSize + offset, INT32_MIN, INT32_MAX));
}

}  // namespace

PixelBox GetMovableBox(const Movable& movable) {
    const SimpleBounds bounds = movable.bounds;
    // Off a turf the steps and the offset of the bounds are left out, and only the size counts.
    if (!movable.IsOnTurf()) return {0, 0, bounds.size.w, bounds.size.h};
    return {bounds.pos.x + movable.stepX, bounds.pos.y + movable.stepY, bounds.size.w, bounds.size.h};
}

PixelBox GetAtomPixelBounds(Value atom) {
    if (atom.Is(ValueTag::kTurf)) return {0, 0, world.tile.iconWidth, world.tile.tileHeight};
    const Movable* movable = GetMovable(atom);
    return movable ? GetMovableBox(*movable) : PixelBox();
}

std::optional<MapPixelRect> GetAtomAbsPixelPos(Value atom) {
    const TileMetrics& tile = world.tile;
    if (const std::optional<TurfPoint> at = TurfValueToXYZ(atom)) {
        return MapPixelRect{at->x * tile.iconWidth, at->y * tile.tileHeight, tile.iconWidth, tile.tileHeight, at->z};
    }
    const Movable* movable = GetMovable(atom);
    const std::optional<TurfPoint> at = movable ? TurfValueToXYZ(movable->loc) : std::nullopt;
    if (!at) return std::nullopt;
    const SimpleBounds bounds = movable->bounds;
    // Steps are rounded here, unlike in `GetMovableBox`. On tile 2 of width 32, a step of 5.6 and
    // a bound of 3 give 64 + 6 + 3 = 73.
    return MapPixelRect{PixelOnMap(at->x, tile.iconWidth, int64_t{RoundFloatToInt(movable->stepX)} + bounds.pos.x),
                        PixelOnMap(at->y, tile.tileHeight, int64_t{RoundFloatToInt(movable->stepY)} + bounds.pos.y),
                        bounds.size.w, bounds.size.h, at->z};
}

std::optional<TileRange> GetAtomPixelLoc(Value atom) {
    const Movable* movable = GetMovable(atom);
    if (!movable && !atom.Is(ValueTag::kTurf)) return std::nullopt;
    const PixelBox box = Snapped(GetAtomPixelBounds(atom));
    const bool isOneTile = FitsInTile(box);
    // A turf's bounds always fit one tile, so only a movable gets as far as `movable->loc`.
    const std::optional<TurfPoint> at = TurfValueToXYZ(isOneTile ? GetValueTurf(atom) : movable->loc);
    if (!at) return std::nullopt;
    if (isOneTile) return TileRange{at->x, at->y, at->x, at->y, at->z};

    // The far ends stay one tile past the box, as `TilesAround` gives them, unless the map ends
    // sooner. A box wholly off the map gives nothing.
    const TileRange range = CutToMap(TilesAround(*at, box));
    return range.x1 <= range.x2 && range.y1 <= range.y2 ? std::optional(range) : std::nullopt;
}

int GetBoundVar(Value value, StringId name) {
    if (!IsMovableTag(value.tag)) return 0;
    const Movable* movable = GetMovable(value);
    // A value with a movable's tag but no record answers with the bounds of a whole tile.
    const SimpleBounds bounds = movable ? movable->bounds : world.tile.TileBounds();
    switch (name) {
        case FixedName::kBoundX: return bounds.pos.x;
        case FixedName::kBoundY: return bounds.pos.y;
        case FixedName::kBoundWidth: return bounds.size.w;
        case FixedName::kBoundHeight: return bounds.size.h;
        default: return 0;
    }
}

bool UsesPixelMovement(const Movable& movable, BigBoxes bigBoxes) {
    const TileMetrics& tile = world.tile;
    const SimpleBounds bounds = movable.bounds;
    if (movable.stepX != 0 || movable.stepY != 0 || !bounds.pos.IsClear()) return true;
    // The step size is compared with the tile's width alone, even where tiles are not square.
    if (movable.stepSize != static_cast<float>(tile.iconWidth)) return true;
    if (bounds == tile.TileBounds()) return false;
    // With tiles of 32 by 32, bounds of 64 by 32 leave the choice to `bigBoxes`, while 40 by 32
    // always makes a pixel mover.
    const bool isWholeTiles = bounds.size.w % tile.iconWidth == 0 && bounds.size.h % tile.tileHeight == 0;
    return bigBoxes == BigBoxes::kArePixelMovers || !isWholeTiles;
}

std::vector<Value> CollectAtomLocs(Value atom) {
    if (atom.Is(ValueTag::kTurf)) return {atom};
    const Movable* movable = GetMovable(atom);
    if (!movable || movable->loc.IsNull()) return {};
    const PixelBox box = Snapped(GetMovableBox(*movable));
    if (!movable->IsOnTurf() || FitsInTile(box)) return {movable->loc};

    std::vector<Value> turfs;
    // The movable's own turf is listed only if the box reaches it: with tiles of 32, a box of
    // width 32 at step 32 gives just the next tile.
    ForEachTurfUnder(movable->loc, box, [&](Value turf) { turfs.push_back(turf); });
    return turfs;
}

std::vector<Value> CollectCoveredTurfs(Value turf, PixelBox box) {
    std::vector<Value> turfs;
    ForEachCoveredTurf(turf, box, [&](Value covered) { turfs.push_back(covered); });
    return turfs;
}

void AddToCoveredTurfs(const Movable& movable) {
    ForEachCoveredTurf(movable.loc, GetMovableBox(movable), [&](Value turf) {
        std::vector<Value>& overlaps = GetTurfContentsRecord(turf.datum)->overlaps;
        // Adding the same movable twice leaves a single entry, which is what `AtomsInPixelRect`
        // and the removal read.
        if (std::ranges::find(overlaps, movable.self) == overlaps.end()) overlaps.push_back(movable.self);
    });
}

void RemoveFromCoveredTurfs(const Movable& movable) {
    // The location, steps and bounds must still be those it was added with; otherwise other turfs
    // are visited, and the old ones keep the entry.
    ForEachCoveredTurf(movable.loc, GetMovableBox(movable), [&](Value turf) {
        if (TurfExtra* extra = GetTurfExtra(turf.datum)) std::erase(extra->overlaps, movable.self);
        FreeTurfExtraIfEmpty(turf.datum);
    });
}

bool MovableCoversTurf(Value turf, const Movable& movable) {
    const std::optional<TurfPoint> here = TurfValueToXYZ(turf);
    const std::optional<TurfPoint> there = TurfValueToXYZ(GetValueTurf(movable.self));
    if (!here || !there || here->z != there->z) return false;

    // True only when the whole tile is covered. From one tile to the left, a box at 0 of width 64
    // runs from -32 to 32 and covers a tile of 32; one of width 48 ends at 16 and does not.
    const auto covers = [](float start, int size, int tilesAway, int tileSize) {
        start += static_cast<float>(tilesAway * tileSize);
        return start <= 0 && start + static_cast<float>(size) >= static_cast<float>(tileSize);
    };
    const PixelBox box = GetMovableBox(movable);
    return covers(box.x, box.width, there->x - here->x, world.tile.iconWidth) &&
           covers(box.y, box.height, there->y - here->y, world.tile.tileHeight);
}

void SnapMovableToTiles(Movable& movable) {
    if (!movable.flags.Has(MovableFlag::kOffTileGrid)) return;
    const auto snap = []<typename Field>(Field& field, int tileSize, int fallback) {
        // Multiples of the tile stay: with tiles of 32, a step of 64 is kept while 40 falls back
        // to 0, and a width of 40 becomes 32. A size of 0 is a multiple too.
        if (std::fmod(static_cast<float>(field), static_cast<float>(tileSize)) != 0)
            field = static_cast<Field>(fallback);
    };
    const int width = world.tile.iconWidth;
    const int height = world.tile.tileHeight;

    // Must come before the first change, while the box still matches the lists; the adding below
    // uses the snapped values.
    RemoveFromCoveredTurfs(movable);
    snap(movable.stepSize, width, width);
    snap(movable.stepX, width, 0);
    snap(movable.stepY, height, 0);
    snap(movable.bounds.pos.x, width, 0);
    snap(movable.bounds.pos.y, height, 0);
    snap(movable.bounds.size.w, width, width);
    snap(movable.bounds.size.h, height, height);
    AddToCoveredTurfs(movable);
    movable.flags.Clear(MovableFlag::kOffTileGrid);
}

void NormaliseMovableStep(Value value) {
    const Movable* movable = GetMovable(value);
    if (!movable || !movable->IsOnTurf()) return;
    Value turf = movable->loc;
    float x = movable->stepX;
    float y = movable->stepY;
    // Works on copies, so a movable whose position stays within its turf is left untouched.
    MapPositionToCell(turf, x, y);
    if (turf == movable->loc) return;
    SetMovableStepXY(value, x, y);
    MoveMovableTo(value, turf);
}

std::vector<Value> AtomsInPixelRect(MapPixelRect rect) {
    rect = Normalised(rect);
    std::vector<Value> atoms;
    // Nothing further down checks `z` before turfs are looked up.
    if (rect.z < 0 || rect.z >= world.map.extent.MaxZ()) return atoms;

    const auto addIfTouched = [&](Value movable) {
        const std::optional<MapPixelRect> box = GetAtomAbsPixelPos(movable);
        if (box && Overlap(rect, Normalised(*box))) atoms.push_back(movable);
    };
    // The last tile touched, counted inclusively: with tiles of 32, an end of 64 gives 1 and 65
    // gives 2. An end of 0 needs its own case, because -1 / 32 is 0 and would take in the first
    // tile.
    const auto lastTile = [](int end, int tileSize) { return end > 0 ? (end - 1) / tileSize : -1; };
    const TileRange tiles{rect.x / world.tile.iconWidth, rect.y / world.tile.tileHeight,
                          lastTile(rect.x + rect.width, world.tile.iconWidth),
                          lastTile(rect.y + rect.height, world.tile.tileHeight), rect.z};
    ForEachTurfIn(tiles, [&](Value turf) {
        atoms.push_back(turf);
        const TurfExtra* extra = GetTurfExtra(turf.datum);
        if (!extra) return;
        // Contents are tested one by one, since steps and bounds can put a box outside the tile
        // that holds it. Movables that reach in from other turfs come from `overlaps`.
        ForEachInContents(extra->contents, [&](const Movable& movable) { addIfTouched(movable.self); });
        std::ranges::for_each(extra->overlaps, addIfTouched);
    });
    // A large movable may turn up under several turfs. `std::unique` drops only neighbours, so the
    // sort must come first; the result is therefore in value order, not map order.
    SortValues(atoms);
    atoms.erase(std::unique(atoms.begin(), atoms.end()), atoms.end());
    return atoms;
}

}  // namespace orvak::server
