#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "net/hub/hub_calls_owner.h"
#include "net/hub/live/world_status.h"
#include "net/hub/pagers/hub_proxy_pager.h"
#include "net/links/client_socket.h"
#include "utils/scheduling/global_timer.h"

namespace orvak {

/// What a hub link tells of its user and of the world it hosts: the user's pager as the hub knows it, the status of
/// the hosted world, and the local pager, through which a running world reports when that pager is there. A part of
/// the link (its base, so that a link is asked directly). Event loop's thread only.
class HubPagerCalls {
public:
    virtual ~HubPagerCalls() = default;

    // The user's pager.

    void SetPagerReporting(bool on);
    void RegisterPager();
    void SetPagerListener(uint32_t status, uint8_t level);
    void SetPagerStatusText(std::string_view text);
    void ApplyReachabilityInterval();
    void PollPages();
    uint32_t GetPagerStatusValue() const;
    uint32_t IsPagerOpen() const;
    uint16_t GetPagerPort() const;
    TimeValue StatusInterval() const;

    // The hosted world.

    /// Reports the status when it changed in what the hub is told, or when `force`.
    void SetWorldStatus(const WorldStatus& status, bool force);
    void ReportStatus();
    void CloseWorld(uint32_t id);
    void ReportUserLeft(std::optional<std::string_view> keyName);
    void SetHosting(bool on) { hosting = on; }
    const WorldStatus& ReportedStatus() const { return world; }

    // The local pager.

    void ConnectToProxyPager(bool interactive);
    void StartProxyWatch();
    void ProxyWatch();
    bool PutsToPager(std::string_view first, std::string_view second, uint8_t flag);
    void SendUIAction(uint32_t action, uint32_t value, std::string_view text);
    bool CheckFriend(std::string_view keyName, uint16_t value, std::string_view text);
    HubProxyPager* Proxy() const { return proxy.get(); }
    /// The flag that the proxy link is created with.
    uint8_t pagerFlag = 0;

protected:
    /// The link that these calls belong to.
    virtual HubCallsOwner& CallsOwner() const = 0;
    /// Tells the hub, or the local pager, that the hosted world is gone.
    void Withdraw();
    /// The link to the local pager, made on first use.
    HubProxyPager& ProxyLink();
    /// The link forgets the world with its login.
    void ForgetWorld();

    LinkPtr<HubProxyPager> proxy;
    WorldStatus world;
    bool statusChanged = false;
    bool hosting = false;
    /// The ids of the worlds that this link opened while hosting, which the pager registration names.
    std::vector<uint32_t> reportedPrograms;
    GlobalTimer proxyTimer;

private:
    bool MayReport() const;
};

}  // namespace orvak
