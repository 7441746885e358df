#pragma once

#include "server/players/server_client.h"

// What a player's program is told of how the world wants it set up.

namespace orvak::server {

/// Does nothing while the client's vars are being set up, after which it is sent anyway.
void SendClientSettings(ServerClient& client);
void SendTickLag(ServerClient& client);
void SendIconSize(ServerClient& client);

/// Unless a script has set it, the client takes the world's on first use and keeps it.
uint16_t GetControlFreak(ServerClient& client);

/// The skin by its CRC, for a program that may have it already.
void SendSkinInfo(ServerClient& client);
void SendSkinFile(ServerClient& client);
void SendClientScripts(ServerClient& client);

}  // namespace orvak::server
