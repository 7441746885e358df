#pragma once

#include "server/players/clients/server_client.h"

// Once a tick, after the world's procs, every logged-in client is brought up to date: its command texts, the images
// that it lost, its screen objects, its stat panel, what its mob holds and its map. The map updates of several clients
// run on worker threads while the world thread waits.

namespace orvak::server {

/// One pass. World thread only.
void SendMaps();

/// The worker threads end. Once per server, before it goes.
void StopMapWorkers();

/// The turf looks different or lies in another area now: the clients whose window holds it hear of it next update.
void NoteTurfChangedForClients(TurfId turf);

/// The message goes to the client after its next map update, and `held` stays alive until it has gone. A world that
/// shows no map sends it with the next pass. `renderRequest` is the request for a picture that the message makes.
void SendAfterMapUpdate(ServerClient& client, Message message, std::vector<OwnedValue> held = {},
                        std::optional<uint32_t> renderRequest = std::nullopt);

/// After a deletion: the messages waiting for the update that name what was deleted are dropped, and their requests
/// for a picture answered with null, since the id may already be another object's. World thread only.
void DropMessagesOfDeletedObjects(ServerClient& client);

/// Message 257 for `RenderIcon`: at once, or, for an object that the client has not been sent as it is now, after the
/// update that describes it. False for an object that cannot be rendered for the client, or when the client is gone.
[[nodiscard]] bool SendRenderRequest(ServerClient& client, Value object, uint32_t request);

}  // namespace orvak::server
