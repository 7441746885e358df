#pragma once

#include <string>
#include <string_view>

#include "net/protocol/to_server.h"
#include "server/players/clients/server_client.h"

// What a world's administrators may ask of it while it was compiled for debugging. World thread only.

namespace orvak::server {

/// Tells a client that may not why not.
[[nodiscard]] bool CheckDebugAccess(ServerClient& client);

/// The connections, each as `describe` writes it, the run time and the procs that sleep or wait.
std::string StatusText(std::string (*describe)(Value client));

void SendStatusPage(ServerClient& client);
/// Switches the proc profiler as asked, and sends the client its figures.
void SendProcProfile(ServerClient& client, const to_server::ProfileRequest& request);

/// A "debug=" topic of an administrator: the status page, the memory report, a profile report or a reboot.
void HandleDebugTopic(Value usr, std::string_view topic);

/// A "_debug" link: the object and its vars, each a link of its own.
void HandleDebugLink(Value usr, Value object);

/// Leads an administrator to a value's vars. Its text is encoded, since players may have chosen it.
std::string DebugLink(Value value);

}  // namespace orvak::server
