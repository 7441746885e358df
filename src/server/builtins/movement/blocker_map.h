#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "server/model/map/atom_geometry.h"

namespace orvak::server {

/// An atom's box in whole pixels. One in a container, or an image, has that of its turf. Nothing off the map.
std::optional<MapPixelRect> SearchBoxOf(Value atom);

bool BoxesOverlap(const MapPixelRect& a, const MapPixelRect& b);

/// What stands in a mover's way by density alone; no script code is asked. Each tile is looked at when a step first
/// comes to it.
class BlockerMap {
public:
    /// Neither of the two is ever in the way.
    BlockerMap(Value mover, Value target) : mover(mover), target(target) {}

    /// Where the box ends after a step of up to `length` pixels along each axis of the direction. Nothing when it
    /// cannot move.
    std::optional<MapPixelRect> Step(const MapPixelRect& from, uint8_t dir, int length);

private:
    int BlockedDistance(const MapPixelRect& box, PixelShift way);
    const std::vector<MapPixelRect>& CollectBlockers(Value turf);

    Value mover;
    Value target;
    std::unordered_map<TurfId, std::vector<MapPixelRect>> byTurf;
};

}  // namespace orvak::server
