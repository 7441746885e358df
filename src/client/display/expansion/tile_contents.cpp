/*
 * Lists the cids of what lies on a tile, given as view coordinates or as a packed map position.
 * Positions inside the window are turned into view coordinates and share one path to the map cell;
 * others are looked up among the cells kept outside the window. Visibility and the sight flags
 * decide which groups are listed, in the order mobs, objs, turf and area, with effects last for
 * window cells. Contents without a client record are left out, and flags in `invalidReports` keep
 * the fault reports from repeating.
 */
#include "client/display/expansion/tile_contents.h"

#include <algorithm>
#include <array>
#include <utility>

#include "utils/diagnostics/debug_io.h"

namespace orvak::client {

namespace {

/// The fault of a map cell that names an object without a record: its id, its place in the cell's list, and the
/// tile; of the window or, with `offWindow`, of a cell kept outside it.
void ReportInvalidContent(Cid cid, size_t position, std::array<uint16_t, 3> tile, bool offWindow) {
    const uint32_t id = cid.index;
    // Narrowed to match the `%hu` in the messages, so place 65536 would print as 0.
    const auto at = static_cast<uint16_t>(position);
    const auto [x, y, z] = tile;
    switch (cid.kind) {
        case CidKind::kMob:
            if (offWindow) {
                InternalBugPrinter("Invalid mob %u (%hu) at server coords %hu,%hu,%hu\n", id, at, x, y, z);
            } else {
                InternalBugPrinter("Invalid mob %u (%hu) at %hu,%hu,%hu\n", id, at, x, y, z);
            }
            break;
        case CidKind::kObj:
            if (offWindow) {
                InternalBugPrinter("Invalid obj %u (%hu) at server coords %hu,%hu,%hu\n", id, at, x, y, z);
            } else {
                InternalBugPrinter("Invalid obj %u (%hu) at %hu,%hu,%hu\n", id, at, x, y, z);
            }
            break;
        default: InternalBugPrinter("Invalid effect %u (%hu) at %hu,%hu,%hu\n", id, at, x, y, z); break;
    }
}

Cid MovableCid(MovableKind kind, uint32_t index) {
    return kind == MovableKind::kMob ? MakeMobCid(index) : MakeObjCid(index);
}

}  // namespace

void TileContents::ListCidsAtLocation(int16_t x, int16_t y, std::vector<Cid>& list, uint8_t visible,
                                      uint32_t sightFlags) {
    // With `kWorkOutVisible` the pane decides, and without a pane the tile counts as unseen; other
    // values are taken as a plain yes or no.
    const bool seen = visible == kWorkOutVisible ? pane && pane->SeesTile(x, y) : visible != 0;
    const bool fromMap = (sightFlags & kFromMapLocation) != 0;
    // A request by view coordinates needs a pane with the tile in view. One by map position skips
    // this test, so it also works without a pane.
    if (!fromMap && !(pane && pane->InView(x, y))) return;
    const PixelPoint map = mapping.ViewToMap(x, y);
    const MapCell* cell = world.GetMapCell(static_cast<uint16_t>(map.x), static_cast<uint16_t>(map.y), world.window.z);
    if (cell) ListCellCids(*cell, map, seen, sightFlags, fromMap, list);
}

void TileContents::ListCidsAtMapLocation(uint32_t position, uint16_t level, std::vector<Cid>& list, uint8_t visible,
                                         uint32_t sightFlags) {
    // x is in the low 16 bits and y in the high 16: position 0x00140007 is x 7, y 20.
    const auto x = static_cast<uint16_t>(position), y = static_cast<uint16_t>(position >> 16);
    if (world.window.Contains(x, y, level)) {
        const PixelPoint view = mapping.MapToView(x, y);
        // The added flag lifts the in-view test and makes the turf come back as a map index rather
        // than as coordinates.
        ListCidsAtLocation(view.x, view.y, list, visible, sightFlags | kFromMapLocation);
        return;
    }
    if (const OffWindowCell* cell = world.Side().Find(x, y, level)) {
        // No pane is asked for these cells: a nonzero `visible` counts as seen.
        ListOffWindowCellCids(*cell, list, visible != 0, sightFlags);
    }
}

// `visible` opens every group; otherwise each group needs a sight flag of its own. `map` must be
// the cell's own position, since the turf's cid and the fault report are built from it.
void TileContents::ListCellCids(const MapCell& cell, PixelPoint map, bool visible, uint32_t sightFlags, bool byMapIndex,
                                std::vector<Cid>& list) {
    const auto mapX = static_cast<uint16_t>(map.x), mapY = static_cast<uint16_t>(map.y);
    // Each id is listed only when the client has its record; the first that is missing is told of, once.
    const auto add = [&](Cid cid, bool known, size_t position) {
        if (known) {
            list.push_back(cid);
        } else if (!std::exchange(invalidReports.inWindow, true)) {
            ReportInvalidContent(cid, position, {mapX, mapY, world.window.z}, false);
        }
    };
    const auto addMovables = [&](MovableKind kind, const std::vector<uint32_t>& ids) {
        for (size_t i = 0; i < ids.size(); ++i) add(MovableCid(kind, ids[i]), world.GetMovable(kind, ids[i]), i);
    };
    if (visible || (sightFlags & kSeeMobs)) {
        addMovables(MovableKind::kMob, cell.mobs);
    } else if (sightFlags & kSeeSelf) {
        // With `kSeeSelf` alone, the player's mob is listed if it stands in this cell, and the
        // other mobs stay hidden.
        if (std::ranges::find(cell.mobs, world.playerMob) != cell.mobs.end()) {
            addMovables(MovableKind::kMob, {world.playerMob});
        }
    }
    if (visible || (sightFlags & kSeeObjs)) addMovables(MovableKind::kObj, cell.objs);
    if (visible || (sightFlags & kSeeTurfs)) {
        if (cell.turf != kNoClientId) {
            // Counts whole levels, then rows, then columns: on a map 100 wide and 50 high, x 7, y
            // 20, z 2 gives (20 + 50 * 2) * 100 + 7 = 12007.
            const uint32_t index = (mapY + uint32_t{world.mapHeight} * world.window.z) * world.mapWidth + mapX;
            list.push_back(byMapIndex ? MakeTurfIndexCid(index) : MakeTurfCid(mapX, mapY));
        }
        // Areas have no sight flag of their own here and come with the turfs.
        if (cell.area != kNoClientId) list.push_back({CidKind::kArea, cell.area});
    }
    // Either flag is enough for effects, so `kSeeObjs` reveals them along with the objs.
    if (visible || (sightFlags & (kSeePixels | kSeeObjs))) {
        for (size_t i = 0; i < cell.effects.size(); ++i) {
            add({CidKind::kEffect, cell.effects[i]}, world.effects.Get(cell.effects[i]) != nullptr, i);
        }
    }
}

// Follows the same sight rules as a window cell, but lists no effects and gives turfs by
// coordinates. Mobs and objs have separate report flags, passed in by reference, so a missing mob
// does not silence the first missing obj.
void TileContents::ListOffWindowCellCids(const OffWindowCell& cell, std::vector<Cid>& list, bool all,
                                         uint32_t sightFlags) {
    const auto addMovables = [&](MovableKind kind, const std::vector<uint32_t>& ids, bool& reported) {
        for (size_t i = 0; i < ids.size(); ++i) {
            const Cid cid = MovableCid(kind, ids[i]);
            if (world.GetMovable(kind, ids[i])) {
                list.push_back(cid);
            } else if (!std::exchange(reported, true)) {
                ReportInvalidContent(cid, i, {cell.x, cell.y, cell.z}, true);
            }
        }
    };
    if (all || (sightFlags & kSeeMobs)) {
        addMovables(MovableKind::kMob, cell.mobs, invalidReports.offWindowMob);
    } else if ((sightFlags & kSeeSelf) && std::ranges::find(cell.mobs, world.playerMob) != cell.mobs.end()) {
        // The one-entry list still goes through the record check, so a player mob without a record
        // is reported, at place 0, rather than listed.
        addMovables(MovableKind::kMob, {world.playerMob}, invalidReports.offWindowMob);
    }
    if (all || (sightFlags & kSeeObjs)) addMovables(MovableKind::kObj, cell.objs, invalidReports.offWindowObj);
    if (all || (sightFlags & kSeeTurfs)) {
        if (cell.turf != kNoClientId) list.push_back(MakeTurfCid(cell.x, cell.y));
        if (cell.area != kNoClientId) list.push_back({CidKind::kArea, cell.area});
    }
}

}  // namespace orvak::client
