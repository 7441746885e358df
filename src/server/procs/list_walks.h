#pragma once

#include "server/model/world/data_records.h"
#include "server/procs/proc_frame.h"

// Loops that read a plain list's items in place, rather than copying them at their start. What a script sees must stay
// as with a copy: which items come and in which order, and when an object that only the loop still holds runs its
// `Del`. So a list with walkers gives each of them a copy of its items, with a reference each, before anything changes
// them or deletes it (`BeforeItemsChange`); `del` of an item nulls it in the list as it would in a copy. Loops of
// sleeping procs and of copies made by `spawn` walk in place too. World thread only.

namespace orvak::server {

/// Counts a loop that does not yet read a list in place among those that do.
void JoinWalkingLoops(IterationState& loop);

/// The loop reads the list's items in place from now on, and no longer any other list's. It has no items of its own.
inline void WalkInPlace(IterationState& loop, ListRecord& list) {
    if (loop.walked) {
        --loop.walked->walkers;
    } else {
        JoinWalkingLoops(loop);
    }
    loop.walked = &list;
    loop.walk = list.Items();
    ++list.walkers;
}

/// The loop no longer reads its list, and holds nothing of it.
void StopWalkingInPlace(IterationState& loop);

}  // namespace orvak::server
