#pragma once

#include "server/players/clients/server_client.h"

// The objects on a client's screen: its list, as the client holds it, is brought in step with `client.screen`.

namespace orvak::server {

/// Messages 118, as many as the edits need while the link is free, and 216 for the visual contents that changed. When
/// edits are left, the screen is due again.
void SendScreenObjects(ServerClient& client);

}  // namespace orvak::server
