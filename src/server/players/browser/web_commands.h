#pragma once

#include <string_view>

#include "net/links/net_msg.h"
#include "server/players/clients/server_client.h"

// A browser sends the lines that its player types, the words that it wants completed and its mouse's doings as they
// stand; the server reads them, where a player's program would have done all that itself, and runs the verbs that they
// name, asks the player for what a line leaves out, and answers with completions. Each may run script code and drop
// the client.

namespace orvak::server {

class ValueVisitor;

/// The values of every browser line that is being read, which the line holds while it asks the world.
void VisitWebCommandValues(ValueVisitor& visitor);

/// Each line of the text, cut at CR and LF, is a command of its own; empty lines are passed over.
void RunWebCommandText(ServerClient& client, std::string_view text);

/// Answers with the completion of the last word of the text's first line, under the browser's tag.
void CompleteWebCommandText(ServerClient& client, std::string_view text, std::string_view tag);

/// A mouse event of the browser (message 215), as the procs and commands that it means.
void RunWebMouseEvent(ServerClient& client, const NetMsg& message);

/// Answers the browser's question of the verbs that can be used on the object that `packed` names (message 210).
void SendWebVerbMenu(ServerClient& client, uint32_t packed, std::string_view text);

}  // namespace orvak::server
