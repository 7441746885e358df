#pragma once

#include <algorithm>
#include <cstdint>

#include "server/model/world/world.h"

namespace orvak::server {

inline constexpr float kMillisecondsPerDecisecond = 100;

/// Sets the length of a tick, at least a millisecond, with the figures that follow from it. `UpdateTickTimer` makes it
/// felt.
inline void SetTickMilliseconds(uint32_t milliseconds) {
    world.settings.tickMilliseconds = std::max(milliseconds, 1u);
    world.tickLag = static_cast<float>(world.settings.tickMilliseconds) / kMillisecondsPerDecisecond;
    world.ticksPerDecisecond = 1 / world.tickLag;
}

}  // namespace orvak::server
