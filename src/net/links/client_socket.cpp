// The life cycle of a link. Whatever may reach a virtual function first takes a reference, since a subclass may destroy
// the link from any of them.

#include "net/links/client_socket.h"

#include <utility>

#include "net/links/server_socket.h"

#include "utils/diagnostics/crash_trace.h"
#include "utils/numbers/random.h"
#include "utils/strings/text_functions.h"

namespace orvak {
namespace {

/// Keeps references taken by a destructor from deleting the link a second time.
constexpr int32_t kReferencesWhileDeleting = 1 << 30;

}  // namespace

ClientSocket::ClientSocket() : sequenceNumber(static_cast<uint16_t>(RandFrac() * UINT16_MAX)) {}

ClientSocket::~ClientSocket() {
    ReleaseConnection();
}

void ClientSocket::DecRef() {
    if (references.fetch_sub(1, std::memory_order_acq_rel) > 1 || !deleteWhenFree) return;
    references = kReferencesWhileDeleting;
    delete this;
}

void ClientSocket::Destroy() {
    const RefPtr keepAlive(this);
    // Marked before the close, so that a link's own handling of it knows that nothing may start again.
    const bool again = deleteWhenFree.exchange(true);
    CloseNow();
    if (!again && references > 1) DestroyDeferred();
}

LookupId ClientSocket::Connect(std::string_view host, std::string_view port, std::optional<std::string_view> linkName) {
    const RefPtr keepAlive(this);
    // The texts may belong to something that a handler below replaces.
    const std::string hostText(host);
    const std::string portText(port);
    name = linkName ? std::string(*linkName) : StrCat(host, ":", port);

    if (connecting.IsLookingUp()) CloseNow();
    ReleaseConnection();
    state = LinkState::kOpen;
    socketHandedOver = false;

    const auto onFound = [this](const SocketAddress& peer) {
        if (deleteWhenFree) return ConnectAttempt::Found::kDrop;
        if (!MayConnectTo(peer)) return ConnectAttempt::Found::kRefuse;
        firstAddress = peer.HostText();
        return ConnectAttempt::Found::kConnect;
    };
    return connecting.Start(hostText, portText, name, onFound, [this](SocketId connected) { ConnectDone(connected); });
}

void ClientSocket::ConnectDone(SocketId connected) {
    TraceCheckpoint();
    if (deleteWhenFree) return sockets.CloseSocket(connected);
    Attach(connected, sockets.GetSocketIPAddress(connected));
}

void ClientSocket::Attach(SocketId newSocket, std::string_view newAddress) {
    TraceCheckpoint();
    const RefPtr keepAlive(this);
    if (newSocket == kNoSocket) return CloseNow();

    address = newAddress;
    if (firstAddress.empty()) firstAddress = address;
    sockets.UnregisterSocketCallback(newSocket);
    if (socket == newSocket) socket = kNoSocket;
    ReleaseSockets();

    socket = newSocket;
    state = LinkState::kOpen;
    socketHandedOver = inputFinished = inputPaused = outputFinished = false;
    drained = drainedDefault;
    reader = {};
    UpdateCallbacks();
    if (socket == newSocket) Connected();
}

void ClientSocket::ConnectLoopback(ClientSocket* other) {
    if (!other) return CloseNow();
    partner = other;
    partnerEnded = false;
    Attach(sockets.OpenLoopbackSocket(), {});
}

SocketId ClientSocket::DetachSocket() {
    WriteGatheredBeforeClose();
    sockets.UnregisterSocketCallback(socket);
    socketHandedOver = true;
    ++attempt;
    return std::exchange(socket, kNoSocket);
}

void ClientSocket::Close() {
    const RefPtr keepAlive(this);
    FlushHeldOutput();
    if (state == LinkState::kOpen) state = LinkState::kClosing;
    if (socket == kNoSocket) return CloseNow();
    if (output.IsEmpty()) ShutdownOutput();
    UpdateCallbacks();
}

bool ClientSocket::HasDeliveredAll() const {
    if (!outputFinished || !output.IsEmpty() || !activeUploads.empty()) return false;
    return IsLoopback() || !sockets.HasUndeliveredOutput(socket);
}

void ClientSocket::CloseNow() {
    const RefPtr keepAlive(this);
    address.clear();
    firstAddress.clear();
    scrambleKey = 0;
    ReleaseConnection();
    FinishDownloads();
    FinishUploads(activeUploads);
    if (std::exchange(state, LinkState::kClosed) == LinkState::kClosed) return;
    stats.endTime = TimeLib::Now().seconds;
    if (ServerSocket* table = std::exchange(owner, nullptr)) table->LinkClosed(tableIndex);
    Disconnected();
}

void ClientSocket::Abort() {
    WriteGatheredBeforeClose();
    sockets.KillSocket(std::exchange(socket, kNoSocket));
    connecting.Abort();
    CloseNow();
}

void ClientSocket::EndInput() {
    const RefPtr keepAlive(this);
    inputFinished = true;
    FlushHeldOutput();
    UpdateCallbacks();
}

void ClientSocket::ShutdownOutput() {
    if (std::exchange(outputFinished, true)) return;
    IsLoopback() ? LeavePartner() : sockets.SocketSendEOF(socket);
}

/// Silently drops the socket or the attempt to get one, and the bytes that belong to it.
void ClientSocket::ReleaseSockets() {
    WriteGatheredBeforeClose();
    ++attempt;
    holdTimer.Abort();
    holding = false;
    output.Clear();
    blockInput.Clear();
    sockets.CloseSocket(std::exchange(socket, kNoSocket));
    connecting.Cancel();
}

void ClientSocket::ReleaseConnection() {
    ReleaseSockets();
    loopbackInput.clear();
    LeavePartner();
}

/// Each end may still read what it has been sent.
void ClientSocket::LeavePartner() {
    ClientSocket* const other = std::exchange(partner, nullptr);
    if (!other) return;
    partnerEnded = other->partnerEnded = true;
    other->partner = nullptr;
    other->outputFinished = true;
    if (IsLoopback()) RegisterFor(WantedEvents());
    other->UpdateCallbacks();
}

void ClientSocket::OnSocketEvent(SocketId eventSocket, SocketEvents events) {
    const RefPtr keepAlive(this);
    if (events.Has(SocketEvent::kClose)) return CloseNow();
    if (eventSocket != socket) return sockets.KillSocket(eventSocket);

    const uint32_t thisAttempt = attempt;
    if (events.Has(SocketEvent::kWrite)) OnWrite(/*fromSocket=*/true);
    if (!events.Has(SocketEvent::kRead)) return;
    while (attempt == thisAttempt && !inputFinished && !inputPaused && ReadMessages()) {
    }
    if (attempt == thisAttempt) InputRead();
}

SocketEvents ClientSocket::WantedEvents() const {
    SocketEvents wanted;
    if (IsLoopback()) {
        wanted.Set(SocketEvent::kRead, !inputFinished && (!loopbackInput.empty() || partnerEnded));
        wanted.Set(SocketEvent::kWrite, CanProduceOutput() && HasRoom());
    } else {
        wanted.Set(SocketEvent::kRead, !inputFinished && !inputPaused);
        wanted.Set(SocketEvent::kWrite, !outputFinished && (CanProduceOutput() || HasPendingOutput()));
    }
    return wanted;
}

void ClientSocket::PauseInput(bool paused) {
    if (std::exchange(inputPaused, paused) != paused) UpdateCallbacks();
}

void ClientSocket::RegisterFor(SocketEvents mode) {
    if (mode == sockets.SocketCallbackMode(socket)) return;
    const auto onEvent = [this](SocketId eventSocket, SocketEvents events) { OnSocketEvent(eventSocket, events); };
    sockets.RegisterSocketCallback(socket, mode, name, onEvent, this);
}

void ClientSocket::UpdateCallbacks() {
    if (socket == kNoSocket || (freezeCount > 0 && !IsLoopback())) return;
    const RefPtr keepAlive(this);
    const SocketEvents wanted = WantedEvents();
    if (wanted.IsEmpty() && inputFinished) return CloseNow();

    RegisterFor(wanted);
    if (!wanted.Has(SocketEvent::kWrite)) {
        if (state == LinkState::kClosing) ShutdownOutput();
    } else if (output.IsEmpty() && !IsLoopback()) {
        OnWrite(/*fromSocket=*/false);
    }
    StartWaitingUpload();
}

void ClientSocket::ThawCallbacks() {
    if (freezeCount > 0 && --freezeCount == 0) UpdateCallbacks();
}

uint16_t ClientSocket::GetRemotePort() const {
    return GetPeerAddress().value_or(SocketAddress()).port;
}

std::optional<SocketAddress> ClientSocket::GetPeerAddress() const {
    if (socket == kNoSocket || IsLoopback()) return std::nullopt;
    return platform::PeerAddress(socket);
}

void ClientSocket::SetMyAddressFromSocket() {
    sockets.SetMyIPAddress(sockets.GetSocketIPAddress(socket));
}

}  // namespace orvak
