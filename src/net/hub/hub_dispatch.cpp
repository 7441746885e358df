// The messages that the hub sends a hub link, by type. A message that is not understood, fails its check or ends
// before its fields do closes the link.

#include <array>
#include <cstdlib>
#include <string>

#include "net/hub/hub_link.h"
#include "utils/diagnostics/crash_trace.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/settings/computer_id.h"
#include "utils/settings/settings.h"

namespace orvak {
namespace {

constexpr char kAccessDenied[] = "ORVAK Hub: Access denied!\n";
constexpr char kGarbled[] = "ORVAK Hub: garbled message received!\n";
constexpr uint16_t kNoType = 65535;

struct HubHandler {
    HubMsg type;
    void (WendaxClient::*handle)(NetMsg&);
};

int32_t DecimalIn(std::string_view text) {
    return std::atoi(std::string(text).c_str());
}

}  // namespace

class HubDispatch {
public:
    static constexpr std::array<HubHandler, 20> kHandlers = {{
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
    }};
};

void WendaxClient::Dispatch(NetMsg& message) {
    if (orvak_crash_trace) {
        InternalCrashTraceMsg("hub msg type=%hu, length=%lu\n", message.type.number,
                              static_cast<unsigned long>(message.Length()));
    }
    for (const HubHandler& handler : HubDispatch::kHandlers) {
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
    if (message.Unscramble(linkKey) && message.Length() > 0) {
        NetMsgReader reader(message);
        if (reader.GetByte() & kAccessDeniedShutDown) return BeginShutdown();
    }
    CloseNow();
}

void WendaxClient::CheckKeyLevel(uint8_t newLevel) {
    if (newLevel == level || !loggedIn) return;
    level = newLevel;
    RequestKey();
}

void WendaxClient::OnKeyLevelChanged(NetMsg& message) {
    NetMsgReader reader(message);
    reader.GetString();
    CheckKeyLevel(static_cast<uint8_t>(DecimalIn(reader.GetString())));
}

void WendaxClient::OnReply(NetMsg& message) {
    if (!message.Unscramble(linkKey)) {
        Close();
        return CompleteRequest(hub_status::kRefused, kGarbled);
    }
    NetMsgReader reader(message);
    const auto status = static_cast<int8_t>(reader.GetByte());
    const std::string text(reader.GetString());
    if (orvak_crash_trace) {
        const HubRequest* head = requests.Head();
        InternalCrashTraceMsg("Hub Reply: %hu, %d, '%s'\n", head ? head->requestType : kNoType, status, text.c_str());
    }
    CompleteRequest(status, text);
}

void WendaxClient::OnPagerUnreachable(NetMsg&) {
    if (ReachabilitySetting() != Reachability::kHigh) {
        SetUserConfig(pager_setting::kUnreachable, ReachabilityName(static_cast<uint32_t>(Reachability::kHigh)),
                      ConfigSetEnum::kPager);
        WriteConfig();
    }
    if (pagerStatus != 0) RegisterPager();
}

void WendaxClient::OnHubNotice(NetMsg& message) {
    if (!message.Unscramble(linkKey)) return Close();
    NetMsgReader reader(message);
    const std::string text(reader.GetString());
    const uint8_t flag = reader.AtEnd() ? 0 : reader.GetByte();
    const HubRequest* head = requests.Head();
    const int32_t target = head && !head->unsent && head->forward ? head->forward->target : -1;
    HubText(target, text, flag);
}

void WendaxClient::OnKeyCreated(NetMsg& message) {
    if (!message.Unscramble(linkKey)) return Close();
    const RefPtr keepAlive(this);
    HubRequest* head = requests.Head();
    NetMsgReader reader(message);
    const auto status = static_cast<int8_t>(reader.GetByte());
    const std::string text(reader.GetString());
    const std::string keyBlock(reader.GetString());
    if (!reader.Ok()) return CloseNow();
    KeyCreated(status, text, keyBlock);
    if (head && requests.Head() == head) PopRequest();
    AfterHeadDone();
}

void WendaxClient::SendComputerId() {
    NetMsg message(HubMsg::kComputerId);
    message.PutString(GetComputerId());
    message.Scramble(linkKey);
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
    NetMsgReader reader(message);
    const std::string id(reader.GetString());
    const bool wanted = reader.GetByte() != 0;
    if (!id.empty()) StoreHubAssignedId(id);
    if (!wanted) return;
    SendComputerId();
    computerIdSent = true;
    ResendHead();
}

void WendaxClient::OnHubMessage(NetMsg& message) {
    NetMsgReader reader(message);
    const std::string s1(reader.GetString());
    const std::string s2(reader.GetString());
    const std::string s3(reader.GetString());
    const uint32_t number = reader.AtEnd() ? 0 : reader.GetLong();
    HubMessage(s1, s2, s3, static_cast<int32_t>(number));
}

void WendaxClient::OnLoginReply(NetMsg& message) {
    if (!requests.Head() || !message.Unscramble(linkKey)) return CloseNow();
    const RefPtr keepAlive(this);
    NetMsgReader reader(message);
    const auto status = static_cast<int8_t>(reader.GetByte());
    const std::string text(reader.GetString());
    const std::string keyBlock(reader.GetString());
    reader.GetLong();
    if (!reader.Ok()) return CloseNow();
    HubRequest* head = requests.Head();
    LoginReply(status, text, keyBlock);
    if (head && requests.Head() == head) PopRequest();
    SendNext();
}

void WendaxClient::OnFilePacket(NetMsg& message) {
    static_cast<void>(message.Unscramble(linkKey));
    // A transfer under way is traffic: the head is not stale while its packets come.
    if (HubRequest* head = requests.Head(); head && head->message.type == HubMsg::kInstallArchive)
        head->sentTime = Now();
    ReceiveFilePacket(message);
}

void WendaxClient::OnLiveUpdate(NetMsg& message) {
    NetMsgReader reader(message);
    reader.GetString();
    ParseLiveUpdate(std::string(reader.GetString()));
}

void WendaxClient::OnStatusInterval(NetMsg& message) {
    if (!message.Unscramble(linkKey)) return Close();
    NetMsgReader reader(message);
    statusInterval = TimeValue(reader.GetShort(), 0);
    if (statusTimer.IsRunning()) {
        statusTimer.Adjust(statusInterval);
    } else {
        statusTimer.Start(statusInterval, TimerMode::kOneShot, [this] { StatusTick(); });
    }
}

void WendaxClient::OnNewsTimes(NetMsg& message) {
    if (!message.Unscramble(linkKey)) return;
    NetMsgReader reader(message);
    CheckNewsTime(reader);
}

void WendaxClient::OnConnectionTest(NetMsg& message) {
    const RefPtr keepAlive(this);
    uint8_t ok = 0;
    uint32_t value = 0;
    if (message.Unscramble(linkKey) && message.Length() > 0) {
        NetMsgReader reader(message);
        ok = reader.GetByte();
        value = reader.GetLong();
    }
    HubRequest* head = requests.Head();
    pendingTestPort = 0;
    ConnectionTestResult(ok > 0, value, 1);
    if (head && requests.Head() == head) PopRequest();
    AfterHeadDone();
}

void WendaxClient::OnWebIdReply(NetMsg& message) {
    if (!requests.Head() || !message.Unscramble(linkKey)) return CloseNow();
    const RefPtr keepAlive(this);
    NetMsgReader reader(message);
    const auto status = static_cast<int8_t>(reader.GetByte());
    const std::string name(reader.GetString());
    std::optional<std::string> password;
    if (!reader.AtEnd()) password = reader.GetString();
    const uint8_t newLevel = reader.AtEnd() ? 1 : reader.GetByte();
    if (!reader.Ok()) return CloseNow();
    HubRequest* head = requests.Head();
    WebIdReply(status, name, password, newLevel);
    if (head && requests.Head() == head) PopRequest();
    SendNext();
}

void WendaxClient::OnVersionQuery(NetMsg& message) {
    if (message.Length() > 0 && NetMsgReader(message).GetByte() != 0) SendVersionAnswer(message.type.As<HubMsg>());
    ResendHead();
}

}  // namespace orvak
