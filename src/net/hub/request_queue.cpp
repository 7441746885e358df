// The queue of a hub link: a request connects the link when it must, the head is sent once the hub has accepted the
// hello, and its answer sends the next. A head that waits too long closes the link. Besides, the page poll that keeps
// a link with a session open for a while.

#include <algorithm>
#include <string>

#include "net/hub/hub_link.h"
#include "net/hub/hub_process_state.h"
#include "platform/clocks.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/settings/config.h"
#include "utils/strings/number_text.h"

namespace orvak {
namespace {

constexpr TimeValue kLingerTime{180, 0};
constexpr uint32_t kDefaultLingerSeconds = 180;
constexpr uint32_t kMaxLingerSeconds = 600;

}  // namespace

std::unique_ptr<HubRequest> WendaxClient::NewRequest(HubMsg type, HubReplyCallback callback, const void* context) {
    return std::make_unique<HubRequest>(type, std::move(callback), context);
}

void WendaxClient::MarkAllUnsent(int64_t queuedAt) {
    for (const auto& request : queue) {
        request->unsent = true;
        request->sentTime = 0;
        request->queuedTime = queuedAt;
    }
}

void WendaxClient::StartConnection(const HubAddress& address) {
    connecting = true;
    Connect(address.host, address.port);
}

void WendaxClient::ConnectOrAskForPorts() {
    if (const std::optional<HubAddress> address = orvak::ResolveHubAddress()) return StartConnection(*address);
    RequestHubPorts(true);
}

void WendaxClient::FailFromTimer() {
    // The caller may still be about to register its wait for the answer, so the failure comes on the next turn.
    if (!failTimer.IsRunning()) failTimer.QuickCallback([this] { Closed(); });
}

void WendaxClient::Enqueue(std::unique_ptr<HubRequest> request) {
    const int64_t now = Now();
    request->queuedTime = now;
    if (queue.empty()) {
        queue.push_back(std::move(request));
        if (sessionReady) return SendNext();
        if (Config::Instance().IsHubDisabled()) return FailFromTimer();
        if (portRequestPending) {
            reconnectAfterPorts = true;
            return;
        }
        return ConnectOrAskForPorts();
    }
    queue.push_back(std::move(request));
    HubRequest& head = *queue.front();
    if (head.unsent && head.queuedTime == 0) MarkAllUnsent(now);
    if (!head.unsent && head.sentTime == 0) head.sentTime = now;
    const bool stale = head.unsent ? head.queuedTime != 0 && head.queuedTime <= now - kStaleSeconds
                                   : head.sentTime <= now - kStaleSeconds;
    if (!stale) return;
    MarkAllUnsent(0);
    CloseNow();
}

void WendaxClient::EnqueueOrHold(std::unique_ptr<HubRequest> request) {
    if (sessionReady && !queue.empty() && held.empty()) return Enqueue(std::move(request));
    held.push_back(std::move(request));
}

void WendaxClient::ReleaseHeld() {
    if (held.empty()) return;
    std::unique_ptr<HubRequest> first = std::move(held.front());
    held.pop_front();
    Enqueue(std::move(first));
}

void WendaxClient::SendNext() {
    if (queue.empty()) {
        if (!lingerTimer.IsRunning()) {
            Close();
            StartIdleTimer();
        }
        return;
    }
    if (!sessionReady) return Closed();
    if (State() == LinkState::kClosing) {
        reconnectWanted = true;
        return;
    }
    SendHead();
}

void WendaxClient::SendHead() {
    HubRequest* head = Head();
    if (!head || !head->unsent) return;
    const RefPtr keepAlive(this);
    const uint16_t before = completions;
    const uint32_t key = linkKey + head->keyOffset;
    if (!computerIdSent && head->sendComputerId) {
        SendComputerId();
        computerIdSent = true;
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
    if (Head() != head || completions != before) return;
    head->unsent = false;
    if (!head->noReply) return;
    PopRequest();
    SendNext();
}

void WendaxClient::CompleteRequest(int8_t status, std::string_view text) {
    const RefPtr keepAlive(this);
    HubRequest* head = Head();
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
    if (head && Head() == head) PopRequest();
    AfterHeadDone();
}

void WendaxClient::AfterHeadDone() {
    if (queue.empty()) {
        if (!lingerTimer.IsRunning()) {
            Close();
            StartIdleTimer();
        }
    } else if (!sessionReady) {
        Closed();
    } else if (State() == LinkState::kClosing) {
        reconnectWanted = true;
    } else {
        SendHead();
    }
}

void WendaxClient::PopRequest() {
    if (queue.empty()) return;
    queue.pop_front();
    ++completions;
}

bool WendaxClient::CancelRequests(HubMsg type) {
    const auto found = std::ranges::find_if(
        queue, [type](const auto& request) { return request->unsent && request->message.type == type; });
    if (found == queue.end()) return false;
    std::unique_ptr<HubRequest> cancelled = std::move(*found);
    queue.erase(found);
    if (cancelled->callback) cancelled->callback(hub_status::kFailed, "");
    return true;
}

void WendaxClient::CancelCallbacks(const void* context) {
    for (const auto& request : queue) {
        if (request->context != context || !request->callback) continue;
        request->callback = IgnoreReply();
        request->context = nullptr;
    }
}

void WendaxClient::CancelHubInfoRequests() {
    CancelRequests(HubMsg::kHubInfo);
}

void WendaxClient::QueueMessage(const NetMsg& message, HubReplyCallback callback, const void* context, bool force,
                                bool sendComputerId) {
    if (!force && Head() && Head()->message.type == message.type) return;
    auto request = std::make_unique<HubRequest>(NetMsgType(0), std::move(callback), context);
    request->message = message;
    request->sendComputerId = sendComputerId;
    Enqueue(std::move(request));
}

void WendaxClient::DumpQueue() const {
    if (queue.empty()) return;
    InternalDebugPrinter("wendax msg queue: ");
    for (const auto& request : queue) InternalDebugPrinter("%hu ", request->message.type.number);
    InternalDebugPrinter("\n");
}

// Linger and page polling.

void WendaxClient::QueuePagePoll() {
    Enqueue(
        NewRequest(HubMsg::kPagePoll, [this](int8_t status, std::string_view text) { PagePollReply(status, text); }));
}

void WendaxClient::PollPages() {
    restartPoll = false;
    if (HubProcess().pollingStopped || Now() < nextPollTime) {
        lingerTimer.Abort();
        return;
    }
    const bool keep = sessionReady && lingerTimer.IsRunning();
    lingerTimer.Abort();
    if (sessionReady) lingerTimer.Start(kLingerTime, TimerMode::kOneShot, [this] { LingerEnd(); });
    const bool pollQueued =
        std::ranges::any_of(queue, [](const auto& request) { return request->message.type == HubMsg::kPagePoll; });
    if (!keep && !pollQueued) QueuePagePoll();
}

void WendaxClient::LingerEnd() {
    if (!queue.empty() || lingerTimer.IsRunning()) return;
    Close();
    StartIdleTimer();
}

void WendaxClient::PollTick() {
    if (HubProcess().pollingStopped || Now() < nextPollTime) {
        lingerTimer.Abort();
        return;
    }
    lingerTimer.Abort();
    while (CancelRequests(HubMsg::kPagePoll)) {
    }
    if (!sessionReady) return QueuePagePoll();
    PollPages();
}

void WendaxClient::PagePollReply(int8_t status, std::string_view text) {
    if (status < 0) return;
    if (status > 0) {
        uint32_t linger = kDefaultLingerSeconds;
        const ParsedNumber<int32_t> number = ParseInt32(text);
        if (number && number.value >= 0 && static_cast<uint32_t>(number.value) <= kMaxLingerSeconds) {
            linger = static_cast<uint32_t>(number.value);
        }
        if (linger != kDefaultLingerSeconds) lingerTimer.Abort();
        if (sessionReady && !lingerTimer.IsRunning()) {
            lingerTimer.Start(TimeValue(static_cast<int32_t>(linger), 0), TimerMode::kOneShot, [this] { LingerEnd(); });
        }
        return;
    }
    restartPoll = false;
    lingerTimer.Abort();
    const int32_t wait = ParseInt32(text).value;
    if (wait != 0) {
        nextPollTime = Now() + wait;
    } else {
        HubProcess().pollingStopped = true;
    }
}

}  // namespace orvak
