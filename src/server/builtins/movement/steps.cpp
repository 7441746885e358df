/*
 * Turns each kind of step into one call of the mover's Move proc. The step functions first choose
 * a direction, by path search, by bearing or at random, and a direction of 0 ends the attempt
 * without a call. The others go through StepBuiltin to MoveInDirection, which decides whether Move
 * gets a new location or the present one with pixel offsets.
 */
#include "server/builtins/movement/steps.h"

#include "server/builtins/movement/directions.h"
#include "server/builtins/receivers.h"
#include "server/model/appearances/atom_appearance.h"
#include "server/model/map/locations.h"
#include "server/model/values/script_calls.h"
#include "server/model/world/turfs.h"

namespace orvak::server {
namespace {

OwnedValue CallMove(Value usr, Value mover, std::initializer_list<Value> args) {
    return OwnedValue::Adopt(CallProcByName(usr, kServerQuery, FixedName::kMove, mover, args));
}

bool AreOnOneLevel(Value first, Value second) {
    const std::optional<TurfPoint> a = TurfValueToXYZ(first);
    const std::optional<TurfPoint> b = TurfValueToXYZ(second);
    return a && b && a->z == b->z;
}

bool StepIfAny(Value mover, uint8_t dir, float speed) {
    return dir != 0 && StepBuiltin(mover, dir, speed);
}

}  // namespace

bool StepBuiltin(Value mover, uint8_t dir, float speed) {
    const Value here = GetValueTurf(mover);
    // A pixel mover may step without leaving its tile, so it passes its own turf. A grid mover
    // needs a different turf, and fails at once if there is none.
    const Value next = IsPixelMover(mover) ? here : StepTurf3D(here, dir);
    if (!IsPixelMover(mover) && (next.IsNull() || next == here)) return false;
    return ValueIsTrue(MoveInDirection(mover, mover, next, dir, speed).Get());
}

bool StepToBuiltin(Value mover, Value target, int minTiles, float speed) {
    const uint8_t dir = FindPathStep(mover, target, minTiles, speed);
    if (IsPixelMover(mover)) {
        if (minTiles == 0) SetAtomDir(mover, dir);
    } else if (dir != 0 || minTiles == 0) {
        // On the grid the mover turns the way it is about to step. If no step was found, it turns
        // towards the target, but only when minTiles is 0; with a larger distance it keeps its
        // facing.
        if (const uint8_t facing = dir != 0 ? dir : GetDirBetween(mover, target)) SetAtomDir(mover, facing);
    }
    return StepIfAny(mover, dir, speed);
}

bool StepAwayBuiltin(Value mover, Value target, int maxTiles, float speed) {
    return StepIfAny(mover, StepAwayDir(mover, target, maxTiles, speed), speed);
}

bool StepTowardsBuiltin(Value mover, Value target, float speed) {
    return StepIfAny(mover, GetDirBetween(mover, target), speed);
}

bool StepRandBuiltin(Value mover, FirstTry firstTry, float speed) {
    return StepIfAny(mover, StepRandDir(mover, speed, firstTry), speed);
}

OwnedValue MoveInDirection(Value usr, Value mover, Value newLoc, uint8_t dir, float speed) {
    // An image is put at the location directly, without a call of Move.
    if (mover.Is(ValueTag::kImage)) return NumberResult(SetAtomLoc(mover, newLoc));
    const Movable* movable = GetMovable(mover);
    if (!movable) return NumberResult(0);

    if (!usr.Is(ValueTag::kMob)) usr = MakeNumberValue(0);
    const Value direction = MakeNumberValue(dir);
    // A change of level cannot be told as an offset from the present tile, so a pixel mover then
    // gets the location, as a grid mover does.
    if (!UsesPixelMovement(*movable) || !AreOnOneLevel(movable->loc, newLoc))
        return CallMove(usr, mover, {newLoc, direction});

    // Written as a negation so that NaN falls back too. The order is the given speed, then the
    // mover's step size, then the width of a tile.
    if (!(speed > 0)) speed = movable->stepSize > 0 ? movable->stepSize : TileSize().x;
    const PixelShift way = UnitStep(dir);
    // Offsets count from the present tile: a stepX of 4 and a speed of 8 give 12 when way.x is 1.
    // Diagonal steps add the full speed on both axes.
    return CallMove(usr, mover,
                    {movable->loc, direction, MakeNumberValue(movable->stepX + static_cast<float>(way.x) * speed),
                     MakeNumberValue(movable->stepY + static_cast<float>(way.y) * speed)});
}

bool CallMoveWithLoc(Value usr, Value atom, Value location) {
    return ValueIsTrue(CallMove(usr, atom, {location}).Get());
}

}  // namespace orvak::server
