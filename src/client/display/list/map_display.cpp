#include "client/display/list/map_display.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <tuple>
#include <utility>

#include "client/display/list/keep_apart.h"
#include "client/display/list/map_icons_json.h"
#include "client/world/cid_queries.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/numbers/conversions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::client {

namespace {

/// The ranges of layers that move an icon to a subplane of its own, with the world versions that know them.
constexpr float kEffectsLayer = 5000, kTopDownLayer = 10000, kBackgroundLayer = 20000;
constexpr uint32_t kBackgroundSince = 465, kTopDownSince = 455, kEffectsSince = 460;
/// From this version on, screen objects draw in a subplane above the map's; and large ones no longer hide it.
constexpr uint32_t kScreenSubplaneSince = 510;
/// The view directions.
constexpr uint8_t kFacingNorth = 1, kFacingSouth = 2, kFacingEast = 4, kFacingWest = 8;

void ApplyLayerRanges(MapIcon& entry, MapFormat format, uint32_t version) {
    if (entry.layer >= kBackgroundLayer && version >= kBackgroundSince) {
        entry.subplane = static_cast<int8_t>(entry.subplane - 64);
        entry.layer -= kBackgroundLayer;
    }
    if (entry.layer >= kTopDownLayer && format != MapFormat::kTopDown && version >= kTopDownSince) {
        entry.subplane = static_cast<int8_t>(entry.subplane + 32);
        entry.flags |= kTopDown;
        entry.layer -= kTopDownLayer;
    }
    if (entry.layer >= kEffectsLayer && version >= kEffectsSince) {
        entry.subplane = static_cast<int8_t>(entry.subplane + 16);
        entry.layer -= kEffectsLayer;
    }
}

int CeilDivide(int a, int b) {
    if (b <= 0) return a;
    return a >= 0 ? (a + b - 1) / b : a / b;
}

int FloorDivide(int a, int b) {
    if (b <= 0) return a;
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

/// Moves an icon larger or smaller than a tile to its tile's anchor corner.
void AnchorIcon(MapIcon& entry, const MapIconContext& context) {
    const int tw = context.tile_width, th = context.tile_height;
    const int iw = entry.icon_width, ih = entry.icon_height;
    const uint8_t dir = context.dir;
    int x = entry.x, y = entry.y;
    switch (context.format) {
        case MapFormat::kTopDown:
            if (dir == kFacingNorth || dir == kFacingEast) y += th - ih;
            if (dir == kFacingSouth || dir == kFacingEast) x += tw - iw;
            break;
        case MapFormat::kSide:
            y += th - ih;
            if (dir == kFacingSouth || dir == kFacingEast) x += tw - iw;
            break;
        case MapFormat::kIsometric: {
            const bool wider = entry.width > tw;
            const int n = wider && context.icon_width > 0
                              ? static_cast<int>((entry.width + tw - 1u) / context.icon_width) - 1
                              : 0;
            const int lift = ((iw - tw) >> 2) - ih + th;
            switch (dir) {
                case kFacingSouth:
                    x += tw - iw;
                    y += lift;
                    if (wider) {
                        entry.tile_x = static_cast<int16_t>(entry.tile_x - n);
                        entry.tile_y = static_cast<int16_t>(entry.tile_y + n);
                    }
                    break;
                case kFacingEast:
                    x += (tw - iw) >> 1;
                    y += th - ih;
                    if (wider) entry.tile_x = static_cast<int16_t>(entry.tile_x - n);
                    break;
                case kFacingWest:
                    x += (tw - iw) >> 1;
                    y += ((iw - tw) >> 1) - ih + th;
                    if (wider) entry.tile_y = static_cast<int16_t>(entry.tile_y + n);
                    break;
                default: y += lift; break;
            }
            break;
        }
    }
    entry.x = static_cast<int16_t>(x);
    entry.y = static_cast<int16_t>(y);
}

/// The view direction turns a pane position of the view into one of the image, with rows counted from the top.
std::pair<int, int> TurnTile(int x, int y, const MapIconContext& context) {
    const int w = context.view_width, h = context.view_height;
    switch (context.dir) {
        case kFacingSouth: return {w - x - 1, h - y - 1};
        case kFacingEast: return {w - y - 1, x};
        case kFacingWest: return {y, h - x - 1};
        default: return {x, y};
    }
}

/// The fault of a map cell that names an object without a record: its id, its place in the cell's list, and the tile.
void ReportInvalidContent(Cid cid, size_t position, std::array<uint16_t, 3> tile, bool offWindow) {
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

}  // namespace

// The lists.

int8_t MapDisplay::BuildMapIcons(std::string_view mapId, MapIconList** out, bool textMode, bool rebuild) {
    if (!out) {
        main.built = false;
        for (MapIconList* list :
             {static_cast<MapIconList*>(&main.working), static_cast<MapIconList*>(&main.previous)}) {
            ZalkLocker lock(list->mutex);
            list->Free();
            list->Init();
        }
        return 1;
    }
    RefreshScreensIfStale();
    MapControl* control = nullptr;
    if (!mapId.empty()) {
        control = controls.Find(mapId);
        if (!control) {
            *out = nullptr;
            return 0;
        }
        if (!control->lists) control->lists = std::make_unique<MapListPair>();
    }
    MapListPair& pair = control ? *control->lists : main;
    *out = &pair.working;
    if (!rebuild) return 1;
    // Nothing that the list is made of has changed since it was built: a new build would give the same list.
    if (IsUnchanged(pair, textMode)) return 0;
    pair.builtAt = world.displayChanges;
    pair.built = true;
    pair.textMode = textMode;

    // The front end may be drawing the working list on its own thread: both locks are held while the lists change.
    ZalkLocker lockWorking(pair.working.mutex);
    ZalkLocker lockPrevious(pair.previous.mutex);
    BuildList(pair, control, textMode);
    const bool changed = pair.working.has_particles || Differs(pair.working, pair.previous, textMode);
    CarryMapTextLinks(pair.working, pair.previous);
    // Particles move every frame, whatever else stays.
    if (pair.working.has_particles) world.redraw = true;
    return changed ? 1 : 0;
}

void MapDisplay::BuildList(MapListPair& pair, const MapControl* control, bool textMode) {
    MapIconList& list = pair.working;
    list.Swap(pair.previous);
    list.count = list.total_count = 0;
    list.world_version = world.server.worldVersion;
    list.InitFlags();
    list.ClearMiscData();

    MapIconContext context;
    context.text_mode = textMode ? 1 : 0;
    if (control) {
        SetControlGeometry(context, *control);
    } else {
        SetViewGeometry(context, mapping);
    }
    list.context = context;
    ExpansionScope scope{
        .world = world, .mapping = mapping, .topDown = context.format == MapFormat::kTopDown, .viewDir = context.dir};
    MapPane* pane = &mainPane;
    if (control) {
        const auto found =
            std::ranges::find_if(panes, [control](const auto& p) { return EqualsNoCase(p->name, control->id); });
        if (found == panes.end()) {
            panes.push_back(std::make_unique<MapPane>());
            panes.back()->name = control->id;
            pane = panes.back().get();
        } else {
            pane = found->get();
        }
    }
    FillPanes(*pane, control, context, scope, textMode);
    Populate(pair, *pane, control == nullptr);
    RotateEntryBounds(list);
    SetBounds(list, scratch);
    PurgeOutOfView(list);
    SortMapIcons(list, scratch);
    if (!control) TintByClientLook(list);
    GroupPlanes(list, scratch);
    SetParents(list);
    if (list.has_targets) FillTargets(list);
}

void MapDisplay::TintByClientLook(MapIconList& list) const {
    const ClientAppearance* look = world.Appearances().GetOrFallback(world.verbOwner, world.verbOwner);
    if (!look || look->IsPlaceholder()) return;
    ApplyClientColor(list, look->color, look->colorMatrix.Get());
}

std::string MapDisplay::WorkingListJson(std::string_view mapId) {
    MapIconList* list = &main.working;
    if (!mapId.empty()) {
        const MapControl* control = controls.Find(mapId);
        if (!control || !control->lists) return {};
        list = &control->lists->working;
    }
    ZalkLocker lock(list->mutex);
    return MapIconListToJson(*list, [this](Cid cid) { return ClientGetCidName(world, cid); });
}

bool MapDisplay::IsUnchanged(const MapListPair& pair, bool textMode) const {
    return pair.built && pair.textMode == textMode && pair.builtAt == world.displayChanges && !world.redraw &&
           !world.displayChanged;
}

void MapDisplay::RefreshScreensIfStale() {
    if (screensPlaced && screensAt == world.displayChanges && !world.redraw && !world.displayChanged) return;
    RefreshScreens();
}

void MapDisplay::RefreshScreens() {
    screensPlaced = true;
    screensAt = world.displayChanges;
    const auto expand = [this](Cid cid, std::vector<AtomIcon>& icons) {
        ExpansionScope scope{.world = world, .mapping = mapping, .topDown = true};
        ExpandAtomIcons(scope, cid, icons, kExpandScreen | kExpandHidden, kSeeMobs | kSeeObjs | kSeeTurfs);
    };
    screens.Refresh(world, controls, world.view.viewWidth, world.view.viewHeight, fixedView, expand);
}

void MapDisplay::ClearControls() {
    screens.Clear();
    controls.Clear();
    panes.clear();
    screensPlaced = false;
}

// The view.

void MapDisplay::SetViewGeometry(MapIconContext& context, ViewMapping& viewMapping) const {
    const TileGeometry& geometry = world.geometry;
    const ViewState& view = world.view;
    const ScreenGrid& grid = screens.MainGrid();
    context.format = static_cast<MapFormat>(geometry.format & ~TileGeometry::kNotNativeSize);
    context.dir = view.facing;
    // Text mode draws a character cell for each tile.
    context.tile_width = context.text_mode ? kTextCellSize : geometry.iconWidth;
    context.tile_height = context.text_mode ? kTextCellSize : geometry.iconHeight;
    context.icon_width = geometry.iconWidth;
    context.tile_depth = geometry.tileHeight;
    const bool turned = context.dir == kFacingEast || context.dir == kFacingWest;
    context.view_width = static_cast<int16_t>(turned ? view.viewHeight : view.viewWidth);
    context.view_height = static_cast<int16_t>(turned ? view.viewWidth : view.viewHeight);
    context.clip_width = static_cast<uint16_t>(context.view_width);
    context.clip_height = static_cast<uint16_t>(context.view_height);
    // The image holds the view and the columns and rows that screen objects add around it.
    context.clip_x = static_cast<int16_t>(grid.originX);
    context.clip_y = static_cast<int16_t>(grid.originY);
    context.margin_x = static_cast<int16_t>(grid.rightMargin);
    context.margin_y = static_cast<int16_t>(grid.topMargin);
    context.screen_origin_x = static_cast<int16_t>(view.margins[0]);
    context.screen_origin_y = static_cast<int16_t>(view.margins[1]);
    context.view_origin_x = static_cast<int16_t>(context.clip_x + context.screen_origin_x);
    context.view_origin_y = static_cast<int16_t>(context.clip_y + context.screen_origin_y);

    // The map is drawn shifted while the view glides, and by the client's own pixel offsets.
    const auto [glideX, glideY] = world.ViewDrawingOffset();
    const PixelPoint shift =
        context.RotateOffset(PixelPoint(static_cast<int16_t>(glideX - static_cast<int16_t>(view.viewShift[0])),
                                        static_cast<int16_t>(glideY - static_cast<int16_t>(view.viewShift[1]))));
    const int x = shift.x, y = shift.y;
    int w = -static_cast<int16_t>(view.viewShift[2]), z = static_cast<int16_t>(view.viewShift[3]);
    switch (context.format) {
        case MapFormat::kIsometric: {
            const int tw = context.tile_width, th = context.tile_height;
            const int hw = tw / 2;
            const int extra = std::max(th - hw, 0);
            const auto span = static_cast<int16_t>((view.viewWidth + view.viewHeight) / 2 * geometry.iconWidth);
            const int half = (span >> 1) + extra;
            context.clip_width = static_cast<uint16_t>(CeilDivide(span, tw));
            context.clip_height = static_cast<uint16_t>(CeilDivide(half, th));
            context.origin_x = static_cast<int16_t>(tw * context.clip_x + (context.clip_width * tw - span) / 2);
            context.origin_y = static_cast<int16_t>(((context.view_height - 1) * hw) / 2 + th * context.margin_y +
                                                    (context.clip_height * th - half) / 2);
            w += (x + y) >> 1;
            z += (x - y) >> 2;
            break;
        }
        case MapFormat::kSide:
            w += x;
            z -= geometry.iconWidth > 0 ? (y * geometry.iconHeight) / geometry.iconWidth : 0;
            break;
        default:
            w += x;
            z -= y;
            break;
    }
    context.offsets = PixelOffsets(x, y, w, z);  // As turned and added to, for the dump.
    context.tiles_x = static_cast<uint16_t>(context.clip_width + context.clip_x + context.margin_x);
    context.tiles_y = static_cast<uint16_t>(context.clip_height + context.clip_y + context.margin_y);
    context.origin_x = static_cast<int16_t>(context.origin_x + w);
    context.origin_y = static_cast<int16_t>(context.origin_y + z);
    context.pixel_width = static_cast<uint16_t>(context.tiles_x * context.tile_width);
    context.pixel_height = static_cast<uint16_t>(context.tiles_y * context.tile_height);
    viewMapping.centreX = view.centreX;
    viewMapping.centreY = view.centreY;
    viewMapping.centreViewX = static_cast<int16_t>(context.view_origin_x + view.viewWidth / 2);
    viewMapping.centreViewY = static_cast<int16_t>(context.view_origin_y + view.viewHeight / 2);
}

void MapDisplay::SetControlGeometry(MapIconContext& context, const MapControl& control) const {
    const TileGeometry& geometry = world.geometry;
    context.name = QXString(control.id);
    context.format = static_cast<MapFormat>(geometry.format & ~TileGeometry::kNotNativeSize);
    context.dir = kFacingNorth;
    // Text mode draws a character cell for each tile.
    context.tile_width = context.text_mode ? kTextCellSize : geometry.iconWidth;
    context.tile_height = context.text_mode ? kTextCellSize : geometry.iconHeight;
    context.icon_width = geometry.iconWidth;
    context.tile_depth = geometry.tileHeight;
    context.view_width = static_cast<int16_t>(control.right);
    context.view_height = static_cast<int16_t>(control.top);
    context.clip_width = context.tiles_x = control.right;
    context.clip_height = context.tiles_y = control.top;
    context.pixel_width = static_cast<uint16_t>(context.tiles_x * context.tile_width);
    context.pixel_height = static_cast<uint16_t>(context.tiles_y * context.tile_height);
}

void MapDisplay::ComputeSight() {
    const ViewState& view = world.view;
    constexpr uint16_t kUnknown = 0xFFFF;
    SightSetup setup{.centreX = view.centreX,
                     .centreY = view.centreY,
                     .sightX = sightFromViewCentre ? view.centreX : view.sightX,
                     .sightY = sightFromViewCentre ? view.centreY : view.sightY,
                     .viewWidth = view.viewWidth,
                     .viewHeight = view.viewHeight,
                     .sightFlags = view.sightFlags,
                     .viewerLight = view.seeInDark,
                     .ownLight = !sightFromViewCentre};
    std::ranges::copy(view.margins, setup.margins);
    if (setup.centreX == kUnknown || setup.sightX == kUnknown) return sightView.MakeBlind();
    sightView.Compute(setup);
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
    for (PaneTile& tile : pane.tiles) {
        FillScreenTile(tile, {}, tile.x - frame.ml, tile.y - frame.mb, scope, screenCovers, pane);
    }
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
            ListCidsAt(*cell, map, visible, cids);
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

void MapDisplay::FillExtraTiles(MapPane& pane, ExpansionScope& scope) {
    SideCells& side = world.Side();
    const uint32_t sight = world.view.sightFlags;
    for (size_t i = 0; i < side.Count(); ++i) {
        const OffWindowCell& cell = side[i];
        // Only movables can reach beyond their own tile.
        if (cell.z != world.window.z || (cell.objs.empty() && cell.mobs.empty())) continue;
        const PixelPoint at = mapping.MapToView(cell.x, cell.y);
        if (const PaneTile* shown = pane.At(at.x, at.y); shown && shown->visible) continue;
        PaneTile tile;
        tile.x = at.x;
        tile.y = at.y;
        tile.pixelX = static_cast<uint16_t>(at.x * world.geometry.iconWidth);
        tile.pixelY = static_cast<uint16_t>(at.y * world.geometry.tileHeight);
        tile.mapFirst = static_cast<uint32_t>(arena.size());
        cids.clear();
        ListOffWindowCellCids(cell, cids);
        for (auto cid = cids.rbegin(); cid != cids.rend(); ++cid) ExpandAtomIcons(scope, *cid, arena, 0, sight);
        ExpandMissileIcons(scope, cell.x, cell.y, 0, arena);
        SplitKeepApart(std::span(arena).subspan(tile.mapFirst), false);
        KeepRunsThatReachTheView(pane, tile);
        tile.mapEnd = static_cast<uint32_t>(arena.size());
        if (tile.mapEnd == tile.mapFirst) continue;
        tile.visible = tile.covered = true;
        pane.extra.push_back(tile);
    }
}

void MapDisplay::ListOffWindowCellCids(const OffWindowCell& cell, std::vector<Cid>& list) {
    const auto addMovables = [&](MovableKind kind, const std::vector<uint32_t>& ids, bool& reported) {
        for (size_t i = 0; i < ids.size(); ++i) {
            const Cid cid = kind == MovableKind::kMob ? MakeMobCid(ids[i]) : MakeObjCid(ids[i]);
            if (world.GetMovable(kind, ids[i])) {
                list.push_back(cid);
            } else if (!std::exchange(reported, true)) {
                ReportInvalidContent(cid, i, {cell.x, cell.y, cell.z}, true);
            }
        }
    };
    addMovables(MovableKind::kMob, cell.mobs, invalidReports.offWindowMob);
    addMovables(MovableKind::kObj, cell.objs, invalidReports.offWindowObj);
    if (cell.turf != kNoClientId) list.push_back(MakeTurfCid(cell.x, cell.y));
    if (cell.area != kNoClientId) list.push_back({CidKind::kArea, cell.area});
}

PixelBounds MapDisplay::AtomIconBounds(const AtomIcon& icon) {
    PixelBounds box(0, 0, icon.icon_width, icon.icon_height);
    if (!icon.maptext.IsEmpty()) {
        box |= PixelBounds(icon.maptext_x, icon.maptext_y, icon.maptext_x + icon.maptext_width,
                           icon.maptext_y + icon.maptext_height);
    }
    if (icon.Has(kHasTransform)) {
        // The box of the turned corners about the box's centre, rounded outward.
        const Matrix2D& m = icon.transform;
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

void MapDisplay::KeepRunsThatReachTheView(const MapPane& pane, const PaneTile& tile) {
    const uint32_t sight = world.view.sightFlags;
    const TileGeometry& geometry = world.geometry;
    const bool flat = (geometry.format & ~TileGeometry::kNotNativeSize) != TileGeometry::kTopDown;
    const bool turned = world.view.facing == kFacingEast || world.view.facing == kFacingWest;
    int tileW = geometry.iconWidth, tileH = flat ? geometry.iconWidth : geometry.iconHeight;
    if (turned && !flat) std::swap(tileW, tileH);
    const auto reachesView = [&](const AtomIcon& icon) {
        if (icon.icon == kNoIcon && icon.maptext.IsEmpty() && !(icon.appearance_flags & kKeepTogether)) return false;
        if (icon.appearance_flags & kTileBound) {
            const PaneTile* own = const_cast<MapPane&>(pane).At(tile.x, tile.y);
            return own && own->visible;
        }
        const PixelBounds box = AtomIconBounds(icon);
        const int x0 = std::max(tile.x + FloorDivide(box.x0, tileW), 0);
        const int y0 = std::max(tile.y + FloorDivide(box.y0, tileH), 0);
        const int x1 = std::min(tile.x + FloorDivide(box.x1 - 1, tileW), pane.width - 1);
        const int y1 = std::min(tile.y + FloorDivide(box.y1 - 1, tileH), pane.height - 1);
        for (int x = x0; x <= x1; ++x) {
            for (int y = y0; y <= y1; ++y) {
                if (pane.tiles[static_cast<size_t>(y * pane.width + x)].visible) return true;
            }
        }
        return false;
    };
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
        while (end < arena.size() && (depth > 0 || arena[end].instance == arena[start].instance)) {
            depth += arena[end].group_open - arena[end].group_close;
            ++end;
        }
        bool keep = kindShown(arena[start].cid);
        for (size_t i = start; i < end && !keep; ++i) keep = reachesView(arena[i]);
        if (keep) {
            for (size_t i = start; i < end; ++i, ++kept) {
                if (kept != i) arena[kept] = std::move(arena[i]);
            }
        }
        start = end;
    }
    arena.resize(kept);
}

void MapDisplay::ListCidsAt(const MapCell& cell, PixelPoint map, bool visible, std::vector<Cid>& list) {
    const uint32_t sight = world.view.sightFlags;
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
        if (cell.turf != kNoClientId) list.push_back(MakeTurfCid(mapX, mapY));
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

// Populating the list.

void MapDisplay::Populate(MapListPair& pair, const MapPane& pane, bool mainMap) {
    MapIconList& list = pair.working;
    const auto add = [&](const PaneTile& tile, uint32_t first, uint32_t end) {
        const std::span<const AtomIcon> icons(arena.data() + first, end - first);
        return AddAtomIconsToList(list, icons, PixelPoint(tile.x, tile.y), PixelPoint(tile.pixelX, tile.pixelY),
                                  mapping, &tile.mapText, &tile.screenText);
    };
    for (const PaneTile& tile : pane.tiles) {
        if (!add(tile, tile.screenFirst, tile.screenEnd) || !add(tile, tile.mapFirst, tile.mapEnd)) break;
    }
    if (mainMap) {
        for (const PaneTile& tile : pane.extra) {
            if (!add(tile, tile.mapFirst, tile.mapEnd)) break;
        }
    }
    list.total_count = list.count;
}

namespace {

void PlaceEntry(MapIcon& entry, const AtomIcon& icon, PixelPoint tile, PixelPoint pixel, const MapIconContext& context,
                const ViewMapping& mapping) {
    const PixelPoint turned = context.RotateOffset(icon.offsets.XY());
    entry.cell = mapping.ViewToMapPacked(tile.x, tile.y);
    auto [x, y] = TurnTile(tile.x - context.view_origin_x, tile.y - context.view_origin_y, context);
    const int w = context.view_width, h = context.view_height;
    const PixelBounds box(icon.bound_x, icon.bound_y, icon.bound_x + icon.bound_width,
                          icon.bound_y + icon.bound_height);
    const int tw = context.tile_width, th = context.tile_height;
    const bool topDownEntry = entry.Has(kTopDown) && context.format != MapFormat::kTopDown;
    if (context.format == MapFormat::kIsometric && !topDownEntry) {
        entry.bounds = box + PixelPoint(pixel.x + icon.offsets.x, pixel.y + icon.offsets.y);
        const int px = x * tw + turned.x;
        const int py = y * tw + turned.y;
        entry.tile_x = static_cast<int16_t>(x);
        entry.tile_y = static_cast<int16_t>(h - y - 1);
        entry.x = static_cast<int16_t>(((px + py) >> 1) + icon.offsets.w + context.origin_x);
        entry.y = static_cast<int16_t>(((px - py) >> 2) - icon.offsets.z + context.origin_y);
        return;
    }
    if (topDownEntry) {
        // Drawn flat over an isometric or side map: centred in the clip.
        x -= (context.clip_width - w) / 2;
        y -= (context.clip_height - h) / 2;
    }
    y = h - y - 1;  // Rows count from the top.
    x += context.clip_x;
    y += context.margin_y;
    entry.tile_x = static_cast<int16_t>(x);
    entry.tile_y = static_cast<int16_t>(y);
    entry.x = static_cast<int16_t>(x * tw + icon.offsets.w + turned.x + context.origin_x);
    if (context.format == MapFormat::kSide && !topDownEntry) {
        PixelBounds stretched = box;
        // A side map's objects reach down to the floor of their tile.
        switch (context.dir) {
            case kFacingSouth:
                stretched.y1 = std::max<int16_t>(stretched.y1, static_cast<int16_t>(icon.icon_width));
                break;
            case kFacingEast: stretched.x0 = std::min<int16_t>(stretched.x0, 0); break;
            case kFacingWest:
                stretched.x1 = std::max<int16_t>(stretched.x1, static_cast<int16_t>(icon.icon_width));
                break;
            default: stretched.y0 = std::min<int16_t>(stretched.y0, 0); break;
        }
        entry.bounds = stretched + PixelPoint(pixel.x + icon.offsets.x, pixel.y + icon.offsets.y);
        const int d = tw == th ? turned.y : (context.icon_width > 0 ? turned.y * th / context.icon_width : turned.y);
        entry.y = static_cast<int16_t>(y * th - d - icon.offsets.z + context.origin_y);
        return;
    }
    entry.bounds = box + pixel;
    entry.y = static_cast<int16_t>(y * th - turned.y - icon.offsets.z + context.origin_y);
}

void PlaceScreenEntry(MapIcon& entry, const AtomIcon& icon, PixelPoint tile, const MapIconContext& context,
                      uint32_t worldVersion) {
    entry.flags |= kTopDown;
    if (worldVersion >= kScreenSubplaneSince) entry.subplane = static_cast<int8_t>(entry.subplane + 1);
    const bool edgeX = entry.Has(kEdgeHorizontal), edgeY = entry.Has(kEdgeVertical);
    const int tileX = tile.x - (edgeX ? context.view_origin_x : context.screen_origin_x);
    const int tileY =
        edgeY ? context.view_origin_y - tile.y : context.screen_origin_y - tile.y + static_cast<int>(context.tiles_y);
    entry.tile_x = static_cast<int16_t>(tileX);
    entry.tile_y = static_cast<int16_t>(tileY);
    entry.percent_x = icon.percent_x;
    entry.percent_y = icon.percent_y;
    entry.screen_width = icon.screen_width;
    entry.screen_height = icon.screen_height;
    entry.x = static_cast<int16_t>(tileX * context.tile_width + icon.offsets.w + icon.offsets.x);
    int y = tileY * context.tile_height - entry.icon_height - icon.offsets.z - icon.offsets.y;
    if (edgeY) y += icon.screen_height;
    entry.y = static_cast<int16_t>(y);
}

}  // namespace

bool AddAtomIconsToList(MapIconList& list, std::span<const AtomIcon> icons, PixelPoint tile, PixelPoint pixel,
                        const ViewMapping& mapping, const TmovieFrame* mapText, const TmovieFrame* screenText) {
    const MapIconContext& context = list.context;
    for (const AtomIcon& icon : icons) {
        if (list.count == list.capacity && !list.IncMapIcons()) return false;
        MapIcon& entry = list.icons[list.count];
        static_cast<MapIconBase&>(entry) = icon;
        static_cast<MapIconPlace&>(entry) = MapIconPlace();
        entry.width = icon.IsPlaneMaster() ? context.pixel_width : icon.icon_width;
        entry.height = icon.IsPlaneMaster() ? context.pixel_height : icon.icon_height;
        ApplyLayerRanges(entry, context.format, list.world_version);
        if (entry.Has(kUnlit)) {
            // A dark tile covers its whole tile above everything of its plane.
            entry.plane = 0;
            entry.subplane = 0;
            entry.layer = std::numeric_limits<float>::infinity();
            entry.icon_width = entry.width = context.tile_width;
            entry.icon_height = entry.height = context.tile_height;
            list.has_unlit = true;
        }
        if (entry.Has(kHasTransform)) entry.transform = icon.transform;
        if (entry.Has(kParticles) && !list.UseParticles(entry)) entry.flags &= ~uint32_t{kParticles};
        if (entry.Has(kHasColorMatrix)) {
            entry.color_matrix = list.AddColorMatrix(&icon.color_matrix);
            entry.color = kNoColor;
        }
        if (entry.filters && !list.AddFilter(entry.filters)) entry.filters = nullptr;
        if (!entry.render_source.IsEmpty() || !entry.render_target.IsEmpty()) list.has_targets = true;
        if (entry.Has(kScreenObject)) {
            PlaceScreenEntry(entry, icon, tile, context, list.world_version);
            if (screenText) entry.text_frame = *screenText;
        } else {
            PlaceEntry(entry, icon, tile, pixel, context, mapping);
            AnchorIcon(entry, context);
            if (mapText) entry.text_frame = *mapText;
        }
        if (!entry.maptext.IsEmpty()) {
            entry.maptext_y = static_cast<int16_t>(entry.icon_height - entry.maptext_height - entry.maptext_y);
        }
        entry.serial = ++list.count;
    }
    return true;
}

void MapDisplay::CarryMapTextLinks(MapIconList& list, const MapIconList& before) {
    // The front end laid out the text of the last frame's entry; while the text is the same, so are its links.
    for (uint32_t i = 0; i < std::min(list.total_count, before.total_count); ++i) {
        MapIcon& entry = list.icons[i];
        const MapIcon& old = before.icons[i];
        if (!old.maptext_link || entry.maptext.IsEmpty() || entry.maptext != old.maptext) continue;
        entry.maptext_link = old.maptext_link;
        list.AddMapTextLinks(entry.maptext_link);
    }
}

bool MapDisplay::Differs(const MapIconList& list, const MapIconList& before, bool textMode) const {
    if (list.count != before.count || list.total_count != before.total_count) return true;
    for (uint32_t i = 0; i < list.total_count; ++i) {
        const MapIcon& a = list.icons[i];
        const MapIcon& b = before.icons[i];
        const bool same =
            a.x == b.x && a.y == b.y && (a.layer == b.layer || (std::isnan(a.layer) && std::isnan(b.layer))) &&
            a.icon == b.icon && a.cid == b.cid && a.color == b.color && a.blend_mode == b.blend_mode &&
            a.flags == b.flags && a.maptext == b.maptext && a.maptext_x == b.maptext_x && a.maptext_y == b.maptext_y &&
            a.maptext_width == b.maptext_width && a.maptext_height == b.maptext_height && a.transform == b.transform &&
            a.color_matrix == b.color_matrix && a.percent_x == b.percent_x && a.percent_y == b.percent_y &&
            a.first_child == b.first_child && a.first_over_child == b.first_over_child && a.child_end == b.child_end &&
            a.filters == b.filters && a.render_source == b.render_source && a.render_target == b.render_target &&
            a.appearance_flags == b.appearance_flags;
        if (!same) return true;
        if (textMode && !TmovieFramesEqual(&a.text_frame, &b.text_frame)) return true;
    }
    return false;
}

}  // namespace orvak::client
