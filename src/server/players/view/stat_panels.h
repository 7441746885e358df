#pragma once

#include "server/players/clients/server_client.h"

// What a client's `Stat` proc fills in.

namespace orvak::server {

void SetClientStatObject(ServerClient& client, Value object);
void SetClientStatPanel(ServerClient& client, StringId panel);

/// Calls the client's `Stat`, unless that is still running.
void StartStatRefresh(ServerClient& client);

/// `statpanel(panel)`: lists the panel, makes it the one that `stat()` writes to, and says whether the player sees it.
bool SelectStatPanel(ServerClient& client, StringId panel);

/// Outside `Stat` it is a runtime error. `name` may be `kNoId`; a list without one gives a line for each item.
void AddClientStat(ServerClient& client, StringId panel, StringId name, Value value);

}  // namespace orvak::server
