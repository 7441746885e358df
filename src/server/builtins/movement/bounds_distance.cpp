/*
 * Measures the gap between two atoms' boxes by placing both on one pixel scale, from their tiles
 * and their bounds within them, and comparing each axis separately.
 */
#include "server/builtins/movement/bounds_distance.h"

#include <algorithm>
#include <limits>

#include "server/model/map/atom_geometry.h"
#include "server/model/map/locations.h"
#include "server/model/map/turfs.h"

namespace orvak::server {
namespace {

std::optional<TurfPoint> TileOf(Value atom) {
    return TurfValueToXYZ(atom.Is(ValueTag::kTurf) ? atom : GetValueLoc(atom));
}

/// Along one axis, when the second box begins `offset` after the first.
float Gap(float offset, int firstLength, int secondLength) {
    // With both lengths 32, an offset of 40 or -40 gives 8, and an offset of 10 gives -22, an
    // overlap.
    return std::max(offset - static_cast<float>(firstLength), -(static_cast<float>(secondLength) + offset));
}

}  // namespace

float BoundsDistance(Value first, Value second) {
    const std::optional<TurfPoint> from = TileOf(first);
    const std::optional<TurfPoint> to = TileOf(second);
    if (!from || !to || from->z != to->z) return std::numeric_limits<float>::infinity();

    const PixelBox a = GetAtomPixelBounds(first);
    const PixelBox b = GetAtomPixelBounds(second);
    const float x = static_cast<float>((to->x - from->x) * world.tile.iconWidth) + b.x - a.x;
    const float y = static_cast<float>((to->y - from->y) * world.tile.tileHeight) + b.y - a.y;
    // The boxes overlap only if both axes do, so the larger gap decides; it is not a diagonal
    // distance.
    return std::max(Gap(x, a.width, b.width), Gap(y, a.height, b.height));
}

}  // namespace orvak::server
