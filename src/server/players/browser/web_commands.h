#pragma once

#include <string_view>

#include "server/players/server_client.h"

// A browser sends the lines that its player types, the words that it wants completed and its mouse's doings as they
// stand; the server reads them, where a player's program would have done all that itself, and runs the verbs that they
// name, asks the player for what a line leaves out, and answers with completions. Each may run script code and drop
// the client.

namespace orvak::server {

/// Each line of the text, cut at CR and LF, is a command of its own; empty lines are passed over.
void RunWebCommandText(ServerClient& client, std::string_view text);

/// Answers with the completion of the last word of the text's first line, under the browser's tag.
void CompleteWebCommandText(ServerClient& client, std::string_view text, std::string_view tag);

}  // namespace orvak::server
