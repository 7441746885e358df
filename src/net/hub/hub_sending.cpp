// How a hub link works through its queue: a request connects the link when it must, the head is sent once the hub has
// accepted the hello, and its answer sends the next. A head that waits too long closes the link, and one that cannot
// be sent is failed, or tried again at another address.

#include <string>
#include <utility>

#include "net/hub/hub_dispatch.h"
#include "net/hub/hub_link_views.h"
#include "utils/diagnostics/crash_trace.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/settings/config.h"

namespace orvak {
namespace {

constexpr char kConnectionFailed[] =
    "ORVAK Hub: connection failed.\nYour network connection is not working or the hub server is down.\n";
constexpr char kNoNewKey[] = "You will not be able to create a new key at this time.";
constexpr char kNoLogin[] = "You will not be able to login over the network at this time.";

}  // namespace

void WendaxClient::FailFromTimer() {
    // The caller may still be about to register its wait for the answer, so the failure comes on the next turn.
    if (!failTimer.IsRunning()) failTimer.QuickCallback([this] { Closed(); });
}

void WendaxClient::Connected() {
    TraceCheckpoint();
    SetConnectTimeout(HubConnection::kConnectTimeout);
    requests.ReleaseAllHeld();
    connection.Connected();
    presence.StopLinger();
}

void WendaxClient::PartViews::HubReachable(bool reachable) {
    if (!reachable) return link.HubConnected(1);
    link.HubConnected(0);
    if (link.proxy) link.proxy->SendHubState(0);
}

void WendaxClient::Closed() {
    TraceCheckpoint();
    const RefPtr keepAlive(this);
    // A request that fails here may leave the next at the head, which fails in turn: one after another, not by
    // calling back in, so that a long queue does not run the stack out.
    if (std::exchange(closing, true)) {
        closeAgain = true;
        return;
    }
    do {
        closeAgain = false;
        EndRequestsOfClosedLink();
    } while (closeAgain);
    closing = false;
}

void WendaxClient::EndRequestsOfClosedLink() {
    if (IsDestroyed()) return Abandon();
    session.ConnectionEnded();
    presence.ConnectionClosed();
    if (connection.PortsPending()) return;
    if (connection.IsConnecting()) {
        requests.MarkAllUnsent(0);
        if (connection.AttemptFailed()) return;
    }
    if (requests.IsEmpty()) return;
    if (std::exchange(reconnectWanted, false) && !Config::Instance().IsHubDisabled()) return connection.Reconnect();
    HubRequest& head = *requests.Head();
    if (head.message.type == HubMsg::kPagerRegistration) presence.CloseListener();
    if (head.callback) return CompleteRequest(hub_status::kUnreachable, "");
    ReportHeadFailure(head);
}

void WendaxClient::Abandon() {
    // Whoever asked may be going too: the requests end without an answer, and nothing is sent or retried.
    requests.Clear();
    presence.StopPolling();
    failTimer.Abort();
    idleTimer.Abort();
}

void WendaxClient::ReportHeadFailure(const HubRequest& head) {
    const std::string failed = kConnectionFailed;
    const HubMsg type = head.message.type.As<HubMsg>();
    if (head.keyCreation) {
        if (connection.TryNextHubAddress()) return;
        KeyCreated(hub_status::kUnreachable, failed + kNoNewKey, "");
    } else if (head.loginClass && (type == HubMsg::kLogin || type == HubMsg::kWebIdLogin)) {
        if (connection.TryNextHubAddress()) return;
        LoginReply(hub_status::kUnreachable, failed + kNoLogin, "");
    } else if (head.loginClass && type == HubMsg::kConnectionTest) {
        const uint32_t port = std::exchange(pendingTestPort, 0);
        ConnectionTestResult(false, port, 2);
    } else if (head.loginClass) {
        if (connection.TryNextHubAddress()) return;
        Puts(failed);
    }
    PopRequest();
    if (!requests.IsEmpty()) Closed();
}

void WendaxClient::PartViews::PortsUnavailable() {
    if (link.session.ready || link.connection.IsConnecting() || link.requests.IsEmpty()) return;
    // A link that is already closed has nothing to close, so the head is failed directly.
    if (link.State() == LinkState::kClosed) return link.Closed();
    link.CloseNow();
}

void WendaxClient::Enqueue(std::unique_ptr<HubRequest> request) {
    if (IsDestroyed()) return;
    const int64_t now = Now();
    request->queuedTime = now;
    if (requests.IsEmpty()) {
        requests.Push(std::move(request));
        if (session.ready) return SendNext();
        if (Config::Instance().IsHubDisabled()) return FailFromTimer();
        return connection.Reconnect();
    }
    requests.Push(std::move(request));
    if (!requests.HeadOverdue(now)) return;
    requests.MarkAllUnsent(0);
    CloseNow();
}

void WendaxClient::EnqueueOrHold(std::unique_ptr<HubRequest> request) {
    if (session.ready && !requests.IsEmpty() && !requests.HasHeld()) return Enqueue(std::move(request));
    requests.Hold(std::move(request));
}

void WendaxClient::ReleaseHeld() {
    if (std::unique_ptr<HubRequest> first = requests.TakeFirstHeld()) Enqueue(std::move(first));
}

void WendaxClient::SendNext() {
    if (requests.IsEmpty()) {
        if (!presence.Lingers()) LingerEnded();
        return;
    }
    if (!session.ready) return Closed();
    if (State() == LinkState::kClosing) {
        reconnectWanted = true;
        return;
    }
    SendHead();
}

void WendaxClient::SendHead() {
    HubRequest* head = requests.Head();
    if (!head || !head->unsent) return;
    const RefPtr keepAlive(this);
    const uint16_t before = requests.Completions();
    const uint32_t key = session.linkKey + head->keyOffset;
    if (!session.computerIdSent && head->sendComputerId) {
        MessageHandlers(*this).SendComputerId();
        session.computerIdSent = true;
    }
    if (head->upload) {
        head->upload->packetKey = key;
        QueueFile(std::move(head->upload));
    } else if (head->download) {
        head->download->packetKey = key;
        QueueDownload(std::move(head->download), /*start=*/true);
    } else {
        NetMsg scrambled = head->message;
        scrambled.Scramble(key);
        SendMsg(scrambled);
        head->sentTime = Now();
    }
    if (requests.Head() != head || requests.Completions() != before) return;
    head->unsent = false;
    if (!head->noReply) return;
    PopRequest();
    SendNext();
}

void WendaxClient::CompleteRequest(int8_t status, std::string_view text) {
    const RefPtr keepAlive(this);
    HubRequest* head = requests.Head();
    if (!head) {
        InternalBugPrinter("Unexpected reply received: %s\n", std::string(text).c_str());
    } else if (!head->callback) {
        InternalBugPrinter("Unexpected reply from ORVAK hub: (%hu,%hu) '%s'\n", static_cast<uint16_t>(status),
                           head->message.type.number, std::string(text).c_str());
    } else {
        const HubReplyCallback callback = std::exchange(head->callback, nullptr);
        if (head->message.type == HubMsg::kHubInfoRefresh) HubInfoRefreshed(status, text);
        if (head->message.type == HubMsg::kHubInfo && status > 0) CacheHubInfo(text);
        callback(status, text);
    }
    // The callback may have taken the head off already.
    if (head && requests.Head() == head) PopRequest();
    AfterHeadDone();
}

void WendaxClient::AfterHeadDone() {
    if (requests.IsEmpty()) {
        if (!presence.Lingers()) LingerEnded();
    } else if (!session.ready) {
        Closed();
    } else if (State() == LinkState::kClosing) {
        reconnectWanted = true;
    } else {
        SendHead();
    }
}

void WendaxClient::PopRequest() {
    requests.PopHead();
}

bool WendaxClient::CancelRequests(HubMsg type) {
    const std::unique_ptr<HubRequest> cancelled = requests.TakeFirstUnsent(type);
    if (!cancelled) return false;
    if (cancelled->callback) cancelled->callback(hub_status::kCancelled, "");
    return true;
}

void WendaxClient::CancelCallbacks(HubReplyFunction function, const void* context) {
    requests.ForgetCallbacks(function, context);
}

void WendaxClient::CancelHubInfoRequests() {
    CancelRequests(HubMsg::kHubInfo);
}

void WendaxClient::QueueMessage(const NetMsg& message, HubReplyCallback callback, const void* context, bool force,
                                bool sendComputerId) {
    if (!force && requests.Head() && requests.Head()->message.type == message.type) return;
    auto request = std::make_unique<HubRequest>(NetMsgType(0), std::move(callback), context);
    request->message = message;
    request->sendComputerId = sendComputerId;
    Enqueue(std::move(request));
}

}  // namespace orvak
