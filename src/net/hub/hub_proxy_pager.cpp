#include "net/hub/hub_proxy_pager.h"

#include <string>

#include "net/hub/hub_link.h"
#include "net/hub/hub_process_state.h"

namespace orvak {

HubProxyPager::HubProxyPager(WendaxClient* owner) : owner(owner) {
    if (owner) ownerFlag = owner->pagerFlag;
}

void HubProxyPager::Connected() {
    ProxyPagerCClient::Connected();
    if (owner) owner->StartProxyWatch();
}

bool HubProxyPager::GuestFallback() {
    return owner && owner->UseGuestIdentity() != 0;
}

void HubProxyPager::KeyFromPager(std::string_view key, std::string_view password, uint8_t level) {
    if (owner) owner->UseProxyKey(key, password, level);
}

void HubProxyPager::SetPagerState(uint32_t status, uint32_t open, uint16_t port) {
    pagerStatus = status;
    pagerOpen = open;
    pagerPort = port;
}

void HubProxyPager::LiveUpdateText(std::string_view text) {
    if (owner) owner->ParseLiveUpdate(std::string(text));
}

void HubProxyPager::HubText(std::string_view text, uint8_t flag) {
    if (owner) owner->HubText(-1, text, flag);
}

void HubProxyPager::PagerLinkChanged(uint8_t unreachable) {
    HubProcessState& process = HubProcess();
    if (unreachable == 0) {
        process.longRetry = false;
        process.reconnectOwner = nullptr;
        return;
    }
    if (!process.longRetry && !process.reconnectOwner && owner) {
        process.reconnectOwner = owner;
        owner->ReconnectTick();
    }
    process.longRetry = true;
}

}  // namespace orvak
