#pragma once

// The players' side of the server's Steam requests. Defined in server/host/steam.

namespace orvak::server {

/// A player's program has answered a platform call: the server's own pending Steam requests get another chance.
void ProcessServerSteamRequests();

}  // namespace orvak::server
