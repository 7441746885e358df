// The panes of the map's controls, tile by tile: the screen objects of each tile, what the player sees on it, and
// the darkness of those that the player does not see.

#include <algorithm>
#include <array>
#include <tuple>
#include <utility>

#include "client/display/list/map_display.h"
#include "client/display/list/tile_math.h"
#include "client/world/cid_queries.h"
#include "utils/diagnostics/debug_io.h"

namespace orvak::client {

/// The fault of a map cell that names an object without a record: its id, its place in the cell's list, and the tile.
void MapDisplay::ReportInvalidContent(Cid cid, size_t position, std::array<uint16_t, 3> tile, bool offWindow) {
    const uint32_t id = cid.index;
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

// The panes.

void MapDisplay::MapPane::Reset(int newWidth, int newHeight, const TileGeometry& geometry) {
    width = std::max(newWidth, 0);
    height = std::max(newHeight, 0);
    tiles.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            PaneTile& tile = tiles[static_cast<size_t>(y * width + x)];
            tile = PaneTile();
            tile.x = static_cast<int16_t>(x);
            tile.y = static_cast<int16_t>(y);
            tile.pixelX = static_cast<uint16_t>(x * geometry.iconWidth);
            tile.pixelY = static_cast<uint16_t>(y * geometry.tileHeight);
        }
    }
    extra.clear();
}

void MapDisplay::FillPanes(MapPane& pane, const MapControl* control, const MapIconContext& context,
                           ExpansionScope& scope, bool textMode) {
    arena.clear();
    if (control) {
        pane.Reset(control->right, control->top, world.geometry);
        for (PaneTile& tile : pane.tiles) {
            if (textMode) {
                FillTextModeTile(tile, control->id);
            } else {
                FillScreenTile(tile, control->id, tile.x, tile.y, scope, false, pane);
            }
        }
        return;
    }
    const ViewState& view = world.view;
    const ScreenGrid& grid = screens.MainGrid();
    frame = {.ml = view.margins[0], .mb = view.margins[1], .mr = view.margins[2], .mt = view.margins[3]};
    frame.ox = grid.originX;
    frame.oy = grid.originY;
    frame.uw = std::max(grid.usedWidth, static_cast<int>(view.viewWidth)) + frame.ml + frame.mr;
    frame.uh = std::max(grid.usedHeight, static_cast<int>(view.viewHeight)) + frame.mb + frame.mt;
    pane.Reset(frame.uw, frame.uh, world.geometry);
    ComputeSight();
    if (textMode) {
        // The margins hold no characters.
        for (PaneTile& tile : pane.tiles) {
            if (tile.x >= frame.ml && tile.y >= frame.mb) FillTextModeTile(tile, {});
        }
        return;
    }
    // Large screen objects hid the map under them in worlds before they drew over it in a subplane of their own.
    const bool screenCovers = context.format == MapFormat::kTopDown && world.server.worldVersion < kScreenSubplaneSince;
    {
        const PhaseTimer phase(*this, ClientProfileCategory::kScreenTiles);
        for (PaneTile& tile : pane.tiles) {
            FillScreenTile(tile, {}, tile.x - frame.ml, tile.y - frame.mb, scope, screenCovers, pane);
        }
    }
    const PhaseTimer phase(*this, ClientProfileCategory::kMapTiles);
    for (PaneTile& tile : pane.tiles) FillMapTile(tile, context, scope);
    FillExtraTiles(pane, scope);
}

