// The panes of the map's controls, tile by tile: the screen objects of each tile, what the player sees on it, and
// the darkness of those that the player does not see.

#include <algorithm>
#include <tuple>
#include <utility>

#include "client/display/list/map_display.h"
#include "client/display/list/tile_math.h"

namespace orvak::client {

// The panes.

void MapDisplay::MapPane::Reset(int newWidth, int newHeight, const TileGeometry& geometry) {
    // A negative size becomes 0; cast to size_t as it is, it would ask for a huge array.
    width = std::max(newWidth, 0);
    height = std::max(newHeight, 0);
    tiles.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Tiles lie row by row: with a width of 5, the tile at x 3 and y 2 is number 13.
            PaneTile& tile = tiles[static_cast<size_t>(y * width + x)];
            // resize keeps the tiles that were there, so each is blanked, or marks such as covered
            // and the arena ranges of the last fill would live on.
            tile = PaneTile();
            tile.x = static_cast<int16_t>(x);
            tile.y = static_cast<int16_t>(y);
            tile.pixelX = static_cast<uint16_t>(x * geometry.iconWidth);
            tile.pixelY = static_cast<uint16_t>(y * geometry.tileHeight);
        }
    }
    extra.clear();
}

// Fills either the pane of one named control, which holds only screen objects or text, or, when
// control is null, the main pane with the map in it. Only the main pane sets up the frame that the
// view tests below rely on.
void MapDisplay::FillPanes(MapPane& pane, const MapControl* control, const MapIconContext& context,
                           ExpansionScope& scope, bool textMode) {
    // Tiles refer to their icons by index ranges into the arena, so clearing it ends the use of
    // the ranges from the fill before.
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
    // The pane takes the larger of the screen grid and the view, plus the margins: a grid of 17, a
    // view of 15 and margins of 1 and 1 give 19 columns.
    frame.uw = std::max(grid.usedWidth, static_cast<int>(view.viewWidth)) + frame.ml + frame.mr;
    frame.uh = std::max(grid.usedHeight, static_cast<int>(view.viewHeight)) + frame.mb + frame.mt;
    {
        // The view's phase counts the blanking of the pane with the sight.
        const PhaseTimer phase(*this, ClientProfileCategory::kFillView);
        pane.Reset(frame.uw, frame.uh, world.geometry);
        ComputeClientView();
    }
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
            // Screen grid coordinates start after the margins, so with a left margin of 2 the
            // pane's column 0 asks for grid column -2.
            FillScreenTile(tile, {}, tile.x - frame.ml, tile.y - frame.mb, scope, screenCovers, pane);
        }
    }
    // Must follow the whole screen pass: a large screen object can mark tiles far from its own as
    // covered, and IsDarkTile reads those marks. The two loops cannot be merged.
    const PhaseTimer phase(*this, ClientProfileCategory::kMapTiles);
    for (PaneTile& tile : pane.tiles) FillMapTile(tile, context, scope);
    FillExtraTiles(pane, scope);
}

void MapDisplay::FillScreenTile(PaneTile& tile, std::string_view control, int gridX, int gridY, ExpansionScope& scope,
                                bool markCovered, MapPane& pane) {
    // These lists are members reused from tile to tile. The two offset lists run parallel to cids,
    // so entry i of each belongs to the same object.
    cids.clear();
    cellXs.clear();
    cellYs.clear();
    screens.GetScreenObjectsAt(control, gridX, gridY, cids, &cellXs, &cellYs);
    tile.screenFirst = static_cast<uint32_t>(arena.size());
    for (size_t i = 0; i < cids.size(); ++i) {
        // Marks where this object's icons start, as the expansion may append several. It is an
        // index because the arena can move when it grows.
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
            // The edge flags are cleared first, so that they reflect only this object's screen
            // position, which sets them again below.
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
        // Comes after the loop above because the covered box is worked out from the shifted
        // offsets.
        if (markCovered) MarkCoveredTiles(first, pane, tile);
    }
    tile.screenEnd = static_cast<uint32_t>(arena.size());
}

// Marks the pane tiles under each icon from `first` on that is wider or higher than a tile.
// Smaller ones are skipped even where an offset puts them across a tile's edge.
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
        // Offsets can make the box start left of or below the view. Floor division puts -5 with
        // tiles of 32 in column -1, where plain division would give 0.
        const int u0 = FloorDivide(near.x, tw), v0 = FloorDivide(near.y, th);
        // The far corner is one past the last pixel, hence the -1: an icon 64 wide at 0 covers
        // columns 0 and 1 with tiles of 32, not column 2.
        const int u1 = FloorDivide(far.x - 1, tw), v1 = FloorDivide(far.y - 1, th);
        for (int u = u0; u <= u1; ++u) {
            for (int v = v0; v <= v1; ++v) {
                int tu = u, tv = v;
                // South turns both axes round: in a view 15 wide, column 0 becomes 14. East and
                // west swap the axes and turn one of them.
                switch (world.view.facing) {
                    case kFacingSouth: std::tie(tu, tv) = std::pair(vw - 1 - u, vh - 1 - v); break;
                    case kFacingEast: std::tie(tu, tv) = std::pair(v, vh - 1 - u); break;
                    case kFacingWest: std::tie(tu, tv) = std::pair(vw - 1 - v, u); break;
                    default: break;
                }
                // A box may reach past the pane, where there is no tile to mark.
                if (PaneTile* covered = pane.At(tu + cx, tv + cy)) covered->covered = true;
            }
        }
    }
}

