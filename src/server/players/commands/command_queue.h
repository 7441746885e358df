#pragma once

#include "server/players/clients/server_client.h"

// The commands that the server reads for a player whose program sends raw lines and mouse actions. A player runs one
// command of its own per world tick; the rest wait their turn, a few at most, and an exact repeat of the last one
// waiting is dropped. Immediate commands skip the queue. Running one runs script code, which may drop the client.

namespace orvak::server {

/// Queues the command, and runs what may run now.
void QueueClientCommand(ServerClient& client, QueuedCommand command);

/// Runs the commands at the head of the queue whose turn has come.
void RunQueuedClientCommands(ServerClient& client);

/// Takes the first waiting command of this kind and proc out of the queue.
void RemoveQueuedCommand(ServerClient& client, to_server::CommandKind kind, uint32_t proc);

/// Once per world tick: each client's next command.
void RunQueuedCommandsOfClients();

}  // namespace orvak::server
