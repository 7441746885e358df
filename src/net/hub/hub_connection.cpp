// How a hub link reaches the hub: connecting, failing over to other addresses, fetching the port list, and the one
// reconnect timer of the process.

#include "net/hub/hub_connection.h"

#include <string>

#include "net/hub/hub_process_state.h"
#include "net/hub/hub_settings.h"
#include "net/hub/messages/hub_messages.h"
#include "net/hub/port_request.h"
#include "net/links/socket_lib.h"
#include "utils/addresses/query_params.h"
#include "utils/settings/config.h"
#include "utils/settings/settings.h"
#include "utils/strings/number_text.h"

namespace orvak {
namespace {

constexpr ConfigSetEnum kOrvakSet = ConfigSetEnum::kOrvak;
constexpr TimeValue kShortReconnect = std::chrono::minutes(5);
constexpr TimeValue kLongReconnect = std::chrono::minutes(15);
constexpr TimeValue kReconnectWhileClosing{30, 0};
constexpr int64_t kPortRequestSpacing = 300;
constexpr int64_t kPortRequestRetrySpacing = 600;
constexpr int64_t kLastAddressLifespan = 3600;
constexpr std::string_view kPortSeparators = " \t\n\r&;,";

bool HubIsOff() {
    return Config::Instance().IsHubDisabled();
}

}  // namespace

HubConnection::HubConnection(HubConnectionOwner& owner) : owner(owner) {}

HubConnection::~HubConnection() {
    if (portRequest) portRequest->owner = nullptr;
    portRequest = nullptr;
    if (HubProcess().reconnectOwner == this) {
        reconnectTimer.Abort();
        HubProcess().reconnectOwner = nullptr;
    }
}

void HubConnection::StartConnection(const HubAddress& address) {
    connecting = true;
    owner.Socket().Connect(address.host, address.port);
}

void HubConnection::ConnectOrAskForPorts() {
    if (const std::optional<HubAddress> address = orvak::ResolveHubAddress()) return StartConnection(*address);
    RequestHubPorts(true);
}

void HubConnection::Reconnect() {
    if (portRequestPending) {
        reconnectAfterPorts = true;
        return;
    }
    ConnectOrAskForPorts();
}

void HubConnection::Connected() {
    connecting = false;
    HubProcessState& process = HubProcess();
    if (process.longRetry) {
        process.longRetry = false;
        owner.HubReachable(true);
    }
    reconnectTimer.Abort();
    process.reconnectOwner = nullptr;
    SocketLib::Instance().SetSocketBuffering(owner.Socket().Socket(), true);
    Config& config = Config::Instance();
    if (config.FallbackHubChosen()) {
        if (const ConfigRecordPtr retired = config.Get(hub_setting::kRetiredAddress, kOrvakSet)) {
            config.MarkDeleted(retired);
        }
    }
    portRequestTime = 0;
    peerAddress = owner.Socket().GetFirstAddress();
}

bool HubConnection::AttemptFailed() {
    if (!connecting) return false;
    if (TryNextHubAddress()) return true;
    connecting = false;
    HubProcessState& process = HubProcess();
    const bool ownedElsewhere = process.reconnectOwner && process.reconnectOwner != this;
    if (reconnectTimer.IsRunning() || ownedElsewhere) return false;
    if (process.reconnectOwner == this && !std::exchange(process.longRetry, true)) owner.HubReachable(false);
    ArmReconnectTimer(process.longRetry ? kLongReconnect : kShortReconnect);
    process.reconnectOwner = this;
    return false;
}

bool HubConnection::TryNextHubAddress() {
    const int64_t time = now();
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
            if (portRequestTime < time - kPortRequestRetrySpacing) {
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

bool HubConnection::DropAddressOrFetchPorts() {
    if (portRequestPending) {
        reconnectAfterPorts = true;
        return false;
    }
    if (orvak::DropHubAddress()) return true;
    RequestHubPorts(true);
    return false;
}

void HubConnection::RequestHubPorts(bool reconnectAfter) {
    if (reconnectAfter) reconnectAfterPorts = true;
    const int64_t time = now();
    if (portRequestPending || portRequestTime >= time - kPortRequestSpacing) return;
    portRequestPending = true;
    portRequestTime = time;
    portRequest = MakeRef<HttpPortRequest>(this);
    portRequest->Start();
}

void HubConnection::HubPortsFetched(int8_t status, std::string_view text) {
    const RefPtr keepAlive(&owner.Socket());
    portRequest = nullptr;
    portRequestPending = false;
    if (status < 1) return owner.PortsUnavailable();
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

void HubConnection::SaveHubAddress(int64_t time) {
    const std::string last = GetConfig(hub_setting::kLastAddress, "", kOrvakSet);
    const int64_t storedAt = ParseInt64(GetConfig(hub_setting::kLastAddressTime, "0", kOrvakSet)).value;
    if (!last.empty() && storedAt > time - kLastAddressLifespan && storedAt <= time) return;
    const std::string current = Config::Instance().CurrentHubAddress();
    if (current.empty()) return;
    SetUserConfig(hub_setting::kLastAddress, current, kOrvakSet);
    SetUserConfig(hub_setting::kLastAddressTime, std::to_string(time), kOrvakSet);
    WriteConfig();
}

void HubConnection::ArmReconnectTimer(TimeValue interval) {
    reconnectTimer.Start(interval, TimerMode::kOneShot, [this] { ReconnectTick(); });
}

void HubConnection::ReconnectTick() {
    HubProcessState& process = HubProcess();
    if (process.reconnectOwner != this) return;
    ClientSocket& socket = owner.Socket();
    if (socket.State() == LinkState::kClosing) return ArmReconnectTimer(kReconnectWhileClosing);
    if (!connecting && !socket.IsConnected()) return Reconnect();
    process.reconnectOwner = nullptr;
}

void HubConnection::PagerReachesHub(bool reaches, HubConnection* connection) {
    HubProcessState& process = HubProcess();
    if (reaches) {
        process.longRetry = false;
        process.reconnectOwner = nullptr;
        return;
    }
    if (!process.longRetry && !process.reconnectOwner && connection) {
        process.reconnectOwner = connection;
        connection->ReconnectTick();
    }
    process.longRetry = true;
}

}  // namespace orvak