bool MapDisplay::IsDarkTile(const PaneTile& tile) const {
    const uint32_t sight = world.view.sightFlags;
    // Pixel sight with none of the sights for mobs, objects or turfs darkens unseen tiles even
    // without kSeeBlackness.
    const bool onlyPixels = (sight & kSeePixels) && !(sight & (kSeeMobs | kSeeObjs | kSeeTurfs));
    if (!(sight & kSeeBlackness) && !onlyPixels) return false;
    if (tile.covered) return false;
    // The pane's outer ring is never darkened: it only holds what reaches into the view.
    return tile.x >= 1 && tile.x < frame.uw - 1 && tile.y >= 1 && tile.y < frame.uh - 1;
}

// The view test comes first, so sight is not asked about pane tiles beyond the view and its
// margins. Infrared counts as seeing.
bool MapDisplay::IsTileSeen(const PaneTile& tile) const {
    if (!InView(tile.x, tile.y)) return false;
    const PixelPoint map = mapping.ViewToMap(tile.x, tile.y);
    const Visibilities seen = sightView.At(static_cast<uint16_t>(map.x), static_cast<uint16_t>(map.y));
    return seen.Has(Visibility::kSeen) || seen.Has(Visibility::kInfrared);
}

bool MapDisplay::InView(int16_t x, int16_t y) const {
    // Only the view and its margins show the map.
    const ViewState& view = world.view;
    const int spanX = view.viewWidth + frame.ml + frame.mr, spanY = view.viewHeight + frame.mb + frame.mt;
    return x >= frame.ox && x < frame.ox + spanX && y >= frame.oy && y < frame.oy + spanY;
}

bool MapDisplay::SeesTile(int16_t x, int16_t y) const {
    // Reads what FillMapTile stored, so the answer holds only once the main pane has been filled.
    // A place outside the pane counts as not seen.
    const PaneTile* shown = mainPane.At(x, y);
    return shown && shown->visible;
}

const MapCell* MapDisplay::CellOfTile(const PaneTile& tile, PixelPoint& map) const {
    // Set before the view test, so the caller gets the map position even when the result is null.
    map = mapping.ViewToMap(tile.x, tile.y);
    if (!InView(tile.x, tile.y)) return nullptr;
    return world.GetMapCell(static_cast<uint16_t>(map.x), static_cast<uint16_t>(map.y), world.window.z);
}

void MapDisplay::FillMapTile(PaneTile& tile, const MapIconContext& context, ExpansionScope& scope) {
    tile.mapFirst = tile.mapEnd = static_cast<uint32_t>(arena.size());
    const uint32_t sight = world.view.sightFlags;
    const PixelPoint map = mapping.ViewToMap(tile.x, tile.y);
    tile.visible = IsTileSeen(tile);
    const bool dark = !tile.visible && IsDarkTile(tile);
    // This copy decides what is listed and may differ from tile.visible: a dark tile under pixel
    // sight is expanded as if seen, but stays recorded as unseen.
    bool visible = tile.visible;
    if (dark && (sight & kSeePixels)) visible = true;
    // Outside the top-down format a dark tile gets its darkness and nothing else.
    if (!(dark && context.format != MapFormat::kTopDown)) {
        cids.clear();
        tiles.ListCidsAtLocation(tile.x, tile.y, cids, visible ? 1 : 0, sight);
        // An effect draws on a tile that the player sees, as other objects do; elsewhere the sight flags decide.
        const uint32_t effectFlags = visible ? uint32_t{kExpandHidden} : 0;
        // Goes through the list backwards, so the last object listed puts its icons into the arena
        // first.
        for (auto cid = cids.rbegin(); cid != cids.rend(); ++cid) {
            ExpandAtomIcons(scope, *cid, arena, cid->kind == CidKind::kEffect ? effectFlags : 0, sight);
        }
        if (visible || (sight & (kSeePixels | kSeeObjs))) {
            ExpandMissileIcons(scope, static_cast<uint16_t>(map.x), static_cast<uint16_t>(map.y), 0, arena);
        }
    }
    // Added after the objects and missiles, so the darkness is the last icon in the tile's range.
    if (dark) AddDarkness();
    tile.mapEnd = static_cast<uint32_t>(arena.size());
}

// The entry has no icon and no client id, so it stands for no object in the world.
void MapDisplay::AddDarkness() {
    AtomIcon& darkness = arena.emplace_back();
    darkness.icon = kNoIcon;
    darkness.cid.index = kNoClientId;
    darkness.flags = kUnlit;
    darkness.color = kNoColor;
}

}  // namespace orvak::client
