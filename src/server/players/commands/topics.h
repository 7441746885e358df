#pragma once

#include <string_view>

#include "net/protocol/to_server.h"
#include "server/players/clients/server_client.h"
#include "server/procs/proc_frame.h"

// Topics: a player's for `client/Topic`, and an outsider's for `world/Topic`.

namespace orvak::server {

/// Without a leading "#" or "?".
std::string_view WithoutTopicMark(std::string_view topic);

void CallClientTopic(const ServerClient& client, std::string_view topic, ProcCallback callback = nullptr);

/// Answers with what `world/Topic` returns, whenever that is.
void HandleWorldTopic(ServerClient& client, const to_server::WorldTopic& request);

/// Whether a topic of another world waits for this world's answer. A request of this world may then be what that answer
/// waits for, through the other world.
bool OwesWorldAnswers();

/// `world.Import()`: the file that came with the topic being handled. The running proc waits if it has yet to be
/// fetched.
OwnedValue ImportTopicFile(CallFlags flags);

}  // namespace orvak::server
