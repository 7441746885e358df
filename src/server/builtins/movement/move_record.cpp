/*
 * Keeps the six values of a move in one rooted array and calls the movement procs with them. Those
 * procs can delete the mover, so the questions and most notices look it up afresh instead of
 * keeping a pointer. Arrive then makes the move itself, if the mover is still where it began.
 */
#include "server/builtins/movement/move_record.h"

#include "server/builtins/movement/move_procs.h"
#include "server/model/map/locations.h"
#include "world_format/code/fixed_names.h"

namespace orvak::server {
namespace {

/// The area that a location is, or is in at any depth; else null.
Value AreaAround(Value location) {
    while (!location.IsNull() && !location.Is(ValueTag::kArea)) location = GetValueLoc(location);
    return location;
}

}  // namespace

// The order of the list must match the enum of handles. The old area is found here, before a proc
// can change where the mover is.
MoveRecord::MoveRecord(Value usr, const Movable& mover, Value newLoc)
    : values(
          std::initializer_list<Value>{usr, mover.self, mover.loc, newLoc, AreaAround(mover.loc), AreaAround(newLoc)}),
      root(values) {}

MoveRecord::Handle MoveRecord::Hold(Value value) {
    // The push may move the array's storage, so the root is pointed at it again before it is read.
    // A handle is an index and outlasts such a move: the first value held gets 6.
    values.Push(value);
    root.Reseat(values);
    return static_cast<Handle>(root.Values().size() - 1);
}

void MoveRecord::Redirect(Value turf) {
    ValueAssign(root.Values()[kNewLoc], turf);
    // TellNewLoc compares the areas to decide whom to tell, so the area must change along with the
    // location.
    ValueAssign(root.Values()[kNewArea], AreaAround(turf));
}

bool MoveRecord::AskExit(Value target) const {
    return Mover() && AskLeave(Usr(), FixedName::kExit, target, {MoverValue(), NewLoc()}) && Mover();
}

bool MoveRecord::AskEnter(Value target) const {
    return Mover() && AskLeave(Usr(), FixedName::kEnter, target, {MoverValue(), OldLoc()}) && Mover();
}

void MoveRecord::TellExited(Value target) const {
    if (Mover()) GiveNotice(Usr(), FixedName::kExited, target, {MoverValue(), NewLoc()});
}

void MoveRecord::TellEntered(Value target) const {
    if (Mover()) GiveNotice(Usr(), FixedName::kEntered, target, {MoverValue(), OldLoc()});
}

bool MoveRecord::Ask(StringId proc, Value target) const {
    return Mover() && AskLeave(Usr(), proc, target, {MoverValue()}) && Mover();
}

void MoveRecord::Tell(StringId proc, Value target) const {
    if (Mover()) GiveNotice(Usr(), proc, target, {MoverValue()});
}

void MoveRecord::Bump(Value obstacle) const {
    if (!obstacle.IsNull()) GiveNotice(Usr(), FixedName::kBump, MoverValue(), {obstacle});
}

void MoveRecord::TellOldLoc() const {
    TellExited(OldLoc());
    // The old location can itself be an area; the second test keeps it from being told twice.
    if (OldArea() != NewArea() && OldArea() != OldLoc()) TellExited(OldArea());
}

void MoveRecord::TellNewLoc() const {
    TellEntered(NewLoc());
    if (NewArea() != OldArea() && NewArea() != NewLoc()) TellEntered(NewArea());
}

bool MoveRecord::Arrive() const {
    return Mover() && Mover()->loc == OldLoc() && !NewLoc().IsNull() && SetAtomLoc(MoverValue(), NewLoc());
}

}  // namespace orvak::server
