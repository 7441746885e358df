// The extra tiles of the main map: tiles outside the pane, or unseen in it, whose large objects reach into what the
// player sees.

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "client/display/list/keep_apart.h"
#include "client/display/list/map_display.h"
#include "client/display/list/tile_math.h"
#include "client/world/cid_queries.h"
#include "utils/numbers/conversions.h"

namespace orvak::client {

// Goes through the cells kept outside the window, expands each one's objects onto the end of the
// shared `arena`, and records a tile in `pane.extra` for those with icons left after
// `KeepRunsThatReachTheView`. The pane's own tiles must have their visibility settled first,
// because both the skipping of cells and the reach test read it.
void MapDisplay::FillExtraTiles(MapPane& pane, ExpansionScope& scope) {
    SideCells& side = world.Side();
    const uint32_t sight = world.view.sightFlags;
    for (size_t i = 0; i < side.Count(); ++i) {
        const OffWindowCell& cell = side[i];
        // Only movables can reach beyond their own tile.
        if (cell.z != world.window.z || (cell.objs.empty() && cell.mobs.empty())) continue;
        const PixelPoint at = mapping.MapToView(cell.x, cell.y);
        // A tile that the pane already shows as seen is not listed a second time.
        if (const PaneTile* shown = pane.At(at.x, at.y); shown && shown->visible) continue;
        PaneTile tile;
        tile.x = at.x;
        tile.y = at.y;
        tile.pixelX = static_cast<uint16_t>(at.x * world.geometry.iconWidth);
        tile.pixelY = static_cast<uint16_t>(at.y * world.geometry.tileHeight);
        // An index and not a pointer, since the arena may move as it grows.
        tile.mapFirst = static_cast<uint32_t>(arena.size());
        cids.clear();
        // Lists everything whatever the sight flags say; `KeepRunsThatReachTheView` applies them
        // later.
        tiles.ListOffWindowCellCids(cell, cids, true, sight);
        // The list runs from mobs down to the area, so going backwards expands the area and turf
        // first and the mobs last.
        for (auto cid = cids.rbegin(); cid != cids.rend(); ++cid) ExpandAtomIcons(scope, *cid, arena, 0, sight);
        ExpandMissileIcons(scope, cell.x, cell.y, 0, arena);
        SplitKeepApart(std::span(arena).subspan(tile.mapFirst), false);
        KeepRunsThatReachTheView(pane, tile);
        // Read only after the runs are filtered, which shortens the arena. If none stayed, the
        // arena is back at `mapFirst` and no tile is added.
        tile.mapEnd = static_cast<uint32_t>(arena.size());
        if (tile.mapEnd == tile.mapFirst) continue;
        tile.visible = tile.covered = true;
        pane.extra.push_back(tile);
    }
}

// The box is relative to the tile's corner and covers the icon and its map text together. The
// offsets are added after the transform, so they are neither scaled nor turned.
PixelBounds MapDisplay::AtomIconBounds(const AtomIcon& icon) {
    PixelBounds box(0, 0, icon.icon_width, icon.icon_height);
    if (!icon.maptext.IsEmpty()) {
        box |= PixelBounds(icon.maptext_x, icon.maptext_y, icon.maptext_x + icon.maptext_width,
                           icon.maptext_y + icon.maptext_height);
    }
    if (icon.Has(kHasTransform)) {
        // The box of the turned corners about the box's centre, rounded outward.
        const Matrix2D& m = icon.transform;
        // A 32 by 32 icon scaled by 2 turns about 16, so its corners fall at -16 and 48; the small
        // margin and outward rounding below make that -17 and 49.
        const float cx = (box.x0 + box.x1) * 0.5f, cy = (box.y0 + box.y1) * 0.5f;
        float minX = std::numeric_limits<float>::max(), minY = minX, maxX = -minX, maxY = -minX;
        for (const auto& [px, py] : {std::pair{box.x0, box.y0}, {box.x1, box.y0}, {box.x0, box.y1}, {box.x1, box.y1}}) {
            const float x = static_cast<float>(px) - cx, y = static_cast<float>(py) - cy;
            const float tx = m.a * x + m.b * y + m.c + cx, ty = m.d * x + m.e * y + m.f + cy;
            minX = std::min(minX, tx);
            maxX = std::max(maxX, tx);
            minY = std::min(minY, ty);
            maxY = std::max(maxY, ty);
        }
        box = PixelBounds(
            FloatToInt16Clamped(std::floor(minX - 0.0001f)), FloatToInt16Clamped(std::floor(minY - 0.0001f)),
            FloatToInt16Clamped(std::ceil(maxX + 0.0001f)), FloatToInt16Clamped(std::ceil(maxY + 0.0001f)));
    }
    return box + icon.offsets.XY();
}

// Packs the kept runs towards the front of the arena and cuts off the rest. The tile's icons must
// be the last in the arena, because everything from `mapFirst` to its end is taken as theirs.
void MapDisplay::KeepRunsThatReachTheView(const MapPane& pane, const PaneTile& tile) {
    const uint32_t sight = world.view.sightFlags;
    const TileGeometry& geometry = world.geometry;
    const bool flat = (geometry.format & ~TileGeometry::kNotNativeSize) != TileGeometry::kTopDown;
    const bool turned = world.view.facing == kFacingEast || world.view.facing == kFacingWest;
    int tileW = geometry.iconWidth, tileH = flat ? geometry.iconWidth : geometry.iconHeight;
    // A view turned a quarter has the tile's sides exchanged on a top-down map; on the other
    // formats both sides are the icon width already.
    if (turned && !flat) std::swap(tileW, tileH);
    const auto reachesView = [&](const AtomIcon& icon) {
        if (icon.icon == kNoIcon && icon.maptext.IsEmpty() && !(icon.appearance_flags & kKeepTogether)) return false;
        // A tile-bound icon never counts as reaching into other tiles, only as seen on its own.
        if (icon.appearance_flags & kTileBound) {
            const PaneTile* own = const_cast<MapPane&>(pane).At(tile.x, tile.y);
            return own && own->visible;
        }
        const PixelBounds box = AtomIconBounds(icon);
        const int x0 = std::max(tile.x + FloorDivide(box.x0, tileW), 0);
        const int y0 = std::max(tile.y + FloorDivide(box.y0, tileH), 0);
        // The far edge is exclusive, hence the -1: from tile -2 with tiles 32 wide, a box ending
        // at 64 reaches column -1 and misses the pane, while one ending at 65 reaches column 0. A
        // box wholly outside leaves the range empty.
        const int x1 = std::min(tile.x + FloorDivide(box.x1 - 1, tileW), pane.width - 1);
        const int y1 = std::min(tile.y + FloorDivide(box.y1 - 1, tileH), pane.height - 1);
        for (int x = x0; x <= x1; ++x) {
            for (int y = y0; y <= y1; ++y) {
                if (pane.tiles[static_cast<size_t>(y * pane.width + x)].visible) return true;
            }
        }
        return false;
    };
    // A kind that the sight flags reveal is kept without any test of reach.
    const auto kindShown = [sight](Cid cid) {
        switch (cid.kind) {
            case CidKind::kMob: return (sight & kSeeMobs) != 0;
            case CidKind::kObj: return (sight & kSeeObjs) != 0;
            case CidKind::kTurf:
            case CidKind::kArea: return (sight & kSeeTurfs) != 0;
            default: return false;
        }
    };
    // The icons of one object make a run, and so does a group that is drawn as one.
    size_t kept = tile.mapFirst;
    for (size_t start = tile.mapFirst; start < arena.size();) {
        size_t end = start + 1;
        int depth = arena[start].group_open - arena[start].group_close;
        // An open group takes in icons of other objects until its closes balance its opens, so a
        // group is never cut in two.
        while (end < arena.size() && (depth > 0 || arena[end].instance == arena[start].instance)) {
            depth += arena[end].group_open - arena[end].group_close;
            ++end;
        }
        // The run's first icon decides its kind, and a single icon that reaches the view keeps the
        // whole run.
        bool keep = kindShown(arena[start].cid);
        for (size_t i = start; i < end && !keep; ++i) keep = reachesView(arena[i]);
        if (keep) {
            // `kept` never passes `i`, so no icon is overwritten before it has been read.
            for (size_t i = start; i < end; ++i, ++kept) {
                if (kept != i) arena[kept] = std::move(arena[i]);
            }
        }
        start = end;
    }
    arena.resize(kept);
}

}  // namespace orvak::client
