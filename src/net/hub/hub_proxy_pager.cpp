#include "net/hub/hub_proxy_pager.h"

#include <string>

#include "net/hub/hub_connection.h"

namespace orvak {

HubProxyPager::HubProxyPager(ProxyPagerOwner* owner) : owner(owner) {
    if (owner) ownerFlag = owner->ProxyFlag();
}

void HubProxyPager::Connected() {
    ProxyPagerCClient::Connected();
    if (owner) owner->ProxyConnected();
}

bool HubProxyPager::GuestFallback() {
    return owner && owner->ProxyGuestFallback();
}

void HubProxyPager::KeyFromPager(std::string_view key, std::string_view password, uint8_t level) {
    if (owner) owner->ProxyKey(key, password, level);
}

void HubProxyPager::SetPagerState(uint32_t status, uint32_t open, uint16_t port) {
    pagerStatus = status;
    pagerOpen = open;
    pagerPort = port;
}

void HubProxyPager::LiveUpdateText(std::string_view text) {
    if (owner) owner->ProxyLiveUpdate(text);
}

void HubProxyPager::HubText(std::string_view text, uint8_t flag) {
    if (owner) owner->ProxyHubText(text, flag);
}

void HubProxyPager::PagerLinkChanged(uint8_t unreachable) {
    HubConnection::PagerReachesHub(unreachable == 0, owner ? &owner->ProxyConnection() : nullptr);
}

}  // namespace orvak
