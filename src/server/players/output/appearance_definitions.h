#pragma once

#include <cstdint>
#include <span>

#include "server/players/clients/server_client.h"

// Before a client is told to show an appearance it gets the appearance's definition, and before that the definitions
// of all that the appearance names: its pointers' appearances, its overlays and underlays, and the verbs that the
// client has not heard of. Each goes to a client once, unless it asks again. World thread only.

namespace orvak::server {

/// Sends the definition unless the client has it and `force` is false. An id that names no appearance is reported
/// gone. Nothing for a client that is not there, and sending stops when it goes away meanwhile.
void SendAppearance(ClientId index, AppearanceId id, bool force = false);

/// Lets go of the definitions of appearances that are gone, which the cache otherwise looks for only as it grows, so
/// that the many appearances of a crowd that has left are not kept.
void DropStaleDefinitions();

/// The client has let go of the appearance, and is to get its definition again when it next meets it.
void ForgetAppearance(ServerClient& client, AppearanceId id);

/// A stable sort by `layer`, from the lowest. An id that names no appearance keeps its place among its neighbours.
void SortIdsByLayer(std::span<uint32_t> ids);

/// The verb's name, texts and argument rules; for an id that names no verb, word that there is none.
void SendVerbDefinition(ServerClient& client, ProcId verb);

}  // namespace orvak::server
