#pragma once

#include <cstdint>

#include "server/model/world/world.h"

// What density alone says about a step, with no script code run: the tests of the path searches.

namespace orvak::server {

/// The turf, its area, or the first obj or mob on it that is dense; else null.
Value FirstDenseAt(Value turf);

enum class Blockers : bool { kCoveringTheTile, kAnyDense };

/// The same, and then the movables that reach into the turf from others.
Value FirstDenseBlocker(Value turf, Blockers blockers);

/// Whether nothing dense stands in the way of the mover's whole box, were it on this turf. True for what is no turf.
bool TurfPassableFor(Value turf, const Movable& mover);

/// The same for the density of turfs and areas alone. False for what is no turf of the map.
bool TurfDensityAllowsMob(Value turf, const Mob& mob);

enum class StepBlock : uint8_t {
    kFree,
    kBySwapping,  ///< Only mobs that have the mover in their group are in the way.
    kByMovable,
    kByGround,
};

StepBlock TurfStepBlockForMob(Value turf, const Mob& mob);

}  // namespace orvak::server
