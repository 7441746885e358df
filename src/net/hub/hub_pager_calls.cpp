// What a hub link tells the user's pager, and its link to the local pager, through which it asks when that pager is
// there.

#include <string>

#include "net/hub/hub_dispatch.h"
#include "net/hub/hub_link_views.h"
#include "net/keys/key_data.h"
#include "net/pager_proxy/proxy_host.h"

namespace orvak {
namespace {

constexpr TimeValue kProxyWatchInterval{15, 0};

}  // namespace

void HubPagerCalls::SetPagerReporting(bool on) {
    CallsOwner().CallPresence().SetReporting(on);
}

void HubPagerCalls::RegisterPager() {
    CallsOwner().CallPresence().Register();
}

void HubPagerCalls::SetPagerListener(uint32_t status, uint8_t level) {
    CallsOwner().CallPresence().SetListener(status, level);
}

void HubPagerCalls::SetPagerStatusText(std::string_view text) {
    CallsOwner().CallPresence().SetStatusText(text);
}

void HubPagerCalls::ApplyReachabilityInterval() {
    CallsOwner().CallPresence().ApplyReachabilityInterval();
}

void HubPagerCalls::PollPages() {
    CallsOwner().CallPresence().PollPages();
}

uint32_t HubPagerCalls::GetPagerStatusValue() const {
    return CallsOwner().CallPresence().StatusValue();
}

uint32_t HubPagerCalls::IsPagerOpen() const {
    return CallsOwner().CallPresence().IsOpen();
}

uint16_t HubPagerCalls::GetPagerPort() const {
    return CallsOwner().CallPresence().Port();
}

TimeValue HubPagerCalls::StatusInterval() const {
    return CallsOwner().CallPresence().StatusInterval();
}

HubProxyPager& HubPagerCalls::ProxyLink() {
    if (!proxy) proxy = MakeLink<HubProxyPager>(&CallsOwner().CallProxyOwner());
    return *proxy;
}

void HubPagerCalls::ConnectToProxyPager(bool interactive) {
    ProxyLink();
    proxy->ConnectToPager(interactive);
}

void HubPagerCalls::StartProxyWatch() {
    if (proxyTimer.IsRunning()) {
        proxyTimer.Adjust(kProxyWatchInterval);
    } else {
        proxyTimer.Start(kProxyWatchInterval, TimerMode::kAfterEachRun, [this] { ProxyWatch(); });
    }
    ProxyWatch();
}

void HubPagerCalls::ProxyWatch() {
    ProxyLink();
    if (!proxy->IsPagerConnected()) proxy->ConnectToPager(false);
    if (proxy->IsPagerConnected() && world.worldId > 0 && !world.worldUrl.empty()) proxy->SendWorldOpen(world.worldId);
}

bool HubPagerCalls::PutsToPager(std::string_view first, std::string_view second, uint8_t flag) {
    if (!proxy || !proxy->IsPagerConnected()) return false;
    return proxy->SendTextRequest({std::string(first), std::string(second), flag});
}

void HubPagerCalls::SendUIAction(uint32_t action, uint32_t value, std::string_view text) {
    if (proxy) proxy->SendUIAction({action, value, std::string(text)});
}

bool HubPagerCalls::CheckFriend(std::string_view name, uint16_t value, std::string_view text) {
    if (!proxy) return false;
    if (IsGuestKeyName(name)) {
        if (PagerProxyHost* host = GetPagerProxyHost()) host->CompleteFriendCheck(name, false);
        return true;
    }
    proxy->SendFriendCheck({std::string(name), value, std::string(text)});
    return true;
}

}  // namespace orvak
