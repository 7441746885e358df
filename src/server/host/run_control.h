#pragma once

#include "api/server_types.h"

// A world's life: started, perhaps rebooted, and ended. The requests that scripts can make are declared in
// server/model/hosting/run_requests.h.

namespace orvak::server {

/// Makes the calling thread the world thread, applies the options, opens the port and loads the world.
void StartServer(const ServerLaunch& launch);

/// Ends the world now. Its `Del` is called if it has not been, and is not waited for.
void UnloadWorld();

/// Frees whatever world there is and stops every timer, without running script code or telling anybody.
void AbandonWorld();

}  // namespace orvak::server
