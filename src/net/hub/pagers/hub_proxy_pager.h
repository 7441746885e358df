#pragma once

#include <cstdint>
#include <string_view>

#include "net/hub/live/world_status.h"
#include "net/pager_proxy/proxy_pager_cclient.h"

namespace orvak {

class HubConnection;

/// What the link to the local pager hands on to the hub link that owns it.
class ProxyPagerOwner {
public:
    /// The flag that the proxy link is created with.
    virtual uint8_t ProxyFlag() const = 0;
    virtual void ProxyConnected() = 0;
    /// The pager could not be used: whether the owner goes on as a guest.
    virtual bool ProxyGuestFallback() = 0;
    virtual void ProxyKey(std::string_view key, std::string_view password, uint8_t level) = 0;
    virtual void ProxyLiveUpdate(std::string_view text) = 0;
    virtual void ProxyHubText(std::string_view text, uint8_t flag) = 0;
    virtual HubConnection& ProxyConnection() = 0;

protected:
    ~ProxyPagerOwner() = default;
};

/// The link from a hub link to the local pager. What the pager tells it goes to the owning hub link, while there is
/// one: the owner clears the pointer before it goes.
class HubProxyPager : public ProxyPagerCClient {
public:
    explicit HubProxyPager(ProxyPagerOwner* owner);

    ProxyPagerOwner* owner;
    uint32_t pagerStatus = 0;
    uint32_t pagerOpen = 0;
    uint16_t pagerPort = 0;

protected:
    void Connected() override;
    bool GuestFallback() override;
    void KeyFromPager(std::string_view key, std::string_view password, uint8_t level) override;
    void SetPagerState(uint32_t status, uint32_t open, uint16_t port) override;
    void LiveUpdateText(std::string_view text) override;
    void HubText(std::string_view text, uint8_t flag) override;
    void PagerLinkChanged(uint8_t unreachable) override;
};

/// A world's status as a program sends it to the pager, and as the pager reads it back: the one order of its fields.
/// `location` is the report's location level, which the pager keeps as the status's tenth value.
LocationReport ToLocationReport(const WorldStatus& world, uint8_t location);
WorldStatus FromLocationReport(const LocationReport& report);

}  // namespace orvak
