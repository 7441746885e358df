#pragma once

#include <string_view>

#include "server/players/server_client.h"

// A browser sends the lines that its player types as they stand; the server finds the verb that each names, reads its
// arguments from the rest of the line and runs it, where a player's program would have done all that itself.

namespace orvak::server {

/// Each line of the text, cut at CR and LF, is a command of its own; empty lines are passed over. May run script code
/// and drop the client.
void RunWebCommandText(ServerClient& client, std::string_view text);

}  // namespace orvak::server
