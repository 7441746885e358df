// The part of `SocketLib` that finds hosts and makes connections.

#include <utility>
#include <vector>

#include "net/links/socket_lib.h"
#include "net/links/socket_records.h"
#include "platform/io/event_loop.h"
#include "utils/diagnostics/crash_trace.h"
#include "utils/strings/format.h"
#include "utils/strings/number_text.h"

namespace orvak {

LookupId SocketLib::GetSocketAddress(std::string_view host, std::string_view port, LookupCallback callback,
                                     const void* owner) {
    if (host.empty() || port.empty()) {
        callback(std::nullopt);
        return kNoLookup;
    }
    const auto portNumber = static_cast<uint16_t>(ParseInt32(port).value);
    // This machine need not wait for a name service that is busy, or out of reach.
    if (host == "localhost" && !lookups.empty()) host = kLocalHostAddress;
    // A numeric host needs no resolver: the callback runs before this returns, and no look-up is
    // recorded or shown in the status.
    if (const std::optional<uint32_t> dotted = platform::ParseDottedHost(host)) {
        callback(SocketAddress{*dotted, portNumber});
        return kNoLookup;
    }

    const LookupId id = nextLookup++;
    Lookup& lookup = *(lookups[id] = std::make_unique<Lookup>());
    lookup.host = host;
    lookup.port = portNumber;
    lookup.callback = std::move(callback);
    lookup.owner = owner;
    // The resolution gets the record's own copy of the host, since the parameter is only a view of
    // the caller's text.
    lookup.resolution.emplace(loop, lookup.host,
                              [this, id](std::optional<uint32_t> found) { FinishLookup(id, found); });
    // The status names only the oldest look-up, so one that joins others changes nothing.
    if (lookups.size() == 1) ReportStatus();
    return id;
}

// An answer and a cancellation both end here. Whichever comes second no longer finds the id and
// returns, so the callback runs once at most.
void SocketLib::FinishLookup(LookupId id, std::optional<uint32_t> host) {
    TraceCheckpoint();
    const auto found = lookups.find(id);
    if (found == lookups.end()) return;
    const bool wasOldest = found == lookups.begin();
    // Out of the map before the callback runs, which may then start or cancel look-ups itself; the
    // local pointer keeps the record alive until the end.
    const std::unique_ptr<Lookup> lookup = std::move(lookups.extract(found).mapped());
    lookup->resolution.reset();
    // With look-ups 3 and 5 pending, the end of 5 leaves 3 on show, while the end of 3 brings up
    // 5.
    if (wasOldest) ReportStatus();
    lookup->callback(host ? std::optional(SocketAddress{*host, lookup->port}) : std::nullopt);
}

void SocketLib::CancelNSLookup(LookupId lookup) {
    FinishLookup(lookup, std::nullopt);
}

void SocketLib::Event_cancel_nslookup() {
    if (!lookups.empty()) CancelNSLookup(lookups.begin()->first);
}

SocketId SocketLib::OpenClientSocket(const SocketAddress& address, std::string_view name, ConnectCallback callback,
                                     const void* owner, platform::Source source) {
    const std::optional<int> socket = platform::Connect(address, source);
    if (!socket) {
        callback(kNoSocket);
        return kNoSocket;
    }
    platform::SetNoDelay(*socket, true);
    // Both outcomes of an attempt pass through this: the loop's event brings the descriptor, and
    // `Event_cancel_connect` brings `kNoSocket`.
    auto onEvent = [this, callback = std::move(callback)](SocketId ready, SocketEvents) {
        FinishConnect(ready, callback);
    };
    RegisterSocketCallback(*socket, SocketEvent::kConnect, name, std::move(onEvent), owner);
    ReportStatus();
    return *socket;
}

void SocketLib::FinishConnect(SocketId socket, const ConnectCallback& callback) {
    TraceCheckpoint();
    // Done before the callback, so that a registration which the callback makes for the same
    // socket stays in place.
    UnregisterSocketCallback(socket);
    // A peer that has answered and hung up already still counts: what it sent can be read.
    if (socket != kNoSocket && !platform::HasUnreadInput(socket) && platform::TakeError(socket) != 0) {
        // Closes the descriptor and leaves `kNoSocket` behind, which is what the callback then
        // gets as failure.
        CloseSocket(std::exchange(socket, kNoSocket));
    }
    callback(socket);
}

void SocketLib::Event_cancel_connect() {
    std::vector<std::shared_ptr<Entry>> attempts;
    // Collected first, because the callbacks below may open or close connections and so change
    // `connecting`. The shared pointers also keep each entry valid until it is popped.
    for (const auto& [socket, name] : connecting) attempts.push_back(Find(socket));
    for (; !attempts.empty(); attempts.pop_back()) {
        const Entry& attempt = *attempts.back();
        // The callback of an attempt cancelled before this one may have ended it or put the socket
        // to another use.
        if (!attempt.mode.Has(SocketEvent::kConnect)) continue;
        // Held here so that the function outlives the closing of its socket.
        const std::shared_ptr<SocketCallback> callback = attempt.callback;
        CloseSocket(attempt.socket);
        (*callback)(kNoSocket, SocketEvent::kConnect);
    }
}

SocketId SocketLib::OpenServerSocket(uint16_t& port, std::string_view address) {
    const uint32_t host = platform::ParseDottedHost(address).value_or(SocketAddress::kAnyHost);
    const std::optional<int> socket = platform::Listen({host, port});
    if (!socket) return kNoSocket;
    // Matters when the caller passes 0, for which the system picks a free port. If the address
    // cannot be read, `port` keeps the caller's value.
    if (const std::optional<SocketAddress> bound = platform::LocalAddress(*socket)) port = bound->port;
    return *socket;
}

SocketId SocketLib::AcceptClientSocket(SocketId listener, std::string* peerAddress,
                                       const std::function<bool()>& makeRoom) {
    const std::optional<platform::AcceptedSocket> accepted = platform::Accept(listener, makeRoom);
    if (!accepted) return kNoSocket;
    // Left untouched when nothing was accepted.
    if (peerAddress) *peerAddress = accepted->peer.HostText();
    return accepted->fd;
}

std::string SocketLib::GetSocketIPAddress(SocketId socket) const {
    const std::optional<SocketAddress> address = platform::LocalAddress(socket);
    return address ? address->HostText() : std::string();
}

std::string SocketLib::ReturnMyIPAddress() const {
    if (!ownAddress.empty()) return ownAddress;
    // Asked on the world's thread, which a name service that does not answer must not hold.
    constexpr std::chrono::seconds kLongestLookUp{2};
    // The result is not stored, so without a set address each call resolves again and may block
    // for up to two seconds.
    const std::optional<uint32_t> host =
        platform::ResolveBy(platform::OwnHostName(), std::chrono::steady_clock::now() + kLongestLookUp);
    return host ? SocketAddress{*host}.HostText() : std::string();
}

void SocketLib::ReportStatus() {
    if (!statusCallback) return;
    TraceCheckpoint();
    if (!lookups.empty()) {
        return statusCallback(StrFormat("Looking up %.80s", lookups.begin()->second->host.c_str()).c_str());
    }
    // Ordered by descriptor, not by age: of two named attempts on 7 and 9, the one on 7 is shown.
    // Nameless ones are passed over.
    for (const auto& [socket, name] : connecting) {
        if (!name.empty()) return statusCallback(StrFormat("Connecting to %.80s", name.c_str()).c_str());
    }
    statusCallback(nullptr);
}

}  // namespace orvak
