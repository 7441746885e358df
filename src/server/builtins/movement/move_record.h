#pragma once

#include <cstdint>
#include <vector>

#include "server/model/values/owned_value.h"
#include "server/model/values/value_array.h"

namespace orvak::server {

/// The values of one move that is under way. The procs that a move calls may delete any of them, which then reads as
/// null. Only for local variables.
class MoveRecord {
public:
    using Handle = uint32_t;

    MoveRecord(Value usr, const Movable& mover, Value newLoc);

    Handle Hold(Value value);
    Value operator[](Handle handle) const { return root.Values()[handle]; }

    Value Usr() const { return (*this)[kUsr]; }
    Value MoverValue() const { return (*this)[kMover]; }
    Value OldLoc() const { return (*this)[kOldLoc]; }
    Value NewLoc() const { return (*this)[kNewLoc]; }
    Value OldArea() const { return (*this)[kOldArea]; }
    Value NewArea() const { return (*this)[kNewArea]; }

    /// Null once it is deleted.
    const Movable* Mover() const { return GetMovable(MoverValue()); }

    /// Changes the destination to another turf.
    void Redirect(Value turf);

    // Each calls the proc with the mover and the other end of the move. A question is answered with no, and no notice
    // is given, once the mover is deleted.
    bool AskExit(Value target) const;
    bool AskEnter(Value target) const;
    void TellExited(Value target) const;
    void TellEntered(Value target) const;

    /// For `Cross` and `Uncross`.
    bool Ask(StringId proc, Value target) const;
    /// For `Crossed` and `Uncrossed`.
    void Tell(StringId proc, Value target) const;

    /// Nothing for null.
    void Bump(Value obstacle) const;

    /// The notices of a place that is not told tile by tile: for itself, and for its area if that changes.
    void TellOldLoc() const;
    void TellNewLoc() const;

    /// Puts the mover at the destination, unless a proc has put it elsewhere.
    bool Arrive() const;

private:
    enum : Handle { kUsr, kMover, kOldLoc, kNewLoc, kOldArea, kNewArea };

    ValueArray values;
    RootedSpan root;
};

}  // namespace orvak::server
