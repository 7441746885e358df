#pragma once

#include <string>

#include "net/protocol/to_server.h"
#include "server/players/server_client.h"

// What a world's administrators may ask of it while it was compiled for debugging. World thread only.

namespace orvak::server {

/// Tells a client that may not why not.
[[nodiscard]] bool CheckDebugAccess(ServerClient& client);

/// The connections, each as `describe` writes it, the run time and the procs that sleep or wait.
std::string StatusText(std::string (*describe)(Value client));

void SendStatusPage(ServerClient& client);
/// Switches the proc profiler as asked, and sends the client its figures.
void SendProcProfile(ServerClient& client, const to_server::ProfileRequest& request);

}  // namespace orvak::server
