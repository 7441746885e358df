// How a hub link reaches the hub: connecting, failing over to other addresses, fetching the port list, the one
// reconnect timer of the process, and the link to the local pager.

#include <string>

#include "net/hub/hub_link.h"
#include "net/hub/hub_process_state.h"
#include "net/hub/hub_proxy_pager.h"
#include "net/hub/port_request.h"
#include "net/keys/key_data.h"
#include "net/pager_proxy/proxy_host.h"
#include "utils/addresses/query_params.h"
#include "utils/diagnostics/crash_trace.h"
#include "utils/settings/config.h"
#include "utils/settings/settings.h"
#include "utils/strings/number_text.h"

namespace orvak {
namespace {

constexpr ConfigSetEnum kOrvakSet = ConfigSetEnum::kOrvak;
constexpr TimeValue kPollRestart{15, 0};
constexpr TimeValue kProxyWatchInterval{15, 0};
constexpr TimeValue kShortReconnect = std::chrono::minutes(5);
constexpr TimeValue kLongReconnect = std::chrono::minutes(15);
constexpr TimeValue kReconnectWhileClosing{30, 0};
constexpr int64_t kPortRequestSpacing = 300;
constexpr int64_t kPortRequestRetrySpacing = 600;
constexpr int64_t kLastAddressLifespan = 3600;
constexpr std::string_view kPortSeparators = " \t\n\r&;,";

constexpr char kConnectionFailed[] =
    "ORVAK Hub: connection failed.\nYour network connection is not working or the hub server is down.\n";
constexpr char kNoNewKey[] = "You will not be able to create a new key at this time.";
constexpr char kNoLogin[] = "You will not be able to login over the network at this time.";

bool HubIsOff() {
    return Config::Instance().IsHubDisabled();
}

}  // namespace

void WendaxClient::Connected() {
    TraceCheckpoint();
    SetConnectTimeout(kConnectTimeout);
    requests.ReleaseAllHeld();
    connecting = false;
    HubProcessState& process = HubProcess();
    if (process.longRetry) {
        process.longRetry = false;
        HubConnected(0);
        if (proxy) proxy->SendHubState(0);
    }
    reconnectTimer.Abort();
    process.reconnectOwner = nullptr;
    SocketLib::Instance().SetSocketBuffering(Socket(), true);
    Config& config = Config::Instance();
    if (config.FallbackHubChosen()) {
        if (const ConfigRecordPtr retired = config.Get(hub_setting::kRetiredAddress, kOrvakSet)) {
            config.MarkDeleted(retired);
        }
    }
    lingerTimer.Abort();
    portRequestTime = 0;
    hubPeerAddress = GetFirstAddress();
}

void WendaxClient::Closed() {
    TraceCheckpoint();
    const RefPtr keepAlive(this);
    session.ConnectionEnded();
    if (lingerTimer.IsRunning()) restartPoll = true;
    lingerTimer.Abort();
    if (restartPoll) lingerTimer.Start(kPollRestart, TimerMode::kOneShot, [this] { PollTick(); });
    if (portRequestPending) return;

    HubProcessState& process = HubProcess();
    if (connecting) {
        requests.MarkAllUnsent(0);
        if (TryNextHubAddress()) return;
        const bool ownedElsewhere = process.reconnectOwner && process.reconnectOwner != this;
        if (!reconnectTimer.IsRunning() && !ownedElsewhere) {
            if (process.reconnectOwner == this && !std::exchange(process.longRetry, true)) HubConnected(1);
            ArmReconnectTimer(process.longRetry ? kLongReconnect : kShortReconnect);
            process.reconnectOwner = this;
        }
    }
    connecting = false;
    if (requests.IsEmpty()) return;

    if (reconnectWanted) {
        reconnectWanted = false;
        if (!HubIsOff()) {
            if (portRequestPending) {
                reconnectAfterPorts = true;
                return;
            }
            return ConnectOrAskForPorts();
        }
    }
    HubRequest& head = *requests.Head();
    if (head.message.type == HubMsg::kPagerRegistration && listener) CloseListener();
    if (head.callback) return CompleteRequest(hub_status::kUnreachable, "");
    ReportHeadFailure(head);
}

void WendaxClient::ReportHeadFailure(const HubRequest& head) {
    const std::string failed = kConnectionFailed;
    const HubMsg type = head.message.type.As<HubMsg>();
    if (head.keyCreation) {
        if (TryNextHubAddress()) return;
        KeyCreated(hub_status::kUnreachable, failed + kNoNewKey, "");
    } else if (head.loginClass && (type == HubMsg::kLogin || type == HubMsg::kWebIdLogin)) {
        if (TryNextHubAddress()) return;
        LoginReply(hub_status::kUnreachable, failed + kNoLogin, "");
    } else if (head.loginClass && type == HubMsg::kConnectionTest) {
        const uint32_t port = std::exchange(pendingTestPort, 0);
        ConnectionTestResult(false, port, 2);
    } else if (head.loginClass) {
        if (TryNextHubAddress()) return;
        Puts(failed);
    }
    PopRequest();
    if (!requests.IsEmpty()) Closed();
}

bool WendaxClient::TryNextHubAddress() {
    const int64_t now = Now();
    bool dropped = false;
    if (FindConfig(hub_setting::kLastAddress, kOrvakSet)) {
        addressesExhausted = false;
        DelUserConfig(hub_setting::kRetiredAddress, kOrvakSet);
        DelUserConfig(hub_setting::kLastAddress, kOrvakSet);
        dropped = true;
        WriteConfig();
    } else if (FindConfig(hub_setting::kRetiredAddress, kOrvakSet)) {
        addressesExhausted = false;
        DelUserConfig(hub_setting::kRetiredAddress, kOrvakSet);
        dropped = true;
        WriteConfig();
    }
    if (HubIsOff() || addressesExhausted) return false;
    if (portRequestPending) {
        reconnectAfterPorts = true;
        return true;
    }
    std::optional<HubAddress> address;
    if (!dropped) {
        address = orvak::DropHubAddress();
        if (!address) {
            if (portRequestTime < now - kPortRequestRetrySpacing) {
                RequestHubPorts(true);
            } else {
                addressesExhausted = true;
            }
            return false;
        }
    } else {
        address = orvak::ResolveHubAddress();
    }
    if (!address) return false;
    StartConnection(*address);
    return true;
}

void WendaxClient::RequestHubPorts(bool reconnectAfter) {
    if (reconnectAfter) reconnectAfterPorts = true;
    const int64_t now = Now();
    if (portRequestPending || portRequestTime >= now - kPortRequestSpacing) return;
    portRequestPending = true;
    portRequestTime = now;
    portRequest = MakeRef<HttpPortRequest>(this);
    portRequest->Start();
}

void WendaxClient::HubPortsFetched(int8_t status, std::string_view text) {
    const RefPtr keepAlive(this);
    portRequest = nullptr;
    portRequestPending = false;
    if (status < 1) {
        if (session.ready || connecting || requests.IsEmpty()) return;
        // A link that is already closed has nothing to close, so the head is failed directly.
        if (State() == LinkState::kClosed) return Closed();
        return CloseNow();
    }
    QueryParams known;
    size_t start = 0;
    while ((start = text.find_first_not_of(kPortSeparators, start)) != std::string_view::npos) {
        const size_t end = std::min(text.find_first_of(kPortSeparators, start), text.size());
        known.SetParam(text.substr(start, end - start), std::string_view());
        start = end;
    }
    SetUserConfig(hub_setting::kKnownAddresses, known.GetUrlParamStr(), kOrvakSet);
    WriteConfig();
    if (!reconnectAfterPorts) return;
    if (const std::optional<HubAddress> address = orvak::ResolveHubAddress()) {
        reconnectAfterPorts = false;
        StartConnection(*address);
    }
}

void WendaxClient::SaveHubAddress() {
    const int64_t now = Now();
    const std::string last = GetConfig(hub_setting::kLastAddress, "", kOrvakSet);
    const int64_t storedAt = ParseInt64(GetConfig(hub_setting::kLastAddressTime, "0", kOrvakSet)).value;
    if (!last.empty() && storedAt > now - kLastAddressLifespan && storedAt <= now) return;
    const std::string current = Config::Instance().CurrentHubAddress();
    if (current.empty()) return;
    SetUserConfig(hub_setting::kLastAddress, current, kOrvakSet);
    SetUserConfig(hub_setting::kLastAddressTime, std::to_string(now), kOrvakSet);
    WriteConfig();
}

void WendaxClient::ArmReconnectTimer(TimeValue interval) {
    reconnectTimer.Start(interval, TimerMode::kOneShot, [this] { ReconnectTick(); });
}

void WendaxClient::ReconnectTick() {
    HubProcessState& process = HubProcess();
    if (process.reconnectOwner != this) return;
    if (State() == LinkState::kClosing) return ArmReconnectTimer(kReconnectWhileClosing);
    if (!connecting && !IsConnected()) {
        if (portRequestPending) {
            reconnectAfterPorts = true;
            return;
        }
        return ConnectOrAskForPorts();
    }
    process.reconnectOwner = nullptr;
}

// The local pager.

void WendaxClient::ConnectToProxyPager(bool interactive) {
    if (!proxy) proxy = MakeLink<HubProxyPager>(this);
    proxy->ConnectToPager(interactive);
}

void WendaxClient::StartProxyWatch() {
    if (proxyTimer.IsRunning()) {
        proxyTimer.Adjust(kProxyWatchInterval);
    } else {
        proxyTimer.Start(kProxyWatchInterval, TimerMode::kAfterEachRun, [this] { ProxyWatch(); });
    }
    ProxyWatch();
}

void WendaxClient::ProxyWatch() {
    if (!proxy) proxy = MakeLink<HubProxyPager>(this);
    if (!proxy->IsPagerConnected()) proxy->ConnectToPager(false);
    if (proxy->IsPagerConnected() && world.worldId > 0 && !world.worldUrl.empty()) proxy->SendWorldOpen(world.worldId);
}

bool WendaxClient::PutsToPager(std::string_view first, std::string_view second, uint8_t flag) {
    if (!proxy || !proxy->IsPagerConnected()) return false;
    return proxy->SendTextRequest({std::string(first), std::string(second), flag});
}

void WendaxClient::SendUIAction(uint32_t action, uint32_t value, std::string_view text) {
    if (proxy) proxy->SendUIAction({action, value, std::string(text)});
}

bool WendaxClient::CheckFriend(std::string_view name, uint16_t value, std::string_view text) {
    if (!proxy) return false;
    if (IsGuestKeyName(name)) {
        if (PagerProxyHost* host = GetPagerProxyHost()) host->CompleteFriendCheck(name, false);
        return true;
    }
    proxy->SendFriendCheck({std::string(name), value, std::string(text)});
    return true;
}

// The links accepted on the pager listener.

ClientSocket* WendaxPager::CreateLink(LinkIndex, ServerSocket&) {
    return new WendaxPager(owner);
}

void WendaxPager::HandleMsg(NetMsg& message) {
    const RefPtr keepAlive(this);
    if (orvak_crash_trace) {
        InternalCrashTraceMsg("Pager msg type=%hu,length=%lu\n", message.type.number,
                              static_cast<unsigned long>(message.Length()));
    }
    if (!owner) return CloseNow();
    ++owner->pagerMessageCount;
    const HubMsg type = message.type.As<HubMsg>();
    // Anyone may page the user; only the hub may change the key's level or the lists.
    const bool fromHub = !owner->hubPeerAddress.empty() && GetAddress() == owner->hubPeerAddress;
    const bool allowed =
        type == HubMsg::kHubMessage || ((type == HubMsg::kKeyLevelChanged || type == HubMsg::kLiveUpdate) && fromHub);
    if (!allowed) return CloseNow();
    owner->Dispatch(message);
    if (message.HasError()) CloseNow();
    TraceCheckpoint();
}

}  // namespace orvak
