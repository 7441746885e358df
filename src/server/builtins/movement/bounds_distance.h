#pragma once

#include "world_format/value.h"

namespace orvak::server {

/// The gap in pixels between the boxes of two atoms: negative when they overlap, and infinite unless both are turfs, or
/// directly on turfs, of one level.
float BoundsDistance(Value first, Value second);

}  // namespace orvak::server
