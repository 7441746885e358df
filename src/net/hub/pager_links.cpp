// A hub link's links to pagers: the one to the local pager, through which it asks when that pager is there, and the
// ones that other pagers and the hub open to its pager listener.

#include <string>

#include "net/hub/hub_link.h"
#include "net/hub/hub_link_views.h"
#include "net/keys/key_data.h"
#include "net/pager_proxy/proxy_host.h"

namespace orvak {
namespace {

constexpr TimeValue kProxyWatchInterval{15, 0};

}  // namespace

HubProxyPager& WendaxClient::ProxyLink() {
    if (!proxy) proxy = MakeLink<HubProxyPager>(static_cast<ProxyPagerOwner*>(views.get()));
    return *proxy;
}

void WendaxClient::ConnectToProxyPager(bool interactive) {
    ProxyLink();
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
    ProxyLink();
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

bool WendaxClient::TakePagerMessage(NetMsg& message, std::string_view peerAddress) {
    ++pagerMessageCount;
    const HubMsg type = message.type.As<HubMsg>();
    // Anyone may page the user; only the hub may change the key's level or the lists.
    const bool fromHub = !connection.PeerAddress().empty() && peerAddress == connection.PeerAddress();
    const bool allowed =
        type == HubMsg::kHubMessage || ((type == HubMsg::kKeyLevelChanged || type == HubMsg::kLiveUpdate) && fromHub);
    if (!allowed) return false;
    Dispatch(message);
    return true;
}

}  // namespace orvak
