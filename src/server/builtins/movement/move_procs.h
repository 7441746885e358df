#pragma once

#include <initializer_list>

#include "server/model/world/object_records.h"

// The procs through which a move asks for leave and tells of itself: how they are called, and what they do unless a
// type overrides them. All but `DefaultCross` may run script code.

namespace orvak::server {

/// Calls `Enter`, `Exit`, `Cross` or `Uncross`. Nobody is asked, and so nobody refuses, when the target is null.
bool AskLeave(Value usr, StringId proc, Value target, std::initializer_list<Value> args);

/// Calls `Entered`, `Exited`, `Crossed`, `Uncrossed` or `Bump`, unless the target is null.
void GiveNotice(Value usr, StringId proc, Value target, std::initializer_list<Value> args);

bool DefaultEnter(Value usr, Value turf, Value mover);
bool DefaultExit(Value usr, Value turf, Value mover);
bool DefaultCross(Value atom, Value mover);

/// A mob changes places with the one that it bumps, when it is in that one's group.
bool TrySwapWithMob(Value bumper, Value obstacle);

/// Whether `Enter` and `Entered` of turfs and areas go on to `Cross` and `Crossed`.
bool LocationsAreCrossed();

/// In the oldest movement mode a turf answers for the movables on it that keep to the tile grid.
bool TurfAnswersFor(const Movable& content);

}  // namespace orvak::server
