#pragma once

#include "server/players/clients/server_client.h"

// Which mob a client plays. All but `UnlinkClientMob` may run script code and drop clients.

namespace orvak::server {

/// Gives the mob these keys and this client, either of which may be none. Whoever played the mob is sent away, and the
/// client's former mob loses its key. Calls `Logout` and `Login` accordingly.
void BindClientMob(MobId mob, ClientId client, StringId key, StringId ckey);

/// `client.mob = mob`.
void GiveClientMob(const ServerClient& client, MobId mob);

/// `client.key = key`. The client moves into the mob that has this key, if there is one.
void ChangeClientKey(ServerClient& client, StringId key);

}  // namespace orvak::server
