// The built-in procs of movement.

#include "server/builtins/method_table.h"
#include "server/builtins/movement/default_move.h"
#include "server/builtins/movement/directions.h"
#include "server/builtins/movement/move_procs.h"
#include "server/model/map/locations.h"
#include "server/players/clients/client_table.h"

namespace orvak::server {
namespace {

constexpr Receivers kGround{Receiver::kTurf, Receiver::kArea};

OwnedValue MoveMovable(MethodCall& call) {
    // A mob moves as its own usr, while an obj keeps the usr of the caller.
    const Value usr = call.Src().Is(ValueTag::kMob) ? call.Src() : call.Usr();
    const uint8_t dir = FloatToU8Clamped(call.Number(1));
    return NumberResult(DefaultMove(usr, call.Src(), call[0], dir, {call.Number(2), call.Number(3)}));
}

OwnedValue MoveImage(MethodCall& call) {
    // Sets the location directly. No `MoveRecord` is made, so none of the asking and telling of
    // `DefaultMove` takes place.
    SetAtomLoc(call.Src(), call[0]);
    return {};
}

OwnedValue Bump(MethodCall& call) {
    // The bump itself gives no result, whether or not the two mobs changed places.
    TrySwapWithMob(call.Src(), call[0]);
    return {};
}

OwnedValue EnterTurf(MethodCall& call) {
    return NumberResult(DefaultEnter(call.Usr(), call.Src(), call[0]));
}

OwnedValue ExitTurf(MethodCall& call) {
    return NumberResult(DefaultExit(call.Usr(), call.Src(), call[0]));
}

OwnedValue Cross(MethodCall& call) {
    return NumberResult(DefaultCross(call.Src(), call[0]));
}

OwnedValue CrossArea(MethodCall& call) {
    // Any obj or mob may cross an area. For anything else the result is empty, which counts as a
    // refusal when it is asked through `AskLeave`.
    return GetMovable(call[0]) ? NumberResult(1) : OwnedValue();
}

// Calls another proc by name on the same atom with the same arguments, so an override of that proc
// takes effect. The result is adopted, which makes the returned value responsible for releasing
// it.
OwnedValue PassOn(MethodCall& call, Value usr, StringId proc) {
    return OwnedValue::Adopt(CallProcByName(usr, kServerQuery, proc, call.Src(), call.Arguments()));
}

OwnedValue EnterArea(MethodCall& call) {
    // From the version on in which locations are crossed, `Enter` is decided by the area's
    // `Cross`, called with the area itself as usr. Older worlds get the built-in answer directly,
    // and an overridden `Cross` of the area is not consulted.
    return LocationsAreCrossed() ? PassOn(call, call.Src(), FixedName::kCross) : CrossArea(call);
}

template <StringId kProc>
OwnedValue PassNoticeOn(MethodCall& call) {
    // `Entered` leads to `Crossed` and `Exited` to `Uncrossed`, with the usr unchanged. In older
    // worlds the notice ends here.
    return LocationsAreCrossed() ? PassOn(call, call.Usr(), kProc) : OwnedValue();
}

template <uint8_t kDir>
OwnedValue ClientMoveInDirection(MethodCall& call) {
    // The client may be gone or have no mob, and then the key press does nothing.
    const ServerClient* client = GetServerClient(call.Src().datum);
    const Movable* mob = client ? GetMovable(client->mob.Get()) : nullptr;
    if (!mob) return {};
    const Value args[] = {UsesPixelMovement(*mob) ? mob->loc : StepTurf(mob->loc, kDir), MakeNumberValue(kDir)};
    // The call goes to `Move` of the client, not of the mob, and the mob is its usr. Beyond the
    // map edge `StepTurf` gives null, but the proc is called all the same, so a script can react
    // to the attempt.
    return OwnedValue::Adopt(CallProcByName(mob->self, kServerQuery, FixedName::kMove, call.Src(), args));
}

constexpr Takes kAny = Takes::kArgumentList;

// Where a proc has a narrow row and one for `kAtoms`, as with `Exit` of turfs and `Cross` of
// areas, the narrow one stands first. The asking procs of movables answer true by default, except
// `Cross`, which goes by density. Of the notices, only those of turfs and areas do more than
// return null.
constexpr BuiltinMethod kMethods[] = {
    {FixedName::kMove, kMovables, MoveMovable, kAny},
    {FixedName::kMove, Receiver::kImage, MoveImage, kAny},
    {FixedName::kBump, kMovables, Bump, kAny},
    {FixedName::kEnter, Receiver::kTurf, EnterTurf, kAny},
    {FixedName::kEnter, Receiver::kArea, EnterArea, kAny},
    {FixedName::kEnter, kMovables, ReturnTrue, kAny},
    {FixedName::kExit, Receiver::kTurf, ExitTurf, kAny},
    {FixedName::kExit, kAtoms, ReturnTrue, kAny},
    {FixedName::kCross, Receiver::kArea, CrossArea, kAny},
    {FixedName::kCross, kAtoms, Cross, kAny},
    {FixedName::kUncross, kAtoms, ReturnTrue, kAny},
    {FixedName::kCrossed, kAtoms, ReturnNull, kAny},
    {FixedName::kUncrossed, kAtoms, ReturnNull, kAny},
    {FixedName::kEntered, kGround, PassNoticeOn<FixedName::kCrossed>, kAny},
    {FixedName::kEntered, kMovables, ReturnNull, kAny},
    {FixedName::kExited, kGround, PassNoticeOn<FixedName::kUncrossed>, kAny},
    {FixedName::kExited, kMovables, ReturnNull, kAny},
    {FixedName::kNorth, Receiver::kClient, ClientMoveInDirection<kNorth>, kAny},
    {FixedName::kSouth, Receiver::kClient, ClientMoveInDirection<kSouth>, kAny},
    {FixedName::kEast, Receiver::kClient, ClientMoveInDirection<kEast>, kAny},
    {FixedName::kWest, Receiver::kClient, ClientMoveInDirection<kWest>, kAny},
    {FixedName::kNortheast, Receiver::kClient, ClientMoveInDirection<kNortheast>, kAny},
    {FixedName::kNorthwest, Receiver::kClient, ClientMoveInDirection<kNorthwest>, kAny},
    {FixedName::kSoutheast, Receiver::kClient, ClientMoveInDirection<kSoutheast>, kAny},
    {FixedName::kSouthwest, Receiver::kClient, ClientMoveInDirection<kSouthwest>, kAny},
};

}  // namespace

MethodRows MovementMethods() {
    return kMethods;
}

}  // namespace orvak::server