void MapDisplay::FillScreenTile(PaneTile& tile, std::string_view control, int gridX, int gridY, ExpansionScope& scope,
                                bool markCovered, MapPane& pane) {
    cids.clear();
    cellXs.clear();
    cellYs.clear();
    screens.GetScreenObjectsAt(control, gridX, gridY, cids, &cellXs, &cellYs);
    tile.screenFirst = static_cast<uint32_t>(arena.size());
    for (size_t i = 0; i < cids.size(); ++i) {
        const auto first = static_cast<uint32_t>(arena.size());
        const uint32_t base = ExpandAtomIcons(scope, cids[i], arena, kExpandScreen, world.view.sightFlags);
        const ScreenPos* pos = screens.PositionOf(world, cids[i]);
        // The size of the object's own icon is the size that edge anchoring measures.
        uint16_t screenWidth = world.geometry.iconWidth, screenHeight = world.geometry.iconHeight;
        const auto own = std::find_if(arena.begin() + first, arena.end(),
                                      [base](const AtomIcon& icon) { return icon.icon == base; });
        if (base != kNoIcon && own != arena.end()) {
            screenWidth = own->icon_width;
            screenHeight = own->icon_height;
        }
        for (uint32_t k = first; k < arena.size(); ++k) {
            AtomIcon& icon = arena[k];
            icon.flags &= ~uint32_t{kEdgeHorizontal | kEdgeVertical};
            icon.flags |= kScreenObject;
            icon.screen_width = screenWidth;
            icon.screen_height = screenHeight;
            icon.offsets.x = static_cast<int16_t>(icon.offsets.x + static_cast<int16_t>(cellXs[i]));
            icon.offsets.y = static_cast<int16_t>(icon.offsets.y + static_cast<int16_t>(cellYs[i]));
            if (pos && (pos->flags & kFractionBits)) {
                icon.percent_x = pos->fx1;
                icon.percent_y = pos->fy1;
                if (pos->flags & kHorizontalFractions) icon.flags |= kEdgeHorizontal;
                if (pos->flags & kVerticalFractions) icon.flags |= kEdgeVertical;
            }
        }
        if (markCovered) MarkCoveredTiles(first, pane, tile);
    }
    tile.screenEnd = static_cast<uint32_t>(arena.size());
}

void MapDisplay::MarkCoveredTiles(uint32_t first, MapPane& pane, const PaneTile& tile) {
    const int tw = world.geometry.iconWidth, th = world.geometry.iconHeight;
    const int vw = world.view.viewWidth, vh = world.view.viewHeight;
    const int cx = frame.ox + frame.ml, cy = frame.oy + frame.mb;
    for (uint32_t k = first; k < arena.size(); ++k) {
        const AtomIcon& icon = arena[k];
        if (icon.icon_width <= tw && icon.icon_height <= th) continue;
        // The box in pixels from the view's lower left corner, turned as the view is.
        PixelPoint near((tile.x - cx) * tw + icon.offsets.x, (tile.y - cy) * th + icon.offsets.y);
        PixelPoint far(near.x + icon.icon_width, near.y + icon.icon_height);
        const int u0 = FloorDivide(near.x, tw), v0 = FloorDivide(near.y, th);
        const int u1 = FloorDivide(far.x - 1, tw), v1 = FloorDivide(far.y - 1, th);
        for (int u = u0; u <= u1; ++u) {
            for (int v = v0; v <= v1; ++v) {
                int tu = u, tv = v;
                switch (world.view.facing) {
                    case kFacingSouth: std::tie(tu, tv) = std::pair(vw - 1 - u, vh - 1 - v); break;
                    case kFacingEast: std::tie(tu, tv) = std::pair(v, vh - 1 - u); break;
                    case kFacingWest: std::tie(tu, tv) = std::pair(vw - 1 - v, u); break;
                    default: break;
                }
                if (PaneTile* covered = pane.At(tu + cx, tv + cy)) covered->covered = true;
            }
        }
    }
}

bool MapDisplay::IsDarkTile(const PaneTile& tile) const {
    const uint32_t sight = world.view.sightFlags;
    const bool onlyPixels = (sight & kSeePixels) && !(sight & (kSeeMobs | kSeeObjs | kSeeTurfs));
    if (!(sight & kSeeBlackness) && !onlyPixels) return false;
    if (tile.covered) return false;
    // The pane's outer ring is never darkened: it only holds what reaches into the view.
    return tile.x >= 1 && tile.x < frame.uw - 1 && tile.y >= 1 && tile.y < frame.uh - 1;
}

bool MapDisplay::IsTileSeen(const PaneTile& tile) const {
    if (!InView(tile)) return false;
    const PixelPoint map = mapping.ViewToMap(tile.x, tile.y);
    const Visibilities seen = sightView.At(static_cast<uint16_t>(map.x), static_cast<uint16_t>(map.y));
    return seen.Has(Visibility::kSeen) || seen.Has(Visibility::kInfrared);
}

bool MapDisplay::InView(const PaneTile& tile) const {
    // Only the view and its margins show the map.
    const ViewState& view = world.view;
    const int spanX = view.viewWidth + frame.ml + frame.mr, spanY = view.viewHeight + frame.mb + frame.mt;
    return tile.x >= frame.ox && tile.x < frame.ox + spanX && tile.y >= frame.oy && tile.y < frame.oy + spanY;
}

