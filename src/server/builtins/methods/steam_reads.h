#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "server/model/values/owned_value.h"

// The Steam data that the server answers itself, rather than the player's program: the achievements of the world's
// own game, and the Steam id of a player who logged in through Steam. Defined in server/host/steam.

namespace orvak::server {

struct ServerClient;

/// Whether the server answers this read about `client`.
bool IsServerSteamRead(const ServerClient& client, std::string_view api, std::string_view name);

/// The answer, or nothing while it is on its way; the proc then waits for `requestId` as a platform call.
std::optional<OwnedValue> ReadServerSteamData(const ServerClient& client, uint32_t requestId, std::string_view api,
                                              std::string_view name);

}  // namespace orvak::server
