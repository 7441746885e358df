#pragma once

#include <cstdint>
#include <optional>

#include "net/protocol/map_messages.h"
#include "server/players/clients/server_client.h"
#include "server/players/commands/map_profile.h"

// One client's map update: the window of cells and the turfs beyond it whose drawing reaches in, then the objs and mobs
// that it can see, then what follows the update. It runs on the world thread or on a map worker; see
// output/map_output.h.

namespace orvak::server {

/// The window of cells that the client keeps around a centre, inside the map: its view with its borders and what it
/// keeps beyond them, which message 62 gives the size of.
CellBox KeptWindow(const ServerClient& client, TurfPoint centre);
/// The cells in which the client sees objs and mobs: the view with its borders.
CellBox ObjectWindow(const ServerClient& client, TurfPoint centre);
/// How far a centre may drift from where the kept window was placed before the window moves.
inline constexpr int kBufferedTiles = 5;
/// Something that the next update is to describe, once.
void AddPendingReference(ClientMapState& state, PendingReference reference);

/// The whole update. The client may be gone afterwards.
void BuildMapUpdate(ClientId index);

/// How a client sees the map this tick, as the object scan found it.
struct MovableScan {
    bool objsChanged = false;
    bool mobsChanged = false;
    bool looksFromMap = false;
    uint16_t cornerX = 0;
    uint16_t cornerY = 0;
    Value container;  ///< When it does not look from the map: what it looks from.
};

/// Refreshes the client's records of what it can see.
MovableScan LookForMovableChanges(ServerClient& client, MapTimer& timer);

/// Messages 34 and 8, then 33 and 7.
void SendObjChanges(ServerClient& client, const MovableScan& scan, bool changed);
void SendMobChanges(ServerClient& client, const MovableScan& scan, bool changed);

/// After the workers: the particle sets that they could not describe. World thread only.
void SendParticleChanges(ServerClient& client);

/// Message 10, when what the client's mob holds has changed.
void SendMobContents(ServerClient& client);

}  // namespace orvak::server
