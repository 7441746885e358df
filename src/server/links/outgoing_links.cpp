/*
 * Limits how many links are open to one peer at a time. TakeLinkPlace reduces the address to the
 * form it is counted by and records the holder if fewer than 32 places are held there;
 * LeaveLinkPlace gives the place back. A second list remembers refused peers, to keep the log
 * short.
 */
#include "server/links/outgoing_links.h"

#include <algorithm>
#include <vector>

#include "server/model/hosting/server_log.h"

namespace orvak::server {
namespace {

struct LinkPlace {
    const void* holder;
    platform::SocketAddress peer;
};

std::vector<LinkPlace> places;
/// The addresses refused since a link to them last opened.
std::vector<platform::SocketAddress> refusedPeers;

/// A peer reached at any address of this machine's loopback is one peer, however the address was spelled.
platform::SocketAddress CountedPeer(const platform::SocketAddress& found) {
    // The port is kept, so two services on this machine are counted apart.
    return platform::IsThisMachine(found.host) ? platform::SocketAddress{platform::kLoopbackHost, found.port} : found;
}

size_t LinksTo(const platform::SocketAddress& peer) {
    return static_cast<size_t>(std::ranges::count(places, peer, &LinkPlace::peer));
}

void LogRefusal(const platform::SocketAddress& peer) {
    if (std::ranges::find(refusedPeers, peer) != refusedPeers.end()) return;
    refusedPeers.push_back(peer);
    ServerLogPrintf("This world has %zu links open to %s:%u already: what is asked of it on another gets null\n",
                    kMostLinksToOneAddress, peer.HostText().c_str(), static_cast<unsigned>(peer.port));
}

}  // namespace

bool TakeLinkPlace(const void* holder, const platform::SocketAddress& found) {
    // Leaving first keeps a holder that tries the same peer again from counting against itself.
    LeaveLinkPlace(holder);
    const platform::SocketAddress peer = CountedPeer(found);
    if (LinksTo(peer) >= kMostLinksToOneAddress) {
        LogRefusal(peer);
        return false;
    }
    // A link that gets its place ends the run of refusals, so the next refusal is logged again.
    std::erase(refusedPeers, peer);
    places.push_back({holder, peer});
    return true;
}

void LeaveLinkPlace(const void* holder) {
    std::erase_if(places, [holder](const LinkPlace& place) { return place.holder == holder; });
}

}  // namespace orvak::server
