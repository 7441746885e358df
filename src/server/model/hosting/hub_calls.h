#pragma once

#include <cstdint>
#include <string_view>

#include "api/server_types.h"

// What the world asks of its link to the hub. Defined in server/host/hub. With the hub off every request fails at
// once, and the world goes on without it. World thread only.

namespace orvak::server {

/// A score exchange or a medal action of the world's code, which then waits for the answer under the request id. False
/// when neither the local pager, the host nor the hub link would take it.
[[nodiscard]] bool ServerHubInfoExchange(const HubExchange& request);
[[nodiscard]] bool ServerMedalAction(const HubExchange& request);

/// Something that the hub lists has changed: the listing is sent again within half a minute.
void ScheduleHubListing();
/// Sends the listing now.
void PublishHubListing();

/// A logged-in key has left the world.
void ReportUserDisconnect(std::string_view keyName);

/// Asks the hub whether the port that is open can be reached from outside.
void ServerWorldConnectionTest(bool known);

}  // namespace orvak::server
