/*
 * Finds how far a box can step before the map's edge or something dense stops it. Step tries the
 * whole length first, and BlockedDistance tells it how much to take off before the next try. The
 * boxes to avoid come from CollectBlockers, which keeps them by turf as long as the BlockerMap
 * lives and does not refresh them, so one instance suits a search during which nothing on the map
 * changes.
 */
#include "server/builtins/movement/blocker_map.h"

#include <algorithm>

#include "server/builtins/movement/directions.h"
#include "server/builtins/movement/move_procs.h"
#include "server/model/map/locations.h"
#include "server/model/world/turfs.h"

namespace orvak::server {
namespace {

/// How far a stretch that moves this way has gone into another.
int Depth(int way, int start, int length, int otherStart, int otherLength) {
    // Without motion on this axis no retreat can clear the overlap, so the other axis must win the
    // `min`. Moving right, a box at 20 of length 32 is 12 into one at 40.
    if (way == 0) return INT32_MAX;
    return way > 0 ? start + length - otherStart : otherStart + otherLength - start;
}

/// How far a stretch that moves this way has gone beyond the map.
int Overhang(int way, int start, int length, int mapLength) {
    return way == 0 ? 0 : std::max(way > 0 ? start + length - mapLength : -start, 0);
}

}  // namespace

std::optional<MapPixelRect> SearchBoxOf(Value atom) {
    // What does not move by pixels takes the box of its turf.
    const std::optional<MapPixelRect> box = GetAtomAbsPixelPos(IsPixelMover(atom) ? atom : GetValueTurf(atom));
    // Far enough from the limits of an int that sums of a few coordinates cannot overflow.
    constexpr int kFarthest = 1 << 28;
    return box && std::max(std::abs(int64_t{box->x}), std::abs(int64_t{box->y})) < kFarthest ? box : std::nullopt;
}

// Edges that only touch do not overlap: a box at 0 of width 32 is clear of one at 32. Levels are
// not compared.
bool BoxesOverlap(const MapPixelRect& a, const MapPixelRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

std::optional<MapPixelRect> BlockerMap::Step(const MapPixelRect& from, uint8_t dir, int length) {
    const PixelShift way = UnitStep(dir);
    // Each blocked try takes off at least one pixel, so the loop ends. With 10 asked and 4
    // blocked, 6 is tried next.
    while (length > 0) {
        const MapPixelRect box{from.x + way.x * length, from.y + way.y * length, from.width, from.height, from.z};
        const int blocked = BlockedDistance(box, way);
        if (blocked == 0) return box;
        length -= blocked;
    }
    return std::nullopt;
}

/// How far the box must go back to be clear of the first thing that it overlaps.
int BlockerMap::BlockedDistance(const MapPixelRect& box, PixelShift way) {
    const MapExtent& extent = world.map.extent;
    const int tileWidth = world.tile.iconWidth;
    const int tileHeight = world.tile.tileHeight;
    const int overhang = std::max(Overhang(way.x, box.x, box.width, extent.MaxX() * tileWidth),
                                  Overhang(way.y, box.y, box.height, extent.MaxY() * tileHeight));
    if (overhang > 0) return overhang;

    // The last pixel belongs to the box, so 32 pixels from 0 stay on the first tile of 32. The
    // clamps matter for an axis without motion, whose overhang is not measured.
    const int lastX = std::min((box.x + box.width - 1) / tileWidth, extent.MaxX() - 1);
    const int lastY = std::min((box.y + box.height - 1) / tileHeight, extent.MaxY() - 1);
    for (int y = std::max(box.y / tileHeight, 0); y <= lastY; ++y) {
        for (int x = std::max(box.x / tileWidth, 0); x <= lastX; ++x) {
            for (const MapPixelRect& blocker : CollectBlockers(GetTurfAt({x, y, box.z}))) {
                if (!BoxesOverlap(box, blocker)) continue;
                // Parting the boxes on one axis is enough, hence the smaller depth.
                return std::min(Depth(way.x, box.x, box.width, blocker.x, blocker.width),
                                Depth(way.y, box.y, box.height, blocker.y, blocker.height));
            }
        }
    }
    return 0;
}

const std::vector<MapPixelRect>& BlockerMap::CollectBlockers(Value turf) {
    const auto [entry, isNew] = byTurf.try_emplace(turf.datum);
    std::vector<MapPixelRect>& blockers = entry->second;
    // An empty list counts as looked at too, so clear tiles are not searched again.
    if (!isNew) return blockers;

    const auto consider = [&](Value atom, Value shape) {
        if (atom == target || DefaultCross(atom, mover)) return;
        if (const std::optional<MapPixelRect> box = SearchBoxOf(shape)) blockers.push_back(*box);
    };
    consider(turf, turf);
    // What contains the turf is judged by its own density but takes the turf's shape.
    consider(GetValueLoc(turf), turf);
    // Contents are looked at only when neither the turf nor its container blocks.
    if (const TurfExtra* extra = blockers.empty() ? GetTurfExtra(turf.datum) : nullptr) {
        ForEachInContents(extra->contents, [&](const Movable& content) { consider(content.self, content.self); });
        for (const Value overlapping : extra->overlaps) consider(overlapping, overlapping);
    }
    return blockers;
}

}  // namespace orvak::server
