#pragma once

#include <cstdint>

#include "world_format/values/value.h"

// `walk()` and its kin: a step every few ticks, until the mover is told otherwise or deleted.

namespace orvak::server {

enum class WalkKind : uint8_t { kInDirection, kTo, kAway, kTowards, kAtRandom };

struct Walk {
    WalkKind kind;
    Value target;
    uint16_t dirOrDistance = 0;
    uint16_t lag = 0;  ///< In ticks.
    float speed = 0;   ///< 0 keeps that of the walk before.
};

/// Replaces the mover's walk, if it has one; the time already waited counts. Only objs, mobs and images walk.
void StartWalking(Value mover, const Walk& walk);
void StopWalking(Value mover);

}  // namespace orvak::server
