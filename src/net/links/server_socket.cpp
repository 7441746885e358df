/*
 * Accepts connections on a listening port and keeps the links made from them in a table by index.
 * An event on the listener, or on the queue of the thread that takes ahead, leads to
 * `TakeConnection`, which purges closed links, fetches one connection, checks its address and has
 * the prototype make a link. A link that reports its closing is uncounted at once but keeps its
 * place until the next purge. `linkAddresses` runs beside `links` and must keep the same size;
 * `openFromAddress` sums it up for the limit on each address.
 */
#include "net/links/server_socket.h"

#include <algorithm>
#include <utility>

#include "platform/clocks.h"
#include "platform/io/sockets.h"
#include "utils/diagnostics/crash_trace.h"

namespace orvak {
namespace {

// `AddLink` gives out indices below this, so the count of links that it leads to stays below
// `kNoLinkIndex` too.
constexpr size_t kMaxLinks = kNoLinkIndex - 1;
/// Connections taken at one call, before the others who wait get their turn.
constexpr int kAcceptsPerTurn = 64;

}  // namespace

uint16_t ServerSocket::Open(uint16_t wantedPort, std::string_view address) {
    if (IsOpen()) return 0;
    SocketLib& sockets = SocketLib::Instance();
    socket = sockets.OpenServerSocket(wantedPort, address);
    port = IsOpen() ? wantedPort : 0;
    const auto onEvent = [this](SocketId, SocketEvents events) {
        if (events.Has(SocketEvent::kClose)) return CloseAll();
        // A refused connection counts towards the turn like a linked one; only an empty queue ends
        // the loop early.
        for (int taken = 0; taken < kAcceptsPerTurn && TakeConnection() != Taken::kNoneWaiting; ++taken) {
        }
    };
    if (IsOpen() && takeAheadCapacity) takenAhead = platform::AcceptQueue::Start(socket, takeAheadCapacity());
    // Without a thread, as when none can be had, the listener is watched itself.
    sockets.RegisterSocketCallback(takenAhead ? takenAhead->Fd() : socket, SocketEvent::kAccept, {}, onEvent, this);
    return port;
}

std::string ServerSocket::GetListenAddress() const {
    return SocketLib::Instance().GetSocketIPAddress(socket);
}

void ServerSocket::CloseListener() {
    SocketLib& sockets = SocketLib::Instance();
    // Closed through the library, which keeps the number from being given out again while it still handles it.
    if (takenAhead) sockets.CloseSocket(std::exchange(takenAhead, nullptr)->Stop().Release());
    sockets.CloseSocket(std::exchange(socket, kNoSocket));
}

// The loops below go by index, and close a link while it is still in the table: its `Disconnected` may look itself up,
// or add another link.

void ServerSocket::CloseAll() {
    // The count is asked anew each time, so a link added at the end meanwhile is closed as well.
    for (LinkIndex index = 0; index < LinkCount(); ++index) ReplaceLink(index, nullptr);
    links.clear();
    freeLinks.Clear();
    linkAddresses.clear();
    openFromAddress.clear();
    closedLinks.clear();
    // `bannedAddresses` is left as it is, so a ban holds after the port is opened again.
    CloseListener();
}

/// The connection goes on in the new link, and is counted as it was.
void ServerSocket::ReplaceLink(LinkIndex index, LinkPtr<ClientSocket> link) {
    if (ClientSocket* old = GetLink(index)) {
        // Detached before it closes, so that it has no table to report to and its address stays
        // counted for the new link.
        old->owner = nullptr;
        old->CloseNow();
    }
    // An index beyond the end leaves a gap. With 3 places and index 5, places 3 and 4 are noted as
    // free and the table grows to 6.
    for (LinkIndex gap = LinkCount(); gap < index; ++gap) freeLinks.Emptied(gap);
    if (index >= links.size()) {
        links.resize(index + 1);
        linkAddresses.resize(index + 1);
    }
    if (link) {
        link->tableIndex = index;
        link->owner = this;
        links[index] = std::move(link);
    } else {
        UncountOpen(index);
        Empty(index);
    }
}

void ServerSocket::Empty(LinkIndex index) {
    links[index].reset();
    freeLinks.Emptied(index);
}

void ServerSocket::PurgeDeadLinks() {
    // Taking the whole list lets links that close during the loop be noted for the next purge. An
    // index may be listed twice, or hold a newer link by now, so the state is looked at again.
    for (const LinkIndex index : std::exchange(closedLinks, {})) {
        if (links[index] && links[index]->State() == LinkState::kClosed) Empty(index);
    }
}

void ServerSocket::LinkClosed(LinkIndex index) {
    if (index >= links.size()) return;
    UncountOpen(index);
    closedLinks.push_back(index);
}

bool ServerSocket::Accept() {
    return TakeConnection() == Taken::kLinked;
}

ServerSocket::Taken ServerSocket::TakeConnection() {
    PurgeDeadLinks();
    const std::optional<Incoming> incoming = NextIncoming();
    if (!incoming) return Taken::kNoneWaiting;
    if (orvak_crash_trace) InternalCrashTraceMsg("accepted socket %d\n", incoming->socket);

    // Set only while the link is made, for a `CreateLink` that asks `CameAt`.
    linkingCameAt = incoming->cameAt;
    const LinkIndex index = Admit(incoming->address) && prototype ? AddLink(*prototype) : kNoLinkIndex;
    linkingCameAt.reset();
    ClientSocket* const link = GetLink(index);
    if (!link) {
        SocketLib::Instance().CloseSocket(incoming->socket);
        return Taken::kRefused;
    }
    // Counted first, since attaching may close it at once.
    CountOpen(index, incoming->address);
    link->Attach(incoming->socket, incoming->address);
    return Taken::kLinked;
}

std::optional<ServerSocket::Incoming> ServerSocket::NextIncoming() {
    if (takenAhead) return NextTakenAhead();
    std::string address;
    const SocketId accepted = SocketLib::Instance().AcceptClientSocket(socket, &address, roomMaker);
    if (accepted == kNoSocket) return std::nullopt;
    return Incoming{accepted, std::move(address), platform::WallNow() - platform::WaitedToBeAccepted(accepted)};
}

std::optional<ServerSocket::Incoming> ServerSocket::NextTakenAhead() {
    if (std::optional<platform::AcceptQueue::Taken> taken = takenAhead->Take()) {
        return Incoming{taken->connection.fd, taken->connection.peer.HostText(), taken->cameAt};
    }
    // Asked only once the queue is empty: closing a link for room is no use while connections are
    // still held. The connection that gets the room comes with a later call.
    if (takenAhead->IsOutOfDescriptors()) takenAhead->Resume(roomMaker && roomMaker());
    return std::nullopt;
}

std::chrono::microseconds ServerSocket::CameAt() const {
    return linkingCameAt.value_or(platform::WallNow());
}

bool ServerSocket::Admit(const std::string& address) {
    if (address.empty() || address == kLocalHostAddress) return true;
    if (bannedAddresses.contains(address)) return false;

    const auto open = openFromAddress.find(address);
    // The new connection is not in the count yet: with 50 open it is let in, with 51 it is refused
    // and the address banned.
    if (open == openFromAddress.end() || open->second <= kMaxLinksPerAddress) return true;
    bannedAddresses.insert(address);
    // A link that closes may uncount itself and erase the entry of its address, so `open` must not
    // be used from here on.
    for (LinkIndex index = 0; index < LinkCount(); ++index) {
        if (links[index] && linkAddresses[index] == address) links[index]->CloseNow();
    }
    return false;
}

void ServerSocket::CountOpen(LinkIndex index, const std::string& address) {
    if (address.empty()) return;
    linkAddresses[index] = address;
    ++openFromAddress[address];
}

// Clearing the address makes a second call for the same link do nothing, as when it has closed and
// is then replaced by null.
void ServerSocket::UncountOpen(LinkIndex index) {
    if (index >= linkAddresses.size() || linkAddresses[index].empty()) return;
    const auto open = openFromAddress.find(linkAddresses[index]);
    if (open != openFromAddress.end() && --open->second == 0) openFromAddress.erase(open);
    linkAddresses[index].clear();
}

LinkIndex ServerSocket::AddLink(ClientSocket& maker) {
    const auto index =
        static_cast<LinkIndex>(freeLinks.Lowest(links.size(), [this](size_t place) { return !links[place]; }));
    if (index >= kMaxLinks) return kNoLinkIndex;
    // The table is not touched until the link exists, so a maker that declines leaves nothing to
    // undo.
    LinkPtr<ClientSocket> link(maker.CreateLink(index, *this));
    if (!link) return kNoLinkIndex;
    ReplaceLink(index, std::move(link));
    return index;
}

}  // namespace orvak
