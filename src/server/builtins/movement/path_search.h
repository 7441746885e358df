#pragma once

#include <cstdint>
#include <vector>

#include "world_format/values/value.h"

// Choosing where to step, by density alone: `Enter` and `Cross` are not asked before the move itself. A speed of 0 is
// the mover's `step_size`, and a direction of 0 means that there is nowhere to go.

namespace orvak::server {

/// The directions of the way to within `minTiles` of the target, or else to the nearest place that was found. Empty
/// when the mover is there already, or on another level.
std::vector<uint8_t> FindPath(Value mover, Value target, int minTiles, float speed);

/// The first of them.
uint8_t FindPathStep(Value mover, Value target, int minTiles, float speed);

uint8_t StepAwayDir(Value mover, Value target, int maxTiles, float speed);

enum class FirstTry : bool { kFacing, kRandom };

uint8_t StepRandDir(Value mover, float speed, FirstTry firstTry);

}  // namespace orvak::server
