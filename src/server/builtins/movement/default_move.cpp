/*
 * Carries out a default move in one of three ways. Worlds before pixel movement go by whole
 * locations in `MoveByTile`, unless the destination turf has entries in `overlaps`. Otherwise
 * `MoveBox` compares the start and target boxes: a near target on the same level is reached by a
 * slide in small parts, anything else by a single jump. Each way works through a `MoveRecord`,
 * whose mover can vanish while script code runs, so it is checked again before success is
 * reported.
 */
#include "server/builtins/movement/default_move.h"

#include <algorithm>
#include <cmath>

#include "server/builtins/movement/box_move.h"
#include "server/builtins/movement/directions.h"
#include "server/model/appearances/atom_appearance.h"
#include "server/model/map/movable_geometry.h"
#include "server/model/map/passability.h"
#include "server/model/world/turfs.h"

namespace orvak::server {
namespace {

constexpr uint32_t kPixelMovementVersion = 490;

/// Further than across any map.
constexpr float kLongestStep = 1e9f;

void FaceDestination(const MoveRecord& record, uint8_t dir) {
    // A direction of 0 leaves the facing to the two locations. `GetDirTurfs` gives south if either
    // is no turf.
    if (dir == 0) SetAtomDir(record.MoverValue(), GetDirTurfs(record.OldLoc(), record.NewLoc()));
}

/// How worlds moved before there were bounding boxes.
bool MoveByTile(const MoveRecord& record) {
    const bool changesArea = record.OldArea() != record.NewArea();
    if (!record.AskExit(record.OldLoc())) return false;
    // Areas are asked only when the area changes and the location is itself a turf. The location
    // is asked before its area, and a refusal ends the asking.
    if (changesArea && record.OldLoc().Is(ValueTag::kTurf) && !record.AskExit(record.OldArea())) return false;

    const bool entersLoc = record.AskEnter(record.NewLoc());
    if (!entersLoc || (changesArea && record.NewLoc().Is(ValueTag::kTurf) && !record.AskEnter(record.NewArea()))) {
        record.Bump(FirstDenseAt(record.NewLoc()));
        return false;
    }

    if (!record.Arrive()) return false;
    record.TellOldLoc();
    record.TellNewLoc();
    return true;
}

bool MovesByTile(Value newLoc) {
    if (WorldVersion() >= kPixelMovementVersion) return false;
    const TurfExtra* extra = newLoc.Is(ValueTag::kTurf) ? GetTurfExtra(newLoc.datum) : nullptr;
    return !extra || extra->overlaps.empty();
}

/// Finite, and for a tile mover rounded away from zero to whole tiles.
float UsableStep(float step, float tileSize, bool isTileMover) {
    step = std::isnan(step) ? 0 : std::clamp(step, -kLongestStep, kLongestStep);
    // With 32-pixel tiles a step of 10 becomes 32 and one of -33 becomes -64. NaN is replaced
    // above because clamping would let it through.
    return isTileMover ? std::copysign(std::ceil(std::fabs(step) / tileSize) * tileSize, step) : step;
}

/// The mover's box at its destination; nothing when that is no turf.
std::optional<PlacedBox> TargetBox(const Movable& mover, Value newLoc, PixelVector steps) {
    const std::optional<TurfPoint> tile = TurfValueToXYZ(newLoc);
    if (!tile) return std::nullopt;
    if (WorldVersion() < kPixelMovementVersion) steps = {};
    const bool isTileMover = IsTileMover(mover);
    const SimpleBounds bounds = mover.bounds;
    const PlacedBox box{*tile,
                        {bounds.pos.x + UsableStep(steps.x, TileSize().x, isTileMover),
                         bounds.pos.y + UsableStep(steps.y, TileSize().y, isTileMover)},
                        {1.0f * bounds.size.w, 1.0f * bounds.size.h}};
    return box.Normalised();
}

bool IsWithin(PixelVector step, PixelVector limit) {
    return std::fabs(step.x) <= limit.x + kPixelTolerance && std::fabs(step.y) <= limit.y + kPixelTolerance;
}

bool IsSlide(const Movable& mover, const PlacedBox& start, const PlacedBox& target) {
    // Reach is at least one tile on each axis, so a step to a neighbouring tile is a slide even
    // for a mover with a step size of 8.
    const PixelVector reach{std::max(mover.stepSize, TileSize().x), std::max(mover.stepSize, TileSize().y)};
    return start.tile.z == target.tile.z && IsWithin(start.OffsetTo(target), reach);
}

bool LiesOnMap(const PlacedBox& box) {
    const PlacedBox farCorner{.tile = {world.map.extent.MaxX(), world.map.extent.MaxY()}};
    // What is left between the box and the far edges. A negative corner or a negative room means
    // that the box sticks out over the map.
    const PixelVector room = box.OffsetTo(farCorner) - box.size;
    return std::min({box.corner.x, box.corner.y, room.x, room.y}) > -kPixelTolerance;
}

/// The next part of a slide: no longer than the box or a tile, so that it passes through nothing.
PixelVector NextSubStep(const Movable& mover, PixelVector size, PixelVector remaining) {
    const float across = std::fabs(remaining.x);
    const float up = std::fabs(remaining.y);
    const PixelVector limit =
        IsTileMover(mover) ? TileSize() : PixelVector{std::min(size.x, TileSize().x), std::min(size.y, TileSize().y)};
    if (IsWithin(remaining, limit)) return remaining;
    if (IsTileMover(mover)) {
        // A tile mover goes straight or diagonally by whole tiles, and an axis is left out when it
        // has at most half the distance of the other. With 32-pixel tiles, (64, 20) gives (32, 0),
        // while (64, 40) gives (32, 32).
        return {across > up / 2 ? std::copysign(limit.x, remaining.x) : 0,
                up > across / 2 ? std::copysign(limit.y, remaining.y) : 0};
    }
    // Both axes shrink by the same factor, which keeps the direction: (48, 12) with a limit of 32
    // each way becomes (32, 8).
    return remaining * (1 / std::max(across / limit.x, up / limit.y));
}

bool IsAt(Value mover, const PlacedBox& place) {
    const std::optional<PlacedBox> box = PlacedBox::Of(mover);
    return box && box->tile.z == place.tile.z && IsWithin(box->OffsetTo(place), {kPixelTolerance, kPixelTolerance});
}

/// It ends where the mover is stopped, or is taken elsewhere by a proc. Nothing when it does not move at all.
std::optional<float> SlideInSteps(const MoveRecord& whole, uint8_t dir, const PlacedBox& start,
                                  const PlacedBox& target) {
    std::optional<float> distance;
    PlacedBox reached = start;
    do {
        reached.corner = reached.corner + NextSubStep(*whole.Mover(), start.size, reached.OffsetTo(target));
        reached = reached.Normalised();
        // Each part is a move of its own with its own record, so its turfs and movables are asked
        // and told before the next part begins.
        MoveRecord part(whole.Usr(), *whole.Mover(), GetTurfAt(reached.tile));
        FaceDestination(part, dir);
        const std::optional<float> moved = BoxMove(part, reached).Slide();
        if (!moved) break;
        distance = distance.value_or(0) + *moved;
    } while (IsAt(whole.MoverValue(), reached) && !reached.OffsetTo(target).IsZero());
    return distance;
}

float MoveBox(MoveRecord& record, uint8_t dir, PixelVector steps) {
    const std::optional<PlacedBox> start = PlacedBox::Of(record.MoverValue());
    const std::optional<PlacedBox> target = TargetBox(*record.Mover(), record.NewLoc(), steps);
    if (start && target && IsSlide(*record.Mover(), *start, *target)) {
        const std::optional<float> distance = SlideInSteps(record, dir, *start, *target);
        if (!distance || !record.Mover()) return 0;
        const bool isOnGrid = !UsesPixelMovement(*record.Mover(), BigBoxes::kOfWholeTilesAreTileMovers);
        // A slide of next to no length still succeeded, so it gives 1, as 0 would mean failure.
        return isOnGrid || *distance < kPixelTolerance ? 1 : SnapToWhole(*distance);
    }

    // The steps may carry the box onto another turf than the one that was named: 40 pixels on
    // 32-pixel tiles end one tile further.
    if (target) record.Redirect(GetTurfAt(target->tile));
    FaceDestination(record, dir);
    return (!target || LiesOnMap(*target)) && BoxMove(record, target).Jump() && record.Mover();
}

}  // namespace

float DefaultMove(Value usr, Value mover, Value newLoc, uint8_t dir, PixelVector steps) {
    const Movable* movable = GetMovable(mover);
    if (!movable) return 0;
    // Happens before the destination is checked, so a move that fails can still turn the mover.
    SetAtomDir(mover, dir);
    if (!IsAtomTag(newLoc.tag) || !IsTurfIdInMap(newLoc)) return 0;

    MoveRecord record(usr, *movable, newLoc);
    if (!MovesByTile(newLoc)) return MoveBox(record, dir, steps);
    FaceDestination(record, dir);
    return MoveByTile(record) && record.Mover();
}

}  // namespace orvak::server
