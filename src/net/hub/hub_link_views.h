#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/hub/hub_link.h"

namespace orvak {

/// The narrow views that the link's parts have of it: each part's owner interface, answered by the link. Made with the
/// link and gone with it; the parts it is handed to are the link's own members.
struct WendaxClient::PartViews final : HubConnectionOwner, ProxyPagerOwner, PagerPresenceOwner, HubCallsOwner {
    explicit PartViews(WendaxClient& link) : link(link) {}

    // The connection.
    ClientSocket& Socket() override { return link; }
    void PortsUnavailable() override;
    void HubReachable(bool reachable) override;

    // The local pager.
    uint8_t ProxyFlag() const override { return link.pagerFlag; }
    void ProxyConnected() override { link.StartProxyWatch(); }
    bool ProxyGuestFallback() override { return link.UseGuestIdentity() != 0; }
    void ProxyKey(std::string_view key, std::string_view password, uint8_t level) override {
        link.UseProxyKey(key, password, level);
    }
    void ProxyLiveUpdate(std::string_view text) override { link.ParseLiveUpdate(std::string(text)); }
    void ProxyHubText(std::string_view text, uint8_t flag) override { link.HubText(-1, text, flag); }
    HubConnection& ProxyConnection() override { return link.connection; }

    // The pager's presence and its listener.
    /// Only the hub's own messages of a few types are taken from pager links.
    bool TakePagerMessage(NetMsg& message, std::string_view peerAddress) override;
    const HubSession& PresenceSession() const override { return link.session; }
    HubProxyPager* PresenceProxy() const override { return link.proxy.get(); }
    void QueuePresenceRequest(std::unique_ptr<HubRequest> request) override { link.Enqueue(std::move(request)); }
    bool CancelPresenceRequest(HubMsg type) override { return link.CancelRequests(type); }
    bool HasQueued(HubMsg type) const override { return link.requests.Contains(type); }
    bool QueueIsEmpty() const override { return link.requests.IsEmpty(); }
    void PresenceAccepted(std::optional<std::string_view> statusLine,
                          std::optional<std::string_view> liveUpdate) override;
    void ReportWorld(bool changed) override;
    bool ReportsAWorld() const override { return link.hosting || link.proxy; }
    std::vector<uint32_t> ReportedPrograms() const override { return link.reportedPrograms; }
    bool ShuttingDown() const override { return link.idleNotify; }
    uint32_t PagerMessageCount() const override { return link.pagerMessageCount; }
    bool DropHubAddress() override { return link.connection.DropAddressOrFetchPorts(); }
    void LingerEnded() override { link.LingerEnded(); }
    int64_t PresenceClock() const override { return link.Now(); }

    // The request calls.
    void QueueCall(std::unique_ptr<HubRequest> request) override { link.Enqueue(std::move(request)); }
    void QueueOrHoldCall(std::unique_ptr<HubRequest> request) override { link.EnqueueOrHold(std::move(request)); }
    const HubRequestQueue& CallQueue() const override { return link.requests; }
    HubSession& CallSession() const override { return link.session; }
    PagerPresence& CallPresence() const override { return link.presence; }
    ProxyPagerOwner& CallProxyOwner() override { return *this; }
    bool LinkShuttingDown() const override { return link.idleNotify; }
    HubProxyPager* CallProxy() const override { return link.proxy.get(); }
    int64_t CallClock() const override { return link.Now(); }
    void ReadLiveUpdate(std::string_view text) override { link.ParseLiveUpdate(text); }

    WendaxClient& link;
};

}  // namespace orvak
