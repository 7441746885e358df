// Populating a display list: each icon of a pane tile becomes an entry placed in the list's image, by the map's
// format and the view's direction.

#include <algorithm>
#include <limits>
#include <span>
#include <utility>

#include "client/display/list/map_display.h"
#include "client/display/list/tile_math.h"

namespace orvak::client {

namespace {

/// The ranges of layers that move an icon to a subplane of its own, with the world versions that know them.
constexpr float kEffectsLayer = 5000, kTopDownLayer = 10000, kBackgroundLayer = 20000;
constexpr uint32_t kBackgroundSince = 465, kTopDownSince = 455, kEffectsSince = 460;

// Each range is tested on what the step before left of the layer, so the steps run from the
// highest range down and their shifts add up. With all ranges known, layer 25000 becomes 5000 at
// subplane -64, then 0 at -64 + 16 = -48. A range newer than the world's version leaves the layer
// alone. PlaceEntry reads the kTopDown flag, so this must run before it.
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

/// Moves an icon larger or smaller than a tile to its tile's anchor corner.
void AnchorIcon(MapIcon& entry, const MapIconContext& context) {
    const int tw = context.tile_width, th = context.tile_height;
    const int iw = entry.icon_width, ih = entry.icon_height;
    const uint8_t dir = context.dir;
    int x = entry.x, y = entry.y;
    switch (context.format) {
        // The anchor is the tile's south-west corner on the map, wherever the view puts it: bottom
        // left facing north, bottom right facing east, top right facing south, top left facing
        // west. Image y grows downwards, so an icon 64 high on a tile 32 high moves by 32 - 64 =
        // -32 to keep its bottom on the tile's.
        case MapFormat::kTopDown:
            if (dir == kFacingNorth || dir == kFacingEast) y += th - ih;
            if (dir == kFacingSouth || dir == kFacingEast) x += tw - iw;
            break;
        case MapFormat::kSide:
            y += th - ih;
            if (dir == kFacingSouth || dir == kFacingEast) x += tw - iw;
            break;
        // Here the same corner is the left point of the diamond facing north, the right one facing
        // south, the bottom one facing east and the top one facing west; the last two centre the
        // icon across the tile.
        case MapFormat::kIsometric: {
            const bool wider = entry.width > tw;
            // Counts the tiles a wide icon spans past its first: a width of 96, with tiles and
            // context icons 32 wide, gives 127 / 32 - 1 = 2. The check on the context's icon width
            // avoids a division by zero.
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
    // In a view of 15 by 15, position (2, 3) becomes (12, 11) facing south, (11, 2) facing east
    // and (3, 12) facing west. PlaceEntry still has to flip the row afterwards.
    const int w = context.view_width, h = context.view_height;
    switch (context.dir) {
        case kFacingSouth: return {w - x - 1, h - y - 1};
        case kFacingEast: return {w - y - 1, x};
        case kFacingWest: return {y, h - x - 1};
        default: return {x, y};
    }
}

}  // namespace

// Appends each tile's screen icons, then its map icons, from their ranges in the arena. When the
// list cannot grow, the loop stops and the entries already added stay.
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
    // No groups are folded yet, so there are no children behind the top-level entries.
    list.total_count = list.count;
}

namespace {

void PlaceEntry(MapIcon& entry, const AtomIcon& icon, PixelPoint tile, PixelPoint pixel, const MapIconContext& context,
                const ViewMapping& mapping) {
    const PixelPoint turned = context.RotateOffset(icon.offsets.XY());
    // Taken from the tile before it is turned, so the cell does not depend on the view direction.
    entry.cell = mapping.ViewToMapPacked(tile.x, tile.y);
    auto [x, y] = TurnTile(tile.x - context.view_origin_x, tile.y - context.view_origin_y, context);
    const int w = context.view_width, h = context.view_height;
    const PixelBounds box(icon.bound_x, icon.bound_y, icon.bound_x + icon.bound_width,
                          icon.bound_y + icon.bound_height);
    const int tw = context.tile_width, th = context.tile_height;
    const bool topDownEntry = entry.Has(kTopDown) && context.format != MapFormat::kTopDown;
    if (context.format == MapFormat::kIsometric && !topDownEntry) {
        // The physical box uses the unturned offsets, while the drawn position uses the turned
        // ones: RotateEntryBounds turns the boxes later, and turning here as well would do it
        // twice.
        entry.bounds = box + PixelPoint(pixel.x + icon.offsets.x, pixel.y + icon.offsets.y);
        // Both axes are scaled by the tile width. With tiles 32 wide and no offsets, one step in x
        // moves the entry 16 right and 8 down, one step in y 16 right and 8 up.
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
        // This comes before the flip below, so lowering y by 2 moves the row 2 further down.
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
            // The box is still in map directions, so the edge to stretch is the one that
            // RotateEntryBounds will turn into y0. It only ever grows: facing north, a y0 of 8
            // becomes 0 and one of -4 stays.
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
        // On tiles that are not square the offset is scaled to the tile height: 16 with a height
        // of 48 and an icon width of 32 gives 16 * 48 / 32 = 24. Multiplying first keeps the
        // precision.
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
    // An entry tied to a map edge counts from the view's origin on that axis, others from the
    // screen's; the two axes are decided separately.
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
    // AnchorIcon is not run for screen entries, so the icon's height is taken off here to get from
    // its bottom to its top: row 3 of 32 pixels, an icon 32 high and a y offset of 8 give 96 - 32
    // - 8 = 56.
    int y = tileY * context.tile_height - entry.icon_height - icon.offsets.z - icon.offsets.y;
    if (edgeY) y += icon.screen_height;
    entry.y = static_cast<int16_t>(y);
}

}  // namespace

// Returns false as soon as the list cannot grow; entries finished before that remain counted.
bool AddAtomIconsToList(MapIconList& list, std::span<const AtomIcon> icons, PixelPoint tile, PixelPoint pixel,
                        const ViewMapping& mapping, const TmovieFrame* mapText, const TmovieFrame* screenText) {
    const MapIconContext& context = list.context;
    for (const AtomIcon& icon : icons) {
        // The reference below is taken after growing, which may move the entries.
        if (list.count == list.capacity && !list.IncMapIcons()) return false;
        MapIcon& entry = list.icons[list.count];
        static_cast<MapIconBase&>(entry) = icon;
        // Clears whatever placement the slot held before.
        static_cast<MapIconPlace&>(entry) = MapIconPlace();
        entry.width = icon.IsPlaneMaster() ? context.pixel_width : icon.icon_width;
        entry.height = icon.IsPlaneMaster() ? context.pixel_height : icon.icon_height;
        ApplyLayerRanges(entry, context.format, list.world_version);
        // Done after the layer ranges, since an infinite layer would pass their tests and shift
        // the subplane. The tile-sized icon also makes AnchorIcon's shifts zero.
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
        // Without its particles the entry must lose the flag, or SetEntryBounds would widen its
        // box by them.
        if (entry.Has(kParticles) && !list.UseParticles(entry)) entry.flags &= ~uint32_t{kParticles};
        if (entry.Has(kHasColorMatrix)) {
            entry.color_matrix = list.AddColorMatrix(&icon.color_matrix);
            // An entry is tinted by its matrix or by its colour, not both; ApplyClientColor keeps
            // to the same rule.
            entry.color = kNoColor;
        }
        if (entry.filters && !list.AddFilter(entry.filters)) entry.filters = nullptr;
        // SetBounds looks up render targets only when this is set.
        if (!entry.render_source.IsEmpty() || !entry.render_target.IsEmpty()) list.has_targets = true;
        if (entry.Has(kScreenObject)) {
            PlaceScreenEntry(entry, icon, tile, context, list.world_version);
            if (screenText) entry.text_frame = *screenText;
        } else {
            PlaceEntry(entry, icon, tile, pixel, context, mapping);
            // Must follow PlaceEntry, whose position and tile it adjusts.
            AnchorIcon(entry, context);
            if (mapText) entry.text_frame = *mapText;
        }
        if (!entry.maptext.IsEmpty()) {
            // Turns an offset from the icon's bottom into one from its top: 4 up, with text 12
            // high on an icon 32 high, gives 16.
            entry.maptext_y = static_cast<int16_t>(entry.icon_height - entry.maptext_height - entry.maptext_y);
        }
        // Serials start at 1 and follow the order of adding.
        entry.serial = ++list.count;
    }
    return true;
}

}  // namespace orvak::client
