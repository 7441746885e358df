#pragma once

#include "net/links/net_msg.h"
#include "server/players/clients/server_client.h"

namespace orvak::server {

/// The messages that a browser reads as a player's program does.
bool PassesToBrowserUnchanged(MessageType type);

/// Rewrites a message of the world into the browser's form, in `out` (a copy of it on entry), or handles it here.
/// False when nothing is to go to the browser: for messages that a browser has no use for, too.
bool ConvertWebMessage(ServerClient* client, MessageView in, NetMsg& out);

}  // namespace orvak::server
