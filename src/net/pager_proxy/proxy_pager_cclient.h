#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "net/links/client_socket.h"
#include "net/pager_proxy/proxy_messages.h"
#include "utils/scheduling/global_timer.h"

namespace orvak {

/// The settings of the set `pager` that the proxy reads and writes.
namespace proxy_setting {
inline constexpr std::string_view kPort = "proxy";  ///< The pager's loopback port, in decimal.
}  // namespace proxy_setting

/// A program's link to the local pager on the loopback port. It connects on demand, retries each second while it is
/// interactive, takes the pager's login and status, and falls back to a guest identity when no pager is there. What it
/// learns goes to the session hooks, which a hub session fills. Event loop's thread only.
class ProxyPagerCClient : public ClientSocket {
public:
    static constexpr TimeValue kRetryInterval{1, 0};

    ProxyPagerCClient();
    ~ProxyPagerCClient() override;

    /// The first call decides whether the link is interactive: whether it shows status texts and falls back to guest.
    void ConnectToPager(bool interactive);
    void StopRetry() { retryTimer.Abort(); }

    bool IsPagerConnected() const { return connected; }
    bool IsInteractive() const { return interactive; }
    bool HasLogin() const { return loginReceived; }

    /// What the session logged in with, kept for whoever asks.
    void SetSessionLogin(std::string_view key, std::string_view text, uint32_t number);
    const std::string& SessionKey() const { return sessionKey; }

    // To the pager. Each is false when the link could not send.
    bool SendTextRequest(const ProxyTextRequest& request);
    bool SendLocationReport(const LocationReport& report);
    bool SendRefreshSettings();
    bool SendWorldClosed(uint32_t number);
    bool SendWorldOpen(uint32_t number);
    bool SendUserLeft(std::string_view key);
    bool SendFriendCheck(const FriendCheckRequest& request);
    bool SendUIAction(const UIAction& action);
    bool SendHubInfoExchange(const HubExchangeRequest& request);
    bool SendMedalAction(const HubExchangeRequest& request);
    bool SendHubState(uint8_t unreachable);

    void HandleMsg(NetMsg& message) override;

    /// The flag that a hub session passes on when it creates its proxy.
    uint8_t ownerFlag = 0;

protected:
    // The session's hooks.

    /// Whether the session took a guest identity.
    virtual bool GuestFallback() { return false; }
    virtual void KeyFromPager(std::string_view /*key*/, std::string_view /*password*/, uint8_t /*level*/) {}
    virtual void SetPagerState(uint32_t /*status*/, uint32_t /*open*/, uint16_t /*port*/) {}
    virtual void LiveUpdateText(std::string_view /*text*/) {}
    virtual void HubText(std::string_view /*text*/, uint8_t /*flag*/) {}
    virtual void PagerLinkChanged(uint8_t /*unreachable*/) {}

    void Connected() override;
    void Disconnected() override;

private:
    void RetryTick();
    void ReceiveLogin(const NetMsg& message);
    void ReceiveStatus(const NetMsg& message);
    bool Send(const NetMsg& message) { return IsPagerConnected() && SendMsg(message); }

    uint16_t port = 0;
    uint32_t attempts = 0;
    GlobalTimer retryTimer;
    bool interactiveDecided = false;
    bool interactive = false;
    bool connecting = false;
    bool connected = false;
    bool loginReceived = false;
    std::string sessionKey;
    std::string sessionText;
    uint32_t sessionNumber = 0;
};

}  // namespace orvak
