#pragma once

#include <string_view>

#include "api/server_types.h"
#include "server/model/world/object_records.h"

// Who may come in, and stay. The checks may run script code and drop clients.

namespace orvak::server {

/// Asks the host's lists and the world's `IsBanned`. A client that passes goes on with its login.
void CheckClientAccess(ClientId index);

struct ServerClient;

/// Tells the host, shows the text when there is one, and says goodbye.
void RefuseClient(ServerClient& client, UserEvent event, std::string_view text);

/// After the host has changed its bans, its friends or its restrictions.
void RecheckClientAccess();

/// Before a reboot: lets the first of the players come back ahead of the others, as the world's host.
void AwaitHostAfterReboot();

/// Forgets that player, and whom the log has named.
void ResetAccessChecks();

}  // namespace orvak::server
