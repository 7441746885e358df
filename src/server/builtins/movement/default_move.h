#pragma once

#include <cstdint>

#include "server/builtins/movement/placed_box.h"

namespace orvak::server {

/// What `Move` of an obj or mob does unless it is overridden. `steps` are the `step_x` and `step_y` to have at the new
/// location. Gives 0 for a failure, the distance in pixels for a slide off the tile grid, and otherwise 1.
float DefaultMove(Value usr, Value mover, Value newLoc, uint8_t dir, PixelVector steps);

}  // namespace orvak::server
