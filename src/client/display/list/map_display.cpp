#include "client/display/list/map_display.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <span>
#include <tuple>
#include <utility>

#include "client/display/list/map_icons_json.h"
#include "client/world/cid_queries.h"
#include "utils/numbers/conversions.h"

namespace orvak::client {

namespace {

/// The ranges of layers that move an icon to a subplane of its own, with the world versions that know them.
constexpr float kEffectsLayer = 5000, kTopDownLayer = 10000, kBackgroundLayer = 20000;
constexpr uint32_t kBackgroundSince = 465, kTopDownSince = 455, kEffectsSince = 460;

template <typename T>
int Order(T a, T b) {
    return (a > b) - (a < b);
}

/// Layers in ascending order, NaN after every number.
int CompareLayers(float a, float b) {
    const bool aNaN = std::isnan(a), bNaN = std::isnan(b);
    if (aNaN || bNaN) return Order(aNaN, bNaN);
    return Order(a, b);
}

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

PixelBounds Union(PixelBounds a, PixelBounds b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

/// The box of the corners of `box` under the transform, about the box's centre, rounded outward.
PixelBounds TransformBox(PixelBounds box, const Matrix2D& m) {
    const float cx = (box.x0 + box.x1) * 0.5f, cy = (box.y0 + box.y1) * 0.5f;
    float minX = std::numeric_limits<float>::max(), minY = minX, maxX = -minX, maxY = -minX;
    for (const auto& [px, py] : {std::pair{box.x0, box.y0}, {box.x1, box.y0}, {box.x0, box.y1}, {box.x1, box.y1}}) {
        const float x = px - cx, y = py - cy;
        const float tx = m.a * x + m.b * y + m.c + cx, ty = m.d * x + m.e * y + m.f + cy;
        minX = std::min(minX, tx);
        maxX = std::max(maxX, tx);
        minY = std::min(minY, ty);
        maxY = std::max(maxY, ty);
    }
    return {FloatToInt16Clamped(std::floor(minX - 0.0001f)), FloatToInt16Clamped(std::floor(minY - 0.0001f)),
            FloatToInt16Clamped(std::ceil(maxX + 0.0001f)), FloatToInt16Clamped(std::ceil(maxY + 0.0001f))};
}

}  // namespace

int CompareDrawOrder(const MapIcon& a, const MapIcon& b) {
    if (int c = Order(a.plane, b.plane)) return c;
    if (a.IsPlaneMaster() != b.IsPlaneMaster()) return a.IsPlaneMaster() ? -1 : 1;
    if (int c = Order(a.subplane, b.subplane)) return c;
    if (int c = CompareLayers(a.layer, b.layer)) return c;
    return Order(static_cast<int32_t>(a.serial - b.serial), 0);
}

namespace {

/// An entry's place in the drawing order as one number, for all but its serial: plane, then plane masters first, then
/// subplane, then layer, with NaN after every number and -0 equal to 0. Keys compare as `CompareDrawOrder` does.
uint64_t OrderKey(const MapIcon& entry) {
    const auto plane = static_cast<uint64_t>(static_cast<uint16_t>(entry.plane ^ INT16_MIN));
    const uint64_t ordinary = entry.IsPlaneMaster() ? 0 : 1;
    const auto subplane = static_cast<uint64_t>(static_cast<uint8_t>(entry.subplane ^ INT8_MIN));
    uint32_t layer = 0xFFFFFFFF;
    if (!std::isnan(entry.layer)) {
        const uint32_t bits = std::bit_cast<uint32_t>(entry.layer == 0 ? 0.0f : entry.layer);
        layer = (bits & 0x80000000) ? ~bits : bits | 0x80000000;
    }
    return plane << 41 | ordinary << 40 | subplane << 32 | layer;
}

struct SortKey {
    uint64_t order;
    uint32_t serial;
    uint32_t index;
};

}  // namespace

void SortMapIcons(MapIconList& list, std::vector<MapIcon>& scratch) {
    // The keys are sorted, small and in one run of memory, and the entries then move once each into their places.
    std::vector<SortKey> keys(list.count);
    for (uint32_t i = 0; i < list.count; ++i) keys[i] = {OrderKey(list.icons[i]), list.icons[i].serial, i};
    std::ranges::sort(keys, [](const SortKey& a, const SortKey& b) {
        return a.order != b.order ? a.order < b.order : static_cast<int32_t>(a.serial - b.serial) < 0;
    });
    // The entries are moved in their new order into the scratch list, which then takes the old one's place.
    scratch.resize(list.icons.size());
    for (uint32_t i = 0; i < list.count; ++i) scratch[i] = std::move(list.icons[keys[i].index]);
    for (uint32_t i = list.count; i < list.icons.size(); ++i) scratch[i] = std::move(list.icons[i]);
    list.icons.swap(scratch);
}

void SetIconBounds(MapIconList& list) {
    for (MapIcon& entry : std::span(list.icons.data(), list.count)) {
        if (entry.Has(kBoundsSet)) continue;
        entry.flags |= kBoundsSet;
        PixelBounds box(0, 0, entry.width, entry.height);
        if (!entry.maptext.IsEmpty()) {
            box = Union(box, PixelBounds(entry.maptext_x, entry.maptext_y, entry.maptext_x + entry.maptext_width,
                                         entry.maptext_y + entry.maptext_height));
        }
        if (entry.Has(kHasTransform)) box = TransformBox(box, entry.transform);
        box = PixelBounds(box.x0 + entry.x, box.y0 + entry.y, box.x1 + entry.x, box.y1 + entry.y);
        entry.visual_bounds = box;
    }
}

void PurgeOutOfView(MapIconList& list) {
    const PixelBounds view(0, 0, list.context.pixel_width, list.context.pixel_height);
    const auto outside = [&](const MapIcon& entry) {
        const PixelBounds& box = entry.visual_bounds;
        return view.x0 >= box.x1 || box.x0 >= view.x1 || view.y0 >= box.y1 || box.y0 >= view.y1;
    };
    std::span<MapIcon> entries(list.icons.data(), list.count);
    // An overlay stays while its owner, the first entry of its object, stays; an overlay inside the view keeps its
    // owner too.
    MapIcon* owner = nullptr;
    for (MapIcon& entry : entries) {
        if (!owner || entry.instance != owner->instance) owner = &entry;
        const bool purge = outside(entry) && !entry.Has(kScreenObject) && entry.render_source.IsEmpty();
        if (purge && !(entry.Has(kOverlay) && &entry != owner && !owner->Has(kPurged))) {
            entry.flags |= kPurged;
            continue;
        }
        entry.flags &= ~uint32_t{kPurged};
        if (entry.Has(kOverlay)) {
            if (!owner->Has(kOverlay)) owner->flags &= ~uint32_t{kPurged};
        } else {
            owner = &entry;
        }
    }
    const auto kept = std::ranges::remove_if(entries, [](const MapIcon& entry) { return entry.Has(kPurged); });
    list.count = static_cast<uint32_t>(kept.begin() - entries.begin());
}

int8_t MapDisplay::BuildMapIcons(std::string_view mapId, MapIconList** out, bool textMode, bool rebuild) {
    if (!out) {
        built = false;
        for (MapIconList* list : {static_cast<MapIconList*>(&working), static_cast<MapIconList*>(&previous)}) {
            ZalkLocker lock(list->mutex);
            list->Free();
            list->Init();
        }
        return 1;
    }
    // Secondary map controls and text mode are not built yet: no list answers for them.
    if (!mapId.empty() || textMode) {
        *out = nullptr;
        return 0;
    }
    *out = &working;
    if (!rebuild) return 1;
    // Nothing that the list is made of has changed since it was built: a new build would give the same list.
    if (IsUnchanged()) return 0;
    builtAt = world.displayChanges;
    built = true;

    // The front end may be drawing the working list on its own thread: both locks are held while the lists change.
    ZalkLocker lockWorking(working.mutex);
    ZalkLocker lockPrevious(previous.mutex);
    working.Swap(previous);
    working.count = 0;
    working.world_version = world.server.worldVersion;
    working.InitFlags();
    working.ClearMiscData();

    MapIconContext context;
    SetViewGeometry(context, mapping);
    working.context = context;
    ExpansionScope scope{
        .world = world, .mapping = mapping, .topDown = context.format == MapFormat::kTopDown, .findIcon = findIcon};
    FillPanes(context, scope);
    Populate(working);
    working.total_count = working.count;
    SetIconBounds(working);
    PurgeOutOfView(working);
    SortMapIcons(working, sortScratch);
    for (MapIcon& entry : std::span(working.icons.data(), working.count)) entry.parent = -1;
    return Differs(working, previous) ? 1 : 0;
}

std::string MapDisplay::WorkingListJson() {
    ZalkLocker lock(working.mutex);
    return MapIconListToJson(working, [this](Cid cid) { return ClientGetCidName(world, cid); });
}

bool MapDisplay::IsUnchanged() const {
    return built && builtAt == world.displayChanges && !world.redraw && !world.displayChanged;
}

void MapDisplay::SetViewGeometry(MapIconContext& context, ViewMapping& viewMapping) const {
    const TileGeometry& geometry = world.geometry;
    const ViewState& view = world.view;
    context.format = static_cast<MapFormat>(geometry.format & ~TileGeometry::kNotNativeSize);
    context.dir = view.facing;
    context.tile_width = geometry.iconWidth;
    context.tile_height = geometry.iconHeight;
    context.icon_width = geometry.iconWidth;
    context.tile_depth = geometry.tileHeight;
    const bool turned = context.dir == 4 || context.dir == 8;
    context.view_width = static_cast<int16_t>(turned ? view.viewHeight : view.viewWidth);
    context.view_height = static_cast<int16_t>(turned ? view.viewWidth : view.viewHeight);
    context.clip_width = static_cast<uint16_t>(context.view_width);
    context.clip_height = static_cast<uint16_t>(context.view_height);
    context.clip_x = static_cast<int16_t>(view.margins[0]);
    context.clip_y = static_cast<int16_t>(view.margins[1]);
    context.margin_x = static_cast<int16_t>(view.margins[2]);
    context.margin_y = static_cast<int16_t>(view.margins[3]);
    context.view_origin_x = context.clip_x;
    context.view_origin_y = context.clip_y;
    context.tiles_x = static_cast<uint16_t>(context.clip_width + context.clip_x + context.margin_x);
    context.tiles_y = static_cast<uint16_t>(context.clip_height + context.clip_y + context.margin_y);
    context.pixel_width = static_cast<uint16_t>(context.tiles_x * context.tile_width);
    context.pixel_height = static_cast<uint16_t>(context.tiles_y * context.tile_height);
    // The map is drawn shifted while the view glides, and by the client's own pixel offset.
    const auto [glideX, glideY] = world.ViewDrawingOffset();
    context.offsets = PixelOffsets(static_cast<int16_t>(glideX - static_cast<int16_t>(view.viewShift[0])),
                                   static_cast<int16_t>(glideY - static_cast<int16_t>(view.viewShift[1])),
                                   static_cast<int16_t>(-static_cast<int16_t>(view.viewShift[2])),
                                   static_cast<int16_t>(view.viewShift[3]));
    viewMapping.centreX = view.centreX;
    viewMapping.centreY = view.centreY;
    viewMapping.centreViewX = static_cast<int16_t>(context.view_origin_x + view.viewWidth / 2);
    viewMapping.centreViewY = static_cast<int16_t>(context.view_origin_y + view.viewHeight / 2);
}

void MapDisplay::ListCidsAt(const MapCell& cell, PixelPoint map, bool visible, std::vector<Cid>& list) const {
    const uint32_t sight = world.view.sightFlags;
    if (visible || (sight & kSeeMobs)) {
        for (uint32_t mob : cell.mobs) list.push_back(MakeMobCid(mob));
    } else if (sight & kSeeSelf) {
        if (std::ranges::find(cell.mobs, world.playerMob) != cell.mobs.end())
            list.push_back(MakeMobCid(world.playerMob));
    }
    if (visible || (sight & kSeeObjs)) {
        for (uint32_t obj : cell.objs) list.push_back(MakeObjCid(obj));
    }
    if (!visible && !(sight & kSeeTurfs)) return;
    if (cell.turf != kNoClientId) {
        list.push_back(MakeTurfCid(static_cast<uint16_t>(map.x), static_cast<uint16_t>(map.y)));
    }
    if (cell.area != kNoClientId) list.push_back({CidKind::kArea, cell.area});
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

bool MapDisplay::IsDarkTile(int16_t x, int16_t y, const MapIconContext& context) const {
    const uint32_t sight = world.view.sightFlags;
    const bool onlyPixels = (sight & kSeePixels) && !(sight & (kSeeMobs | kSeeObjs | kSeeTurfs));
    if (!(sight & kSeeBlackness) && !onlyPixels) return false;
    // The pane's outer ring is never darkened: it only holds what reaches into the view.
    return x >= 1 && x < context.tiles_x - 1 && y >= 1 && y < context.tiles_y - 1;
}

void MapDisplay::FillPanes(const MapIconContext& context, ExpansionScope& scope) {
    arena.clear();
    tiles.clear();
    ComputeSight();
    const uint32_t sight = world.view.sightFlags;
    for (int16_t y = 0; y < static_cast<int16_t>(context.tiles_y); ++y) {
        for (int16_t x = 0; x < static_cast<int16_t>(context.tiles_x); ++x) {
            PaneTile& tile = tiles.emplace_back();
            tile.x = x;
            tile.y = y;
            tile.pixelX = static_cast<uint16_t>(x * world.geometry.iconWidth);
            tile.pixelY = static_cast<uint16_t>(y * world.geometry.tileHeight);
            tile.first = static_cast<uint32_t>(arena.size());
            const PixelPoint map = mapping.ViewToMap(x, y);
            const auto mapX = static_cast<uint16_t>(map.x), mapY = static_cast<uint16_t>(map.y);
            const Visibilities seen = sightView.At(mapX, mapY);
            bool visible = seen.Has(Visibility::kSeen) || seen.Has(Visibility::kInfrared);
            const bool dark = !visible && IsDarkTile(x, y, context);
            if (dark && (sight & kSeePixels)) visible = true;
            const MapCell* cell = world.GetMapCell(mapX, mapY, world.window.z);
            if (cell && !(dark && context.format != MapFormat::kTopDown)) {
                cids.clear();
                ListCidsAt(*cell, map, visible, cids);
                for (auto cid = cids.rbegin(); cid != cids.rend(); ++cid) {
                    ExpandAtomIcons(scope, *cid, arena, 0, sight);
                }
            }
            if (dark) AddDarkness();
            tile.end = static_cast<uint32_t>(arena.size());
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

void MapDisplay::Populate(MapIconList& list) {
    for (const PaneTile& tile : tiles) {
        const std::span<const AtomIcon> icons(arena.data() + tile.first, tile.end - tile.first);
        if (!AddAtomIconsToList(list, icons, PixelPoint(tile.x, tile.y), PixelPoint(tile.pixelX, tile.pixelY),
                                mapping)) {
            return;
        }
    }
}

namespace {

void PlaceEntry(MapIcon& entry, const AtomIcon& icon, PixelPoint tile, PixelPoint pixel, const MapIconContext& context,
                const ViewMapping& viewMapping) {
    const PixelPoint turned = context.RotateOffset(icon.offsets.XY());
    const PixelPoint shifted = context.RotateOffset(context.offsets.XY());
    entry.cell = viewMapping.ViewToMapPacked(tile.x, tile.y);
    int x = tile.x - context.view_origin_x, y = tile.y - context.view_origin_y;
    const int w = context.view_width, h = context.view_height;
    switch (context.dir) {
        case 2: std::tie(x, y) = std::pair(w - x - 1, h - y - 1); break;
        case 4: std::tie(x, y) = std::pair(w - y - 1, x); break;
        case 8: std::tie(x, y) = std::pair(y, h - x - 1); break;
        default: break;
    }
    y = h - y - 1;  // Rows count from the top.
    entry.bounds = PixelBounds(icon.bound_x + pixel.x, icon.bound_y + pixel.y,
                               icon.bound_x + icon.bound_width + pixel.x, icon.bound_y + icon.bound_height + pixel.y);
    x += context.clip_x;
    y += context.margin_y;
    entry.tile_x = static_cast<int16_t>(x);
    entry.tile_y = static_cast<int16_t>(y);
    entry.x = static_cast<int16_t>(x * context.tile_width + icon.offsets.w + turned.x + context.origin_x + shifted.x +
                                   context.offsets.w);
    entry.y = static_cast<int16_t>(y * context.tile_height - turned.y - icon.offsets.z + context.origin_y - shifted.y -
                                   context.offsets.z);
    // An icon larger or smaller than a tile stands on its tile's anchor corner.
    if (context.dir == 1 || context.dir == 4) {
        entry.y = static_cast<int16_t>(entry.y + context.tile_height - entry.icon_height);
    }
    if (context.dir == 2 || context.dir == 4) {
        entry.x = static_cast<int16_t>(entry.x + context.tile_width - entry.icon_width);
    }
}

}  // namespace

bool AddAtomIconsToList(MapIconList& list, std::span<const AtomIcon> icons, PixelPoint tile, PixelPoint pixel,
                        const ViewMapping& mapping) {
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
        PlaceEntry(entry, icon, tile, pixel, context, mapping);
        if (!entry.maptext.IsEmpty()) {
            entry.maptext_y = static_cast<int16_t>(entry.icon_height - entry.maptext_height - entry.maptext_y);
        }
        entry.serial = ++list.count;
    }
    return true;
}

bool MapDisplay::Differs(const MapIconList& list, const MapIconList& before) const {
    if (list.count != before.count) return true;
    for (uint32_t i = 0; i < list.count; ++i) {
        const MapIcon& a = list.icons[i];
        const MapIcon& b = before.icons[i];
        const bool same = a.x == b.x && a.y == b.y &&
                          (a.layer == b.layer || (std::isnan(a.layer) && std::isnan(b.layer))) && a.icon == b.icon &&
                          a.cid == b.cid && a.color == b.color && a.blend_mode == b.blend_mode && a.flags == b.flags &&
                          a.maptext == b.maptext && a.transform == b.transform && a.color_matrix == b.color_matrix &&
                          a.filters == b.filters && a.render_source == b.render_source &&
                          a.render_target == b.render_target && a.appearance_flags == b.appearance_flags;
        if (!same) return true;
    }
    return false;
}

}  // namespace orvak::client
