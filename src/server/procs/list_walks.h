#pragma once

#include "server/procs/proc_frame.h"

// Loops that read a plain list's items in place, rather than copying them at their start. What a script sees must stay
// as with a copy: which items come and in which order, and when an object that only the loop still holds runs its
// `Del`. So a list with walkers gives each of them a copy of its items, with a reference each, before anything changes
// them or deletes it (`BeforeItemsChange`); `del` of an item nulls it in the list as it would in a copy. Loops of
// sleeping procs and of copies made by `spawn` walk in place too. World thread only.

namespace orvak::server {

/// The loop reads the list's items in place from now on. It has no items of its own.
void WalkInPlace(IterationState& loop, ListRecord& list);

/// The loop no longer reads its list, and holds nothing of it.
void StopWalkingInPlace(IterationState& loop);

}  // namespace orvak::server
