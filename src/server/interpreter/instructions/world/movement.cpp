// Steps, walks, directions and distances. An instruction with a speed shares the handler of the one without, whose
// missing last argument reads as 0.

#include <cmath>

#include "server/builtins/movement/bounds_query.h"
#include "server/builtins/movement/directions.h"
#include "server/builtins/movement/steps.h"
#include "server/builtins/movement/walkers.h"
#include "server/interpreter/operation.h"
#include "server/model/map/locations.h"
#include "server/model/tables/lists.h"
#include "server/players/sight/eyesight.h"
#include "server/procs/proc_calls.h"

namespace orvak::server {
namespace {

// Operand 1 is the direction in the instructions that take one, clamped to 0..255.
uint8_t Dir(const Operation& op) {
    return FloatToU8Clamped(op.Number(1));
}

uint16_t MinTiles(const Operation& op) {
    return FloatToU16Clamped(op.Number(2));
}

/// Just out of sight, unless it is given.
uint16_t MaxTiles(const Operation& op) {
    const uint16_t tiles = FloatToU16Clamped(op.Number(2));
    // A distance of 0, which is also how a missing operand reads, selects the view radius plus
    // one: a radius of 5 gives 6. The max with 0 keeps a negative radius from wrapping to a huge
    // number in the unsigned cast.
    return tiles != 0 ? tiles : static_cast<uint16_t>(std::max(world.settings.view.radius + 1, 0));
}

float Speed(const Operation& op, size_t index) {
    // The sign is dropped, so a speed of -4 acts as 4. The index differs between callers because
    // the speed follows whatever other operands the instruction has.
    return std::fabs(op.Number(index));
}

bool StepInDirection(const Operation& op) {
    return StepBuiltin(op[0], Dir(op), Speed(op, 2));
}

bool StepTo(const Operation& op) {
    return StepToBuiltin(op[0], op[1], MinTiles(op), Speed(op, 3));
}

bool StepAway(const Operation& op) {
    return StepAwayBuiltin(op[0], op[1], MaxTiles(op), Speed(op, 3));
}

bool StepTowards(const Operation& op) {
    return StepTowardsBuiltin(op[0], op[1], Speed(op, 2));
}

bool StepRand(const Operation& op) {
    return StepRandBuiltin(op[0], FirstTry::kFacing, Speed(op, 1));
}

template <bool kStep(const Operation&)>
void Stepping(Operation& op) {
    // The guard is set up on the frame before the step starts and lasts until the handler returns,
    // so the whole step runs under it.
    const CallingOut calling(op.frame);
    // The outcome goes to the test flag and is not returned as a value.
    op.SetTestFlag(kStep(op));
}

/// The lag and the speed are the last arguments of every walk.
void BeginWalk(const Operation& op, size_t lagIndex, Walk walk) {
    // The lag is given in deciseconds and stored in ticks: a lag of 4 at 0.5 ticks per decisecond
    // becomes 2. The clamp comes after the multiplication, so it is the tick count that is held to
    // 16 bits. `walk` is the function's own copy and is complete before StartWalking sees it.
    walk.lag = FloatToU16Clamped(op.Number(lagIndex) * world.ticksPerDecisecond);
    walk.speed = Speed(op, lagIndex + 1);
    StartWalking(op[0], walk);
}

void WalkInDirection(Operation& op) {
    // The third field of Walk carries the direction here, but the distance in WalkTo and WalkAway.
    // The lag index is the number of operands that come before the lag, 2 here and 1 for WalkRand.
    BeginWalk(op, 2, {WalkKind::kInDirection, kNullValue, Dir(op)});
}

void WalkTo(Operation& op) {
    BeginWalk(op, 3, {WalkKind::kTo, op[1], MinTiles(op)});
}

void WalkAway(Operation& op) {
    BeginWalk(op, 3, {WalkKind::kAway, op[1], MaxTiles(op)});
}

void WalkTowards(Operation& op) {
    BeginWalk(op, 2, {WalkKind::kTowards, op[1]});
}

void WalkRand(Operation& op) {
    BeginWalk(op, 1, {WalkKind::kAtRandom});
}

void ReturnNeighbor(Operation& op, uint8_t dir) {
    // A direction of 0 means that there is no step to take; then no op.Return happens, and
    // StepTurf isn't called.
    if (dir != 0) op.Return(StepTurf(GetValueTurf(op[0]), dir));
}

void GetStep(Operation& op) {
    // Unlike ReturnNeighbor, this passes the direction on even when it is 0, and uses StepTurf3D.
    op.Return(StepTurf3D(GetValueTurf(op[0]), Dir(op)));
}

void GetStepTo(Operation& op) {
    // Finds the step without taking it: the path search gives a direction, and ReturnNeighbor
    // turns it into the turf on that side.
    ReturnNeighbor(op, FindPathStep(op[0], op[1], MinTiles(op), 0));
}

void GetStepAway(Operation& op) {
    ReturnNeighbor(op, StepAwayDir(op[0], op[1], MaxTiles(op), 0));
}

void GetStepTowards(Operation& op) {
    // The same turf serves as the start for the direction and for the step, so the two can't
    // disagree.
    const Value here = GetValueTurf(op[0]);
    op.Return(StepTurf3D(here, GetDirTurfs(here, GetValueTurf(op[1]))));
}

void GetStepRand(Operation& op) {
    ReturnNeighbor(op, StepRandDir(op[0], 0, FirstTry::kFacing));
}

void GetStepsTo(Operation& op) {
    std::vector<Value> dirs;
    // The path comes back as directions, one number per step, and not as turfs.
    for (const uint8_t dir : FindPath(op[0], op[1], MinTiles(op), 0)) dirs.push_back(MakeNumberValue(dir));
    // An empty path makes no list at all, so a proc doesn't get an empty one.
    if (!dirs.empty()) op.Return(NewList(dirs));
}

void Distance(Operation& op) {
    op.ReturnNumber(static_cast<float>(GetDist(op[0], op[1])));
}

void Direction(Operation& op) {
    op.ReturnNumber(GetDirBetween(op[0], op[1]));
}

template <Reference kReference>
void AtomsInBounds(Operation& op) {
    // Src goes along with the operands, and kReference decides whether the reference atom itself
    // is among the results.
    op.Return(NewList(BoundsBuiltin(op.frame.Src(), op.Arguments(), kReference)));
}

void DistanceOfBounds(Operation& op) {
    op.ReturnNumber(BoundsDistance(op[0], op[1]));
}

// Each plain step or walk and its form with a speed name the same handler, so a change to a
// handler changes both instructions.
constexpr HandlerRow kRows[] = {
    {Opcode::kStep, Stepping<StepInDirection>},
    {Opcode::kStepSpeed, Stepping<StepInDirection>},
    {Opcode::kStepTo, Stepping<StepTo>},
    {Opcode::kStepToSpeed, Stepping<StepTo>},
    {Opcode::kStepAway, Stepping<StepAway>},
    {Opcode::kStepAwaySpeed, Stepping<StepAway>},
    {Opcode::kStepTowards, Stepping<StepTowards>},
    {Opcode::kStepTowardsSpeed, Stepping<StepTowards>},
    {Opcode::kStepRand, Stepping<StepRand>},
    {Opcode::kStepRandSpeed, Stepping<StepRand>},
    {Opcode::kWalk, WalkInDirection},
    {Opcode::kWalkSpeed, WalkInDirection},
    {Opcode::kWalkTo, WalkTo},
    {Opcode::kWalkToSpeed, WalkTo},
    {Opcode::kWalkAway, WalkAway},
    {Opcode::kWalkAwaySpeed, WalkAway},
    {Opcode::kWalkTowards, WalkTowards},
    {Opcode::kWalkTowardsSpeed, WalkTowards},
    {Opcode::kWalkRand, WalkRand},
    {Opcode::kWalkRandSpeed, WalkRand},
    {Opcode::kGetStep, GetStep},
    {Opcode::kGetStepTo, GetStepTo},
    {Opcode::kGetStepAway, GetStepAway},
    {Opcode::kGetStepTowards, GetStepTowards},
    {Opcode::kGetStepRand, GetStepRand},
    {Opcode::kGetStepsTo, GetStepsTo},
    {Opcode::kGetDist, Distance},
    {Opcode::kGetDir, Direction},
    {Opcode::kBounds, AtomsInBounds<Reference::kIncluded>},
    {Opcode::kOBounds, AtomsInBounds<Reference::kLeftOut>},
    {Opcode::kBoundsDist, DistanceOfBounds},
};

}  // namespace

HandlerRows MovementInstructions() {
    return kRows;
}

}  // namespace orvak::server
