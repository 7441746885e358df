// The messages that the hub sends a hub link, by type. A message that is not understood, fails its check or ends
// before its fields do closes the link.

#include <array>
#include <cstdlib>
#include <string>

#include "net/hub/hub_link.h"
#include "net/hub/messages/from_hub.h"
#include "net/hub/messages/to_hub.h"
#include "utils/diagnostics/crash_trace.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/settings/computer_id.h"
#include "utils/settings/settings.h"

namespace orvak {
namespace {

constexpr char kAccessDenied[] = "ORVAK Hub: Access denied!\n";
constexpr char kGarbled[] = "ORVAK Hub: garbled message received!\n";
constexpr uint16_t kNoType = 65535;

int32_t DecimalIn(std::string_view text) {
    return std::atoi(std::string(text).c_str());
}

}  // namespace

void WendaxClient::Dispatch(NetMsg& message) {
    struct Handler {
        HubMsg type;
        void (WendaxClient::*handle)(NetMsg&);
    };
    static constexpr Handler kHandlers[] = {
        {HubMsg::kAccessDenied, &WendaxClient::OnAccessDenied},
        {HubMsg::kKeyLevelChanged, &WendaxClient::OnKeyLevelChanged},
        {HubMsg::kHello, &WendaxClient::OnHello},
        {HubMsg::kReply, &WendaxClient::OnReply},
        {HubMsg::kPagerUnreachable, &WendaxClient::OnPagerUnreachable},
        {HubMsg::kHubNotice, &WendaxClient::OnHubNotice},
        {HubMsg::kKeyCreated, &WendaxClient::OnKeyCreated},
        {HubMsg::kComputerId, &WendaxClient::OnComputerIdQuery},
        {HubMsg::kHubMessage, &WendaxClient::OnHubMessage},
        {HubMsg::kHelloAnswer, &WendaxClient::OnHelloAnswer},
        {HubMsg::kLogin, &WendaxClient::OnLoginReply},
        {HubMsg::kInstallArchive, &WendaxClient::OnFilePacket},
        {HubMsg::kLiveUpdate, &WendaxClient::OnLiveUpdate},
        {HubMsg::kStatusInterval, &WendaxClient::OnStatusInterval},
        {HubMsg::kNewsTimes, &WendaxClient::OnNewsTimes},
        {HubMsg::kConnectionTest, &WendaxClient::OnConnectionTest},
        {HubMsg::kWebIdLogin, &WendaxClient::OnWebIdReply},
        {HubMsg::kVersionQuery, &WendaxClient::OnVersionQuery},
        {HubMsg::kVersionQueryAlso, &WendaxClient::OnVersionQuery},
        {HubMsg::kPagerAction, &WendaxClient::OnPages},
    };
    if (orvak_crash_trace) {
        InternalCrashTraceMsg("hub msg type=%hu, length=%lu\n", message.type.number,
                              static_cast<unsigned long>(message.Length()));
    }
    for (const Handler& handler : kHandlers) {
        if (message.type != handler.type) continue;
        (this->*handler.handle)(message);
        TraceCheckpoint();
        return;
    }
    OnUnknown(message);
    TraceCheckpoint();
}

void WendaxClient::HandleMsg(NetMsg& message) {
    const RefPtr keepAlive(this);
    Dispatch(message);
    // A message that ended before its fields did is not from a sound hub.
    if (message.HasError()) CloseNow();
}

void WendaxClient::OnUnknown(NetMsg& message) {
    const HubRequest* head = requests.Head();
    InternalBugPrinter("Unknown message received (%hu,queue=%hu)\n", message.type.number,
                       head ? head->message.type.number : kNoType);
    CloseNow();
}

void WendaxClient::OnAccessDenied(NetMsg& message) {
    if (!requests.IsEmpty()) CompleteRequest(hub_status::kDenied, kAccessDenied);
    if (message.Unscramble(session.linkKey)) {
        const std::optional denied = DecodeHubMessage<from_hub::AccessDenied>(message);
        if (denied && (denied->flags & kAccessDeniedShutDown)) return BeginShutdown();
    }
    CloseNow();
}

void WendaxClient::CheckKeyLevel(uint8_t newLevel) {
    if (newLevel == session.level || !session.loggedIn) return;
    session.level = newLevel;
    RequestKey();
}

void WendaxClient::OnKeyLevelChanged(NetMsg& message) {
    const std::optional changed = DecodeHubMessage<from_hub::KeyLevelChanged>(message);
    if (!changed) return;
    CheckKeyLevel(static_cast<uint8_t>(DecimalIn(changed->level)));
}

void WendaxClient::OnReply(NetMsg& message) {
    if (!message.Unscramble(session.linkKey)) {
        Close();
        return CompleteRequest(hub_status::kRefused, kGarbled);
    }
    const std::optional reply = DecodeHubMessage<from_hub::Reply>(message);
    if (!reply) return;
    const std::string text(reply->text);
    if (orvak_crash_trace) {
        const HubRequest* head = requests.Head();
        InternalCrashTraceMsg("Hub Reply: %hu, %d, '%s'\n", head ? head->requestType : kNoType, reply->status,
                              text.c_str());
    }
    CompleteRequest(reply->status, text);
}

void WendaxClient::OnPagerUnreachable(NetMsg&) {
    presence.HubCannotReach();
}

void WendaxClient::OnHubNotice(NetMsg& message) {
    if (!message.Unscramble(session.linkKey)) return Close();
    const std::optional notice = DecodeHubMessage<from_hub::HubNotice>(message);
    if (!notice) return;
    const HubRequest* head = requests.Head();
    const int32_t target = head && !head->unsent && head->forward ? head->forward->target : -1;
    HubText(target, std::string(notice->text), notice->flag);
}

void WendaxClient::OnKeyCreated(NetMsg& message) {
    if (!message.Unscramble(session.linkKey)) return Close();
    const RefPtr keepAlive(this);
    const std::optional created = DecodeHubMessage<from_hub::KeyCreated>(message);
    if (!created) return;
    HubRequest* head = requests.Head();
    KeyCreated(created->status, std::string(created->text), std::string(created->keyBlock));
    if (head && requests.Head() == head) PopRequest();
    AfterHeadDone();
}

void WendaxClient::SendComputerId() {
    NetMsg message = EncodeHubMessage(to_hub::ComputerId{GetComputerId()});
    message.Scramble(session.linkKey);
    SendMsg(message);
}

void WendaxClient::ResendHead() {
    HubRequest* head = requests.Head();
    if (!head || head->unsent) return;
    head->unsent = true;
    head->queuedTime = Now();
    SendNext();
}

void WendaxClient::OnComputerIdQuery(NetMsg& message) {
    const std::optional query = DecodeHubMessage<from_hub::ComputerIdQuery>(message);
    if (!query) return;
    if (!query->assignedId.empty()) StoreHubAssignedId(std::string(query->assignedId));
    if (!query->wanted) return;
    SendComputerId();
    session.computerIdSent = true;
    ResendHead();
}

void WendaxClient::OnHubMessage(NetMsg& message) {
    const std::optional said = DecodeHubMessage<from_hub::HubMessage>(message);
    if (!said) return;
    HubMessage(std::string(said->s1), std::string(said->s2), std::string(said->s3), static_cast<int32_t>(said->number));
}

void WendaxClient::OnLoginReply(NetMsg& message) {
    if (!requests.Head() || !message.Unscramble(session.linkKey)) return CloseNow();
    const RefPtr keepAlive(this);
    const std::optional reply = DecodeHubMessage<from_hub::LoginReply>(message);
    if (!reply) return;
    HubRequest* head = requests.Head();
    LoginReply(reply->status, std::string(reply->text), std::string(reply->keyBlock));
    if (head && requests.Head() == head) PopRequest();
    SendNext();
}

void WendaxClient::OnFilePacket(NetMsg& message) {
    static_cast<void>(message.Unscramble(session.linkKey));
    // A transfer under way is traffic: the head is not stale while its packets come.
    if (HubRequest* head = requests.Head(); head && head->message.type == HubMsg::kInstallArchive) {
        head->sentTime = Now();
    }
    ReceiveFilePacket(message);
}

void WendaxClient::OnLiveUpdate(NetMsg& message) {
    const std::optional update = DecodeHubMessage<from_hub::LiveUpdate>(message);
    if (!update) return;
    ParseLiveUpdate(std::string(update->text));
}

void WendaxClient::OnStatusInterval(NetMsg& message) {
    if (!message.Unscramble(session.linkKey)) return Close();
    const std::optional interval = DecodeHubMessage<from_hub::StatusInterval>(message);
    if (!interval) return;
    presence.SetStatusInterval(interval->seconds);
}

void WendaxClient::OnNewsTimes(NetMsg& message) {
    if (!message.Unscramble(session.linkKey)) return;
    const std::optional times = DecodeHubMessage<from_hub::NewsTimes>(message);
    if (!times) return;
    CheckNewsTime(*times);
}

void WendaxClient::OnConnectionTest(NetMsg& message) {
    const RefPtr keepAlive(this);
    from_hub::ConnectionTest result;
    if (message.Unscramble(session.linkKey)) {
        const std::optional decoded = DecodeHubMessage<from_hub::ConnectionTest>(message);
        if (!decoded) return;
        result = *decoded;
    }
    HubRequest* head = requests.Head();
    pendingTestPort = 0;
    ConnectionTestResult(result.ok > 0, result.value, 1);
    if (head && requests.Head() == head) PopRequest();
    AfterHeadDone();
}

void WendaxClient::OnWebIdReply(NetMsg& message) {
    if (!requests.Head() || !message.Unscramble(session.linkKey)) return CloseNow();
    const RefPtr keepAlive(this);
    const std::optional reply = DecodeHubMessage<from_hub::WebIdReply>(message);
    if (!reply) return;
    const std::optional<std::string> password =
        reply->hasPassword ? std::optional<std::string>(reply->password) : std::nullopt;
    HubRequest* head = requests.Head();
    WebIdReply(reply->status, std::string(reply->name), password, reply->level);
    if (head && requests.Head() == head) PopRequest();
    SendNext();
}

void WendaxClient::OnVersionQuery(NetMsg& message) {
    const std::optional query = DecodeHubMessage<from_hub::VersionQuery>(message);
    if (!query) return;
    if (query->wanted) SendVersionAnswer(message.type.As<HubMsg>());
    ResendHead();
}

}  // namespace orvak
