#include "net/links/server_socket.h"

#include <algorithm>
#include <utility>

#include "utils/diagnostics/crash_trace.h"

namespace orvak {
namespace {

constexpr size_t kMaxLinks = kNoLinkIndex - 1;

}  // namespace

uint16_t ServerSocket::Open(uint16_t wantedPort, std::string_view address) {
    if (IsOpen()) return 0;
    SocketLib& sockets = SocketLib::Instance();
    socket = sockets.OpenServerSocket(wantedPort, address);
    port = IsOpen() ? wantedPort : 0;
    const auto onEvent = [this](SocketId, SocketEvents events) {
        if (events.Has(SocketEvent::kClose)) return CloseAll();
        Accept();
    };
    sockets.RegisterSocketCallback(socket, SocketEvent::kAccept, {}, onEvent, this);
    return port;
}

std::string ServerSocket::GetListenAddress() const {
    return SocketLib::Instance().GetSocketIPAddress(socket);
}

void ServerSocket::CloseListener() {
    SocketLib::Instance().CloseSocket(std::exchange(socket, kNoSocket));
}

// The loops below go by index, and close a link while it is still in the table: its `Disconnected` may look itself up,
// or add another link.

void ServerSocket::CloseAll() {
    for (LinkIndex index = 0; index < LinkCount(); ++index) ReplaceLink(index, nullptr);
    links.clear();
    CloseListener();
}

void ServerSocket::ReplaceLink(LinkIndex index, LinkPtr<ClientSocket> link) {
    if (ClientSocket* old = GetLink(index)) old->CloseNow();
    if (index >= links.size()) links.resize(index + 1);
    if (link) link->tableIndex = index;
    links[index] = std::move(link);
}

void ServerSocket::PurgeDeadLinks() {
    for (LinkIndex index = 0; index < LinkCount(); ++index) {
        if (links[index] && links[index]->State() == LinkState::kClosed) links[index].reset();
    }
}

bool ServerSocket::Accept() {
    PurgeDeadLinks();
    SocketLib& sockets = SocketLib::Instance();
    std::string address;
    const SocketId accepted = sockets.AcceptClientSocket(socket, &address, roomMaker);
    if (accepted == kNoSocket) return false;
    if (orvak_crash_trace) InternalCrashTraceMsg("accepted socket %d\n", accepted);

    ClientSocket* const link = Admit(address) && prototype ? GetLink(AddLink(*prototype)) : nullptr;
    if (!link) {
        sockets.CloseSocket(accepted);
        return false;
    }
    link->Attach(accepted, address);
    return true;
}

bool ServerSocket::Admit(const std::string& address) {
    if (address.empty() || address == kLocalHostAddress) return true;
    if (bannedAddresses.contains(address)) return false;

    const auto isFromThere = [&address](const LinkPtr<ClientSocket>& link) {
        return link && link->State() != LinkState::kClosed && link->GetAddress() == address;
    };
    if (std::ranges::count_if(links, isFromThere) <= kMaxLinksPerAddress) return true;
    bannedAddresses.insert(address);
    for (LinkIndex index = 0; index < LinkCount(); ++index) {
        if (isFromThere(links[index])) links[index]->CloseNow();
    }
    return false;
}

LinkIndex ServerSocket::AddLink(ClientSocket& maker) {
    const auto index = static_cast<LinkIndex>(std::find(links.begin(), links.end(), nullptr) - links.begin());
    if (index >= kMaxLinks) return kNoLinkIndex;
    LinkPtr<ClientSocket> link(maker.CreateLink(index, *this));
    if (!link) return kNoLinkIndex;
    ReplaceLink(index, std::move(link));
    return index;
}

}  // namespace orvak
