#pragma once

// What the code that runs a world does with its players as a whole.

namespace orvak::server {

/// From now on the model tells the players of its changes. Once per start of a server.
void StartServingPlayers();

/// Drops every client. Their procs run only while the world is loaded.
void StopServingPlayers();

/// Once per tick, after the world's procs.
void TickClients();

/// Tells the clients to log in again, and logs them out of the world that is about to go.
void PrepareClientsForReboot();

/// The rebooted world has loaded.
void ReconnectClientsAfterReboot();

}  // namespace orvak::server
