/*
 * Measures distances between bounding boxes and shortens steps so that they end at an obstacle or
 * at the map's edge. The rest is built on OffsetTo and GapTo, which give signed distances for each
 * axis. SweepBoxes and ClipAtMapEdges scale both axes of a step by one fraction, so a shortened
 * step keeps its direction.
 */
#include "server/builtins/movement/placed_box.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "server/model/map/locations.h"
#include "server/model/world/turfs.h"

namespace orvak::server {
namespace {

/// The fraction of a step along one axis after which it has covered `room`.
float FractionWithin(float room, float step) {
    // An axis without movement sets no limit, hence 1. Room of 8 for a step of 32 gives 0.25; room
    // of 40 gives 1, and negative room gives 0.
    return step == 0 ? 1 : std::clamp(room / std::fabs(step), 0.0f, 1.0f);
}

/// The fraction of a step along one axis at which a gap closes.
float FractionUntilContact(float gap, float step) {
    // Here an axis without movement gives 0, since SweepBoxes takes the larger fraction and such
    // an axis must not delay the contact.
    return step == 0 ? 0 : FractionWithin(gap, step);
}

/// How deep the two overlap after the step, along the axis where that is least; negative when they are apart.
float DepthAfter(PlacedBox mover, PixelVector step, const PlacedBox& obstacle) {
    mover.corner = mover.corner + step;
    const PixelVector gap = mover.GapTo(obstacle);
    // Boxes overlap only if both gaps are negative, so the larger gap decides. Gaps of -10 and -4
    // give a depth of 4; gaps of -10 and 6 give -6.
    return -std::max(gap.x, gap.y);
}

}  // namespace

float PixelVector::Length() const {
    return std::max(std::fabs(x), std::fabs(y));
}

PixelVector TileSize() {
    return {static_cast<float>(world.tile.iconWidth), static_cast<float>(world.tile.tileHeight)};
}

std::optional<PlacedBox> PlacedBox::Of(Value atom) {
    const std::optional<TurfPoint> tile = TurfValueToXYZ(atom.Is(ValueTag::kTurf) ? atom : GetValueLoc(atom));
    if (!tile) return std::nullopt;
    const PixelBox box = GetAtomPixelBounds(atom);
    return PlacedBox{*tile, {box.x, box.y}, {static_cast<float>(box.width), static_cast<float>(box.height)}};
}

PixelVector PlacedBox::OffsetTo(const PlacedBox& other) const {
    // Tiles are subtracted as integers first, so the float holds only the distance between the
    // boxes and not their place on the map.
    const PixelVector tiles{static_cast<float>(other.tile.x - tile.x) * TileSize().x,
                            static_cast<float>(other.tile.y - tile.y) * TileSize().y};
    return tiles + other.corner - corner;
}

PixelVector PlacedBox::GapTo(const PlacedBox& other) const {
    const PixelVector offset = OffsetTo(other);
    // At most one of the two sides is positive. For boxes 32 wide, an offset of 40 gives a gap of
    // 8, and an offset of 20 gives -12.
    return {std::max(offset.x - size.x, -offset.x - other.size.x),
            std::max(offset.y - size.y, -offset.y - other.size.y)};
}

bool PlacedBox::Overlaps(const PlacedBox& other) const {
    return tile.z == other.tile.z && DepthAfter(*this, {}, other) > kPixelTolerance;
}

PlacedBox PlacedBox::Normalised() const {
    PlacedBox box = *this;
    Value turf = GetTurfAt(tile);
    MapPositionToCell(turf, box.corner.x, box.corner.y);
    // If the position leads to no turf, the box keeps the tile it had.
    box.tile = TurfValueToXYZ(turf).value_or(tile);
    return box;
}

std::vector<Value> PlacedBox::CoveredTurfs() const {
    const Value own = GetTurfAt(tile);
    std::vector<Value> turfs =
        CollectCoveredTurfs(own, {corner.x, corner.y, static_cast<int>(size.x), static_cast<int>(size.y)});
    if (!own.IsNull()) turfs.push_back(own);
    return turfs;
}

float BoundsDistance(Value first, Value second) {
    const std::optional<PlacedBox> from = PlacedBox::Of(first);
    const std::optional<PlacedBox> to = PlacedBox::Of(second);
    if (!from || !to || from->tile.z != to->tile.z) return std::numeric_limits<float>::infinity();
    const PixelVector gap = from->GapTo(*to);
    return std::max(gap.x, gap.y);
}

Contact SweepBoxes(const PlacedBox& mover, const PlacedBox& obstacle, PixelVector planned, PixelVector& allowed) {
    const float depth = DepthAfter(mover, allowed, obstacle);
    // An obstacle is ignored if either the step as shortened so far or the planned one ends clear
    // of it.
    if (depth < -kPixelTolerance || DepthAfter(mover, planned, obstacle) <= -kPixelTolerance) return Contact::kNone;
    if (depth < kPixelTolerance) return Contact::kTouches;

    // They meet when the later of the two gaps closes.
    const PixelVector gap = mover.GapTo(obstacle);
    // With gaps of 8 and -32 and an allowed step of 32 along x, the fractions are 0.25 and 0, so 8
    // pixels remain. Boxes that overlap from the start give 0 for both, and the mover stays put.
    allowed = allowed * std::max(FractionUntilContact(gap.x, allowed.x), FractionUntilContact(gap.y, allowed.y));
    return Contact::kBlocks;
}

PixelVector ClipAtMapEdges(const PlacedBox& mover, PixelVector step) {
    const MapExtent& extent = world.map.extent;
    // A default box lies at the map's lower left corner, so this is the room to the left and
    // below. The next line measures the room to the right and above.
    const PixelVector behind = PlacedBox().OffsetTo(mover);
    const PixelVector ahead = mover.OffsetTo({.tile = {extent.MaxX(), extent.MaxY()}}) - mover.size;
    return step * std::min(FractionWithin(step.x < 0 ? behind.x : ahead.x, step.x),
                           FractionWithin(step.y < 0 ? behind.y : ahead.y, step.y));
}

}  // namespace orvak::server
