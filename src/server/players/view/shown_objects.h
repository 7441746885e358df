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

/// A datum is shown as its picture or its text, which may run script code. `texts` keeps what the result points to.
to_client::ShownValue<> DescribeValue(Value value, ValueArray& texts);

/// Whether the client reads a shown list with its items, and a shown resource: a browser does, and a program from
/// version 507 on.
bool ReadsShownLists(const ServerClient& client);

/// What a client that does not is to be shown instead: a list without its items, and null for a resource.
void FitShownValueForOlderClients(to_client::ShownValue<>& shown);

}  // namespace orvak::server
