#pragma once

#include <cstdint>

#include "server/model/world/world.h"

// A changed atom is only flagged and queued. Its drawn rectangle is worked out when someone asks, and the update grid
// catches up once a tick.

namespace orvak::server {

/// The atom's drawing may cover something else now, and so may that of whatever shows it.
void MarkAtomChanged(Value atom);
void MarkTurfChanged(TurfId turf);

/// The atom's visual contents have changed, and clients must be sent it again.
void StampAtomChanged(Value atom);

/// `MarkAtomChanged` for a movable that may have to be queued though it is flagged already, as after a move.
void QueueMovedMovable(Movable& movable);

inline void BumpMovableChangeCounter(Movable& movable) {
    if (++movable.changeCounter == 0) movable.changeCounter = 1;
}

/// Never 0.
uint16_t NextChangeStamp();

/// Brings the update grid up to date. Once a tick, before maps are sent.
void FlushMovedSets();

void RemoveFromUpdateGrid(Movable& movable);

/// Lays the grid out for the map's size and the icon size, and queues everything that may belong in it.
void CreateUpdateGrid();

}  // namespace orvak::server
