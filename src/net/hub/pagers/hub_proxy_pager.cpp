#include "net/hub/pagers/hub_proxy_pager.h"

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

namespace {

/// Calls `pair(field of the status, field of the report)` for each field that the two share, in the report's order.
/// The report's location byte and its last byte are the link's own, not the world's.
template <typename Status, typename Report, typename Pair>
void ForEachSharedField(Status& status, Report& report, Pair pair) {
    pair(status.worldUrl, report.t1);
    pair(status.statusText2, report.t2);
    pair(status.worldName, report.t3);
    pair(status.statusText4, report.t4);
    pair(status.statusText5, report.t5);
    pair(status.statusText6, report.t6);
    pair(status.statusValue11, report.b2);
    pair(status.statusValue7, report.n1);
    pair(status.statusValue8, report.n2);
    pair(status.worldId, report.n3);
    pair(status.openedUrl, report.t7);
    pair(status.statusValue13, report.n4);
    pair(status.statusValue14, report.n5);
    pair(status.statusValue15, report.n6);
    pair(status.statusText16, report.t8);
    pair(status.statusValue17, report.n7);
    pair(status.statusValue18, report.n8);
}

/// Numbers take the other field's width and sign, as the wire form has always had them.
template <typename To, typename From>
void Convert(To& to, const From& from) {
    to = static_cast<To>(from);
}

}  // namespace

LocationReport ToLocationReport(const WorldStatus& world, uint8_t location) {
    LocationReport report;
    ForEachSharedField(world, report, [](const auto& from, auto& to) { Convert(to, from); });
    report.b1 = location;
    report.b3 = 1;
    return report;
}

WorldStatus FromLocationReport(const LocationReport& report) {
    WorldStatus status;
    ForEachSharedField(status, report, [](auto& to, const auto& from) { Convert(to, from); });
    status.statusValue10 = report.b1;
    return status;
}

}  // namespace orvak
