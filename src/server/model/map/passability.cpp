/*
 * Answers from density whether a mover could stand on a turf, and what would stop it.
 * HoldsUnderMover is the common frame: it runs a test on the turf and, for pixel movers, on the
 * other tiles that TilesUnderMover finds under the box. The tests look at the ground through
 * DenseGround and at movables through FindAtTurf, which searches the turf's contents before those
 * that reach in from elsewhere. TurfStepBlockForMob joins both, ground first, and grades the
 * obstacle.
 */
#include "server/model/map/passability.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "server/model/appearances/appearance_pool.h"
#include "server/model/map/atom_geometry.h"
#include "server/model/map/locations.h"
#include "server/model/world/turfs.h"

namespace orvak::server {
namespace {

// An id without an appearance counts as not dense.
bool IsDense(AppearanceId id) {
    const Appearance* appearance = GetAppearance(id);
    return appearance && appearance->flags.Has(AppearanceFlag::kDense);
}

/// The turf or its area, whichever is dense first; else null.
Value DenseGround(Value turf) {
    const MapCell* cell = GetTurfCellOfValue(turf);
    if (!cell) return kNullValue;
    // The turf comes before its area, so when both are dense the caller is told of the turf.
    if (IsDense(cell->appearance)) return turf;
    const Area* area = GetArea(cell->area);
    return area && IsDense(area->appearance) ? Value{ValueTag::kArea, cell->area} : kNullValue;
}

/// The first movable on the turf, or else reaching into it, that passes the test.
template <typename Test>
const Movable* FindAtTurf(Value turf, bool withOverlaps, Test test) {
    const TurfExtra* extra = turf.Is(ValueTag::kTurf) ? GetTurfExtra(turf.datum) : nullptr;
    if (!extra) return nullptr;
    if (const Movable* found = FindInContents(extra->contents, test); found || !withOverlaps) return found;
    // Relies on each value in `overlaps` being a live movable.
    const auto found = std::ranges::find_if(extra->overlaps, [&](Value movable) { return test(*GetMovable(movable)); });
    return found != extra->overlaps.end() ? GetMovable(*found) : nullptr;
}

/// The tiles under a pixel mover's box, were it on this turf. Nothing when the box would begin before the map.
std::optional<TileRange> TilesUnderMover(Value turf, const Movable& mover) {
    // Pulls both ends of the box inwards, so that a box ending right on a tile's edge does not
    // count the next tile. With tiles 32 wide, a box from 0 to 32 ends in tile floor(31.999 / 32)
    // = 0, while one from 5 to 37 ends in tile 1.
    constexpr float kTolerance = 1.0f / 1024;
    const auto tileOf = [](float pixel, int tileSize) {
        return FloatToInt16Clamped(std::floor(pixel / static_cast<float>(tileSize)));
    };
    const TurfPoint at = world.map.extent.PointOf(turf.datum);
    const PixelBox box = GetMovableBox(mover);
    const TileRange range{at.x + tileOf(box.x + kTolerance, world.tile.iconWidth),
                          at.y + tileOf(box.y + kTolerance, world.tile.tileHeight),
                          at.x + tileOf(box.x + static_cast<float>(box.width) - kTolerance, world.tile.iconWidth),
                          at.y + tileOf(box.y + static_cast<float>(box.height) - kTolerance, world.tile.tileHeight),
                          at.z};
    // Coordinates count from 0, so a negative one lies before the map.
    return range.x1 >= 0 && range.y1 >= 0 ? std::optional(range) : std::nullopt;
}

/// Whether the test holds for the turf and for every other under a pixel mover's box, where it is given null for a
/// place beyond the map's far edges. False when the box would begin before the map.
template <typename Test>
bool HoldsUnderMover(Value turf, const Movable& mover, Test test) {
    // The turf itself is tested even when the box is offset from it. For a tile mover this is the
    // whole test.
    if (!test(turf)) return false;
    if (!UsesPixelMovement(mover)) return true;
    const std::optional<TileRange> range = TilesUnderMover(turf, mover);
    if (!range) return false;

    const MapExtent& extent = world.map.extent;
    // MaxX and MaxY are one past the last index. A single null stands for all places beyond them,
    // and the loops below are cut off at the edge.
    if ((range->x2 >= extent.MaxX() || range->y2 >= extent.MaxY()) && !test(kNullValue)) return false;
    for (int y = range->y1; y <= std::min(range->y2, extent.MaxY() - 1); ++y) {
        for (int x = range->x1; x <= std::min(range->x2, extent.MaxX() - 1); ++x) {
            // The turf has passed already and is not asked again. The first failure ends the
            // search, which matters to tests that gather a result as they go.
            if (const Value other = GetTurfAt({x, y, range->z}); other != turf && !test(other)) return false;
        }
    }
    return true;
}

/// Pixel movers settle among themselves by their boxes, which is not a matter of turfs.
StepBlock BlockByMovables(Value turf, const Mob& mover) {
    const bool isPixelMover = UsesPixelMovement(mover);
    StepBlock block = StepBlock::kFree;
    // For a tile mover, movables that reach in from other turfs count too; for a pixel mover, just
    // the turf's own contents.
    const Movable* blocker = FindAtTurf(turf, !isPixelMover, [&](const Movable& other) {
        if (&other == &mover || !IsDense(other.appearance) || (isPixelMover && UsesPixelMovement(other))) return false;
        if (!other.IsMob() || std::ranges::count(static_cast<const Mob&>(other).group, mover.Id()) == 0) return true;
        // Noted but reported as no match, so that the search goes on: if a mob with the mover in
        // its group comes first and a dense obj second, the obj is found and the answer is
        // kByMovable.
        block = StepBlock::kBySwapping;
        return false;
    });
    return blocker ? StepBlock::kByMovable : block;
}

}  // namespace

Value FirstDenseAt(Value turf) {
    if (const Value ground = DenseGround(turf); !ground.IsNull()) return ground;
    const Movable* found = FindAtTurf(turf, false, [](const Movable& movable) { return IsDense(movable.appearance); });
    return found ? found->self : kNullValue;
}

Value FirstDenseBlocker(Value turf, Blockers blockers) {
    if (const Value ground = DenseGround(turf); !ground.IsNull()) return ground;
    const Movable* found = FindAtTurf(turf, true, [&](const Movable& movable) {
        // With kAnyDense the box is not looked at. Otherwise even a movable in the turf's contents
        // must cover the tile to count.
        return IsDense(movable.appearance) && (blockers == Blockers::kAnyDense || MovableCoversTurf(turf, movable));
    });
    return found ? found->self : kNullValue;
}

bool TurfPassableFor(Value turf, const Movable& mover) {
    // A turf value that is off the map is refused, while null or another kind of value passes.
    if (!IsTurfOnMap(turf)) return !turf.Is(ValueTag::kTurf);
    if (!IsDense(mover.appearance)) return true;
    const Blockers blockers = UsesPixelMovement(mover) ? Blockers::kCoveringTheTile : Blockers::kAnyDense;
    return HoldsUnderMover(turf, mover, [&](Value under) {
        const Value blocker = FirstDenseBlocker(under, blockers);
        return blocker.IsNull() || blocker == mover.self;
    });
}

bool TurfDensityAllowsMob(Value turf, const Mob& mob) {
    // A mob without an appearance does not pass dense ground, although IsDense is false for it.
    const bool passesDenseGround = GetAppearance(mob.appearance) && !IsDense(mob.appearance);
    return IsTurfOnMap(turf) && HoldsUnderMover(turf, mob, [&](Value under) {
               const MapCell* cell = GetTurfCellOfValue(under);
               // The null given for places beyond the far edges has no cell, so a box that sticks
               // out there fails.
               return cell && GetAppearance(cell->appearance) && (passesDenseGround || DenseGround(under).IsNull());
           });
}

StepBlock TurfStepBlockForMob(Value turf, const Mob& mob) {
    if (!turf.Is(ValueTag::kTurf)) return StepBlock::kFree;
    // Comes before the density check below, because a mob that is not dense still needs map cells
    // with an appearance under it.
    if (!TurfDensityAllowsMob(turf, mob)) return StepBlock::kByGround;
    if (!IsDense(mob.appearance)) return StepBlock::kFree;

    StepBlock worst = StepBlock::kFree;
    // The returned bool is dropped, as the result gathers in `worst`. This relies on StepBlock
    // being declared from mildest to worst. The search goes on past kBySwapping, since a later
    // tile may hold something harder, and stops at kByMovable, the worst that BlockByMovables
    // returns.
    HoldsUnderMover(turf, mob, [&](Value under) {
        worst = std::max(worst, BlockByMovables(under, mob));
        return worst <= StepBlock::kBySwapping;
    });
    return worst;
}

}  // namespace orvak::server
