#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "net/links/server_socket.h"

// The port on which the world takes connections, and the links that came in through it. Both outlast a reboot.
// `OpenWorldPort` is in server/model/hosting/run_requests.h. World thread only.

namespace orvak::server {

class FloodCounter;
class ServerSideLink;

inline constexpr uint32_t kHighestPort = 0xFFFF;

/// Takes no more connections. Those that are closing go on sending what they have left.
void CloseServerPort();
/// The world is ending: closes at once the links that are closing and whose peers have had all that they were sent,
/// rather than waiting for the peers to hang up. A stranger who never does delays nothing.
void CloseDeliveredLinks();
bool HasLinksToClose();

/// Tears down the port and every link, without a word to anybody. The clients must be gone.
void AbandonServerLinks();

/// Joins a link of this process to the world, without a socket.
void ConnectLoopbackClient(ClientSocket& clientLink);

/// What runs every five minutes: ends a "-once" world that nobody came to, and drops clients that have gone silent.
void CheckClients();

// For the links.

ServerSocket& WorldListener();
FloodCounter& TopicFloodCounter();
/// Whether the port was asked for by its number.
bool HasFixedPort();

/// The link has closed: its client is dropped and it is freed, from the event loop.
void RetireLink(ServerSideLink& link);

/// Somebody's wish to hear when the port closes.
struct GoodbyeRequest {
    std::string address;
    uint32_t port = 0;
    uint32_t token = 0;
};

void SetGoodbyeRequest(GoodbyeRequest request);

}  // namespace orvak::server
