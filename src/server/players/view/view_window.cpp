// Where a view lies on the map. Both axes follow the same rules.

#include <algorithm>

#include "server/model/appearances/appearance_lookup.h"
#include "server/model/map/drawn_rects.h"
#include "server/model/map/locations.h"
#include "server/model/values/strings.h"
#include "server/model/world/turfs.h"
#include "server/players/view/client_view.h"
#include "world_format/values/screen_loc.h"

namespace orvak::server {
namespace {

/// The window reaches this far beyond the view on each side, for what is about to glide in.
constexpr int kPadding = 1;

// What places the view along one axis, in tiles counted from 0 unless a name says pixels.
// `DescribeAxes` fills the fields up to `eye` by position, so their order here must match its
// initializers; the last two are measured afterwards.
struct Axis {
    int viewTiles = 0;
    int lazyTiles = 0;
    int mapTiles = 0;
    int tilePixels = 0;
    // `PlaceWindow` heeds a limit only where it falls on the map, so -1 stands for none. The end
    // is exclusive.
    int limitBegin = -1;
    int limitEnd = -1;

    int eye = 0;
    int eyePixels = 0;  ///< The size of its bounds.
    int eyeOffset = 0;  ///< From the middle of its tile to its own middle.
};

struct Axes {
    Axis x;
    Axis y;
};

Axes DescribeAxes(const ClientView& view, TurfPoint eye) {
    const MapExtent& map = world.map.extent;
    const TileBox& limit = view.edgeLimit;
    Axes axes{{view.width, view.lazyWidth, map.MaxX(), world.tile.iconWidth, limit.left, limit.right, eye.x},
              {view.height, view.lazyHeight, map.MaxY(), world.tile.tileHeight, limit.bottom, limit.top, eye.y}};

    // An eye that is no movable, or does not stand directly on a turf, counts as exactly one tile
    // with no step, which makes its offset 0.
    const Movable* movable = GetMovable(view.eye.Get());
    const auto measure = [](Axis& axis, float step, int pixels) {
        axis.eyePixels = pixels;
        // Half of what the bounds exceed the tile by is added to the step. With 32-pixel tiles,
        // bounds of 64 and a step of 4 give 4 + (64 - 32) / 2 = 20. A fractional step is cut
        // toward zero.
        axis.eyeOffset = static_cast<int>(step) + (pixels - axis.tilePixels) / 2;
    };
    const bool isOnMap = movable && movable->IsOnTurf();
    measure(axes.x, isOnMap ? movable->stepX : 0, isOnMap ? movable->bounds.size.w : axes.x.tilePixels);
    measure(axes.y, isOnMap ? movable->stepY : 0, isOnMap ? movable->bounds.size.h : axes.y.tilePixels);
    return axes;
}

// On an axis without a lazy size any change of tile counts as leaving. Otherwise the low side is
// judged by whole tiles and the high side by pixels. With 5 lazy tiles, half is 3: an eye 3 tiles
// below the centre has left, while one 2 tiles above it has (3 - 2) * 32 = 32 pixels of room,
// which a 32-pixel eye fills exactly and leaves with an offset of 1.
bool HasLeftLazyBox(const Axis& axis, int centre) {
    if (axis.lazyTiles == 0) return axis.eye != centre;
    const int half = (axis.lazyTiles + 1) / 2;
    if (axis.eye <= centre) return centre - axis.eye >= half;
    return (half - axis.eye + centre) * axis.tilePixels < axis.eyePixels + axis.eyeOffset;
}

/// As near to the eye as keeps the lazy box on the map.
int LazyCentre(const Axis& axis) {
    // On a map of 20 tiles with a lazy size of 5, the centre stays within 2 and 17. A map too
    // small for the box gets its own middle, which also keeps the lower bound of `std::clamp` from
    // exceeding the upper one.
    const int half = axis.lazyTiles / 2;
    return axis.mapTiles / 2 <= half ? axis.mapTiles / 2 : std::clamp(axis.eye, half, axis.mapTiles - half - 1);
}

bool IsLazy(const ClientView& view) {
    return view.lazyWidth != 0 || view.lazyHeight != 0;
}

// Picks the centre before the map edges have their say. A lazy view reads its last centre from
// `virtualEye`, so this has to run before `PrepareClientView` overwrites that.
TurfPoint FollowEye(const ClientView& view, const Axes& axes, TurfPoint eye) {
    if (!IsLazy(view)) return eye;
    const std::optional<TurfPoint> centre = TurfValueToXYZ(view.virtualEye.Get());
    const TurfPoint recentred{LazyCentre(axes.x), LazyCentre(axes.y), eye.z};
    // Without an earlier centre on the same level there is no box to have stayed in, so the view
    // starts afresh around the eye.
    if (!centre || centre->z != eye.z) return recentred;

    const bool movesX = HasLeftLazyBox(axes.x, centre->x);
    const bool movesY = HasLeftLazyBox(axes.y, centre->y);
    // With both sizes set there is one box, and leaving it on either axis recentres both. With one
    // size set, each axis moves alone, and the one without a size follows the eye tile by tile.
    if (view.lazyWidth != 0 && view.lazyHeight != 0) return movesX || movesY ? recentred : *centre;
    return {movesX ? recentred.x : centre->x, movesY ? recentred.y : centre->y, eye.z};
}

// Where the view ends up on one axis. `begin` and `end` are a half-open range of tiles, `offset`
// is in pixels, and bounds of -1 mean that none apply.
struct Placement {
    int centre = 0;
    int16_t begin = 0;
    int16_t end = 0;
    int16_t offset = 0;
    bool followsPixels = false;
    int16_t boundBegin = -1;
    int16_t boundEnd = -1;
};

// Turns a wanted centre into a tile range. A view that covers the whole allowed stretch shows just
// that stretch; otherwise the window is the view plus its padding, held back from the edges if
// asked.
Placement PlaceWindow(const Axis& axis, int centre, bool stopsAtEdges) {
    const bool limitsEnd = axis.limitEnd > 0 && axis.limitEnd < axis.mapTiles;
    const int edgeEnd = limitsEnd ? axis.limitEnd : axis.mapTiles;
    // A lower limit that is negative, or not below the end, is ignored in favour of the start of
    // the map, so the stretch between the edges is not turned inside out.
    const int edgeBegin = axis.limitBegin >= 0 && axis.limitBegin < edgeEnd ? axis.limitBegin : 0;
    const int padded = axis.viewTiles + 2 * kPadding;
    // Only a map that fits in the view itself is centred: one that is a tile or two wider would leave its edge
    // columns, and a player who stands on them, outside the view for good.
    if (axis.viewTiles >= edgeEnd - edgeBegin) {
        // A view of 15 on a map of 10 gets centre 5 and tiles 0 to 10. There is no padding and no
        // pixel offset, as nothing can scroll, and the pixel bounds keep their -1.
        return {(edgeBegin + edgeEnd) / 2, static_cast<int16_t>(edgeBegin), static_cast<int16_t>(edgeEnd)};
    }

    Placement place{.centre = centre, .followsPixels = axis.lazyTiles == 0};
    if (stopsAtEdges) {
        // These are the outermost centres whose view still fits. A view of 15 on 100 tiles may
        // centre on 7 to 92, since 92 + 7 is the last tile, 99.
        const int lowest = edgeBegin + axis.viewTiles / 2;
        const int highest = std::max(lowest, edgeEnd - (axis.viewTiles + 1) / 2);
        // The comparison is in pixels because an eye on the lowest centre tile may already have
        // stepped outward. At centre 7 with an offset of -5, 219 is below 224, so the view stops
        // at 7 and drops the offset that would have shown what lies beyond the edge.
        const int pixel = centre * axis.tilePixels + (place.followsPixels ? axis.eyeOffset : 0);
        if (pixel < lowest * axis.tilePixels || pixel > highest * axis.tilePixels) {
            place.centre = pixel < lowest * axis.tilePixels ? lowest : highest;
            place.followsPixels = false;
        }
    }
    // With a view of 15, padded to 17, centre 50 gives begin 42 and end 59, which is tiles 42 to
    // 58. The range is not clipped to the map: centre 7 gives a begin of -1.
    place.begin = static_cast<int16_t>(place.centre - padded / 2);
    place.end = static_cast<int16_t>(place.begin + padded);
    if (place.followsPixels) place.offset = static_cast<int16_t>(axis.eyeOffset);
    // Only an axis that follows the eye directly hands on its edge limits as pixel bounds. A lazy
    // one leaves them at -1.
    if (axis.lazyTiles == 0) {
        place.boundBegin = static_cast<int16_t>(axis.limitBegin);
        place.boundEnd = static_cast<int16_t>(axis.limitEnd);
    }
    return place;
}

// Compares with the old values before it overwrites them, so that update flags are raised only for
// a real change.
void StorePlacement(ServerClient& client, const Placement& x, const Placement& y, int level) {
    ClientView& view = client.view;
    const TileBox pixelBounds{x.boundBegin, y.boundBegin, x.boundEnd, y.boundEnd};
    if (std::exchange(view.pixelBounds, pixelBounds) != pixelBounds) client.updateFlags.Set(ClientUpdate::kPixelBounds);
    if (view.offsetX != x.offset || view.offsetY != y.offset) {
        // `RecomputeViewBox` has already run in this pass of `PrepareClientView`, so the view box
        // flag raised here waits for a later one.
        client.updateFlags.Set({ClientUpdate::kEye, ClientUpdate::kOffsets, ClientUpdate::kViewBox});
    }
    view.offsetX = x.offset;
    view.offsetY = y.offset;
    view.window = {x.begin, y.begin, x.end, y.end};
    view.level = level;

    // A turf as the eye does not glide, so there are no pixels to follow even if the placement
    // would allow it.
    const bool eyeMoves = IsMovableTag(view.eye->tag);
    view.followsPixelsX = eyeMoves && x.followsPixels;
    view.followsPixelsY = eyeMoves && y.followsPixels;
}

/// The client's own pixel offsets, as they lie on a screen that is turned to its `dir`.
PixelShift TurnedOffsets(const ServerClient& client) {
    const PixelOffsets offsets = client.pixelOffsets;
    // An offset of (5, 0) becomes (0, -5) when the client faces east and (-5, 0) when it faces
    // south. North and the diagonals leave it as it is.
    switch (client.dir) {
        case kSouth: return {-offsets.x, -offsets.y};
        case kEast: return {offsets.y, -offsets.x};
        case kWest: return {-offsets.y, offsets.x};
        default: return {offsets.x, offsets.y};
    }
}

/// How many tiles the screen objects of the main map reach beyond each side of the view.
std::array<uint16_t, 4> HudExtent(ServerClient& client) {
    const ScreenLocRules rules{.highX = client.view.width,
                               .highY = client.view.height,
                               .iconWidth = world.tile.iconWidth,
                               .iconHeight = world.tile.iconHeight,
                               .extended = true,
                               .anchored = true};
    const PixelShift shift = TurnedOffsets(client);
    std::array<uint16_t, 4> margins{};
    // Rounds up to whole tiles and keeps the larger of old and new: with 32-pixel tiles, 1 pixel
    // needs 1 tile and 33 need 2. Negative reach leaves the margin alone, and 255 is the most it
    // can be.
    const auto reach = [](uint16_t& margin, int pixels, int tilePixels) {
        margin = static_cast<uint16_t>(std::clamp<int>((pixels + tilePixels - 1) / tilePixels, margin, UINT8_MAX));
    };
    for (const ValueBag::Item& item : client.screen.Items()) {
        const PooledAppearance* look = GetValueAppearance(item.key);
        std::string_view text = StringText(look ? look->screenLoc : kNoId);
        ScreenLoc place;
        // Objects without a usable `screen_loc`, and those placed on a named map element, do not
        // widen the main map.
        if (text.empty() || ParseScreenLoc(rules, text, place) == 0 || !place.element.empty()) continue;
        // A location may span a range, so both of its corners are measured. In a view 15 wide, an
        // object at column 16 starts at pixel 480, which is 32 past the last column's 448, and
        // needs a right margin of 1.
        for (const ScreenPoint& point : {place.first, place.second}) {
            const int x = (point.x - 1) * rules.iconWidth + point.pixelX + shift.x;
            const int y = (point.y - 1) * rules.iconHeight + point.pixelY + shift.y;
            reach(margins[0], -x, rules.iconWidth);
            reach(margins[1], -y, rules.iconHeight);
            reach(margins[2], x - (rules.highX - 1) * rules.iconWidth, rules.iconWidth);
            reach(margins[3], y - (rules.highY - 1) * rules.iconHeight, rules.iconHeight);
        }
    }
    return margins;
}

/// A margin grows at once but shrinks only by more than a tile, so that a moving object does not keep resizing it.
void RecomputeViewBox(ServerClient& client) {
    if (!client.updateFlags.Has(ClientUpdate::kViewBox)) return;
    const std::array<uint16_t, 4> before = client.view.margins;
    const std::array<uint16_t, 4> needed = HudExtent(client);
    for (size_t side = 0; side < needed.size(); ++side) {
        // From a margin of 3, a need of 4 is taken at once, a need of 2 changes nothing, and a
        // need of 1 shrinks it to 1.
        if (needed[side] > before[side] || needed[side] + 1 < before[side]) client.view.margins[side] = needed[side];
    }
    // The view is forgotten and the geometry sent only when some margin has really changed.
    if (client.view.margins != before) {
        ForgetClientView(client);
        SendMapGeometry(client);
    }
    client.updateFlags.Clear(ClientUpdate::kViewBox);
}

std::optional<TurfPoint> EyePoint(const ClientView& view) {
    return TurfValueToXYZ(GetValueTurf(view.eye.Get()));
}

// Areas are not marked. The set stops counting as compacted, since its entries are stale from here
// on.
void MarkAllStale(AtomSets& sets) {
    for (IdSet* set : {&sets.turfs, &sets.objs, &sets.mobs}) {
        for (IdSet::Entry& entry : set->Entries()) entry.mark = IdSet::kStale;
    }
    sets.isCompacted = false;
}

}  // namespace

// Brings the margins, the window, the offsets and the virtual eye up to date. The window depends
// on the last virtual eye, so that is replaced at the very end.
void PrepareClientView(ServerClient& client) {
    RecomputeViewBox(client);
    ClientView& view = client.view;
    const std::optional<TurfPoint> eye = EyePoint(view);
    // An eye without a turf leaves an empty window with nothing to follow. Offsets and level keep
    // their last values.
    if (!eye) {
        view.virtualEye = view.eye;
        view.window = {};
        view.followsPixelsX = view.followsPixelsY = false;
        return;
    }

    const Axes axes = DescribeAxes(view, *eye);
    const TurfPoint followed = FollowEye(view, axes, *eye);
    const bool stopsAtEdges = (view.perspective & kEdgePerspective) != 0;
    const Placement x = PlaceWindow(axes.x, followed.x, stopsAtEdges);
    const Placement y = PlaceWindow(axes.y, followed.y, stopsAtEdges);
    StorePlacement(client, x, y, eye->z);

    const TurfPoint centre{x.centre, y.centre, eye->z};
    // A lazy or displaced view is centred on a turf. Otherwise the eye itself serves, so the
    // centre moves along with it.
    view.virtualEye = IsLazy(view) || centre != *eye ? OwnedValue(GetTurfAt(centre)) : view.eye;
}

// Puts the lazy centre back around the eye even if the eye never left the box. The window itself
// changes only with the next `PrepareClientView`.
void RecentreLazyEye(ServerClient& client) {
    ClientView& view = client.view;
    view.virtualEye = view.eye;
    if (const std::optional<TurfPoint> eye = IsLazy(view) ? EyePoint(view) : std::nullopt) {
        const Axes axes = DescribeAxes(view, *eye);
        view.virtualEye = OwnedValue(GetTurfAt({LazyCentre(axes.x), LazyCentre(axes.y), eye->z}));
    }
}

// Falls back on the real eye when the virtual one has no turf.
std::optional<TurfPoint> GetViewCentre(const ServerClient& client) {
    const std::optional<TurfPoint> centre = TurfValueToXYZ(GetValueTurf(client.view.virtualEye.Get()));
    return centre ? centre : EyePoint(client.view);
}

std::optional<ViewBounds> GetClientViewBounds(ServerClient& client) {
    // Asking for the bounds is not a mere read: it can raise update flags and send new map
    // geometry.
    PrepareClientView(client);
    const std::optional<TurfPoint> centre = GetViewCentre(client);
    if (!centre) return std::nullopt;
    const ClientView& view = client.view;
    const PixelOffsets& own = client.pixelOffsets;
    const int tileWidth = world.tile.iconWidth;
    const int tileHeight = world.tile.tileHeight;
    // Pixels and levels count from 1 here. With 32-pixel tiles, a view of 15 centred on tile 50
    // and no offsets, x is 32 * (50 - 7) + 1 = 1377 and the width is 480.
    return ViewBounds{.x = tileWidth * (centre->x - view.width / 2) + view.offsetX + own.x + own.w + 1,
                      .y = tileHeight * (centre->y - view.height / 2) + view.offsetY + own.y + own.z + 1,
                      .width = tileWidth * view.width,
                      .height = tileHeight * view.height,
                      .z = centre->z + 1};
}

// Collects what may be in view around `centre`. It uses the offsets that `PrepareClientView`
// stored, so that has to come first.
void ClientViewScan(ServerClient& client, TurfPoint centre) {
    ClientView& view = client.view;
    // Compacting comes before marking: after `MarkAllStale` every turf, obj and mob entry left
    // from the last scan is stale.
    view.seen.Compact();
    MarkAllStale(view.seen);

    const PixelOffsets& own = client.pixelOffsets;
    const ViewWindow window{
        view.width / 2, view.height / 2, {view.offsetX + own.x, view.offsetY + own.y}, {own.w, own.z}};
    // Whole chunks are merged, so `seen` can hold atoms that lie outside the rectangle.
    for (const AtomSets* chunk : world.grid.ChunksIn(ClientViewPixelRect(window, centre), centre.z)) {
        view.seen.Merge(*chunk);
        for (const auto& [kind, movables] : {std::pair(ValueTag::kObj, &chunk->objs), {ValueTag::kMob, &chunk->mobs}}) {
            for (const IdSet::Entry& entry : movables->Entries()) {
                const Movable* movable = entry.IsGone() ? nullptr : GetMovable({kind, entry.id});
                // The turf beneath a movable is added by its own id, whether or not this chunk
                // lists it. Movables inside something else add none.
                if (movable && movable->IsOnTurf()) view.seen.turfs.Add(movable->loc.datum);
            }
        }
    }
}

}  // namespace orvak::server
