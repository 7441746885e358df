#pragma once

#include <cstdint>

#include "server/builtins/movement/path_search.h"
#include "server/model/values/owned_value.h"

// `step()` and its kin. Each calls the mover's `Move` when there is a step to take, and tells whether it moved. A speed
// of 0 is the mover's `step_size`; one that keeps to the tile grid always goes a tile.

namespace orvak::server {

bool StepBuiltin(Value mover, uint8_t dir, float speed);
bool StepToBuiltin(Value mover, Value target, int minTiles, float speed);
bool StepAwayBuiltin(Value mover, Value target, int maxTiles, float speed);
bool StepTowardsBuiltin(Value mover, Value target, float speed);
bool StepRandBuiltin(Value mover, FirstTry firstTry, float speed);

/// Calls `Move` with a location and a direction. A pixel mover that stays on its level goes by `speed` in that
/// direction instead.
OwnedValue MoveInDirection(Value usr, Value mover, Value newLoc, uint8_t dir, float speed);

/// Calls `Move` with the location alone.
bool CallMoveWithLoc(Value usr, Value atom, Value location);

}  // namespace orvak::server
