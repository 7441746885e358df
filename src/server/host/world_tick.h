#pragma once

#include <cstdint>

// The tick: one periodic timer that runs while the world has sleepers or players. What scripts can ask of it is
// declared in server/model/hosting/run_requests.h.

namespace orvak::server {

/// Makes the calling thread the owner of the task queues. What is queued from then on runs soon, tick or no tick.
void BindTaskQueues();

void ServerTick();

/// Ticks until the world has work to do; -1 when it has none in sight.
int32_t TicksUntilWork();

/// Stops the timer and forgets the last world's figures.
void ResetWorldTick();

}  // namespace orvak::server