const MapCell* MapDisplay::CellOfTile(const PaneTile& tile, PixelPoint& map) const {
    map = mapping.ViewToMap(tile.x, tile.y);
    if (!InView(tile)) return nullptr;
    return world.GetMapCell(static_cast<uint16_t>(map.x), static_cast<uint16_t>(map.y), world.window.z);
}

void MapDisplay::FillMapTile(PaneTile& tile, const MapIconContext& context, ExpansionScope& scope) {
    tile.mapFirst = tile.mapEnd = static_cast<uint32_t>(arena.size());
    const uint32_t sight = world.view.sightFlags;
    PixelPoint map;
    const MapCell* cell = CellOfTile(tile, map);
    tile.visible = IsTileSeen(tile);
    const bool dark = !tile.visible && IsDarkTile(tile);
    bool visible = tile.visible;
    if (dark && (sight & kSeePixels)) visible = true;
    if (!(dark && context.format != MapFormat::kTopDown)) {
        if (cell) {
            cids.clear();
            ListCidsAt(*cell, map, visible, sight, false, cids);
            // An effect draws on a tile that the player sees, as other objects do; elsewhere the sight flags decide.
            const uint32_t effectFlags = visible ? uint32_t{kExpandHidden} : 0;
            for (auto cid = cids.rbegin(); cid != cids.rend(); ++cid) {
                ExpandAtomIcons(scope, *cid, arena, cid->kind == CidKind::kEffect ? effectFlags : 0, sight);
            }
        }
        if (visible || (sight & (kSeePixels | kSeeObjs))) {
            ExpandMissileIcons(scope, static_cast<uint16_t>(map.x), static_cast<uint16_t>(map.y), 0, arena);
        }
    }
    if (dark) AddDarkness();
    tile.mapEnd = static_cast<uint32_t>(arena.size());
}

void MapDisplay::ListCidsAtLocation(int16_t x, int16_t y, std::vector<Cid>& list, uint8_t visible,
                                    uint32_t sightFlags) {
    const PaneTile* shown = mainPane.At(x, y);
    const bool seen = visible == kWorkOutVisible ? shown && shown->visible : visible != 0;
    PaneTile tile;
    tile.x = x;
    tile.y = y;
    if (!(sightFlags & kFromMapLocation) && !InView(tile)) return;
    const PixelPoint map = mapping.ViewToMap(x, y);
    const MapCell* cell = world.GetMapCell(static_cast<uint16_t>(map.x), static_cast<uint16_t>(map.y), world.window.z);
    if (cell) ListCidsAt(*cell, map, seen, sightFlags, (sightFlags & kFromMapLocation) != 0, list);
}

void MapDisplay::ListCidsAt(const MapCell& cell, PixelPoint map, bool visible, uint32_t sight, bool byMapIndex,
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
        for (size_t i = 0; i < ids.size(); ++i) {
            const Cid cid = kind == MovableKind::kMob ? MakeMobCid(ids[i]) : MakeObjCid(ids[i]);
            add(cid, world.GetMovable(kind, ids[i]) != nullptr, i);
        }
    };
    if (visible || (sight & kSeeMobs)) {
        addMovables(MovableKind::kMob, cell.mobs);
    } else if (sight & kSeeSelf) {
        if (std::ranges::find(cell.mobs, world.playerMob) != cell.mobs.end()) {
            addMovables(MovableKind::kMob, {world.playerMob});
        }
    }
    if (visible || (sight & kSeeObjs)) addMovables(MovableKind::kObj, cell.objs);
    if (visible || (sight & kSeeTurfs)) {
        if (cell.turf != kNoClientId) {
            const uint32_t index = (mapY + uint32_t{world.mapHeight} * world.window.z) * world.mapWidth + mapX;
            list.push_back(byMapIndex ? MakeTurfIndexCid(index) : MakeTurfCid(mapX, mapY));
        }
        if (cell.area != kNoClientId) list.push_back({CidKind::kArea, cell.area});
    }
    if (visible || (sight & (kSeePixels | kSeeObjs))) {
        for (size_t i = 0; i < cell.effects.size(); ++i) {
            add({CidKind::kEffect, cell.effects[i]}, world.effects.Get(cell.effects[i]) != nullptr, i);
        }
    }
}

void MapDisplay::AddDarkness() {
    AtomIcon& darkness = arena.emplace_back();
    darkness.icon = kNoIcon;
    darkness.cid.index = kNoClientId;
    darkness.flags = kUnlit;
    darkness.color = kNoColor;
}

}  // namespace orvak::client
