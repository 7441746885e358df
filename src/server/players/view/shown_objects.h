#pragma once

#include "net/protocol/to_client.h"
#include "server/model/tables/values/value_array.h"
#include "server/players/clients/server_client.h"

// Single objects as a client is told of them.

namespace orvak::server {

/// Whether the object is in the client's window, on its screen or among its images.
bool ClientKnowsObject(const ServerClient& client, Value object);

/// The appearance of an obj, mob or area, or word that it is gone.
void SendAtomAppearance(ServerClient& client, Value atom);

/// Adds the image to the client's, and sends it if it is new to them, after its animation.
void ShowImageToClient(ServerClient& client, Value image);

/// Message 53, when the client holds the image: its look, place or visual contents have changed.
void SendImageChange(ServerClient& client, Value image);

}  // namespace orvak::server
