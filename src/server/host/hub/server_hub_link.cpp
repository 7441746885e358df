#include "server/host/hub/server_hub_link.h"

#include <array>
#include <memory>

#include "net/hub/pagers/hub_proxy_pager.h"
#include "net/keys/key_data.h"
#include "server/host/hub/hub_listing.h"
#include "server/model/host_calls.h"
#include "server/model/hosting/hosting_state.h"
#include "server/model/hosting/hub_calls.h"
#include "server/players/logins/world_info.h"
#include "server/procs/reply_waits.h"
#include "utils/bytes/checksums.h"
#include "utils/settings/computer_id.h"
#include "utils/strings/format.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::server {
namespace {

using namespace std::chrono_literals;

constexpr TimeValue kSoonRetry{5, 0};
constexpr TimeValue kLaterRetry{300, 0};
constexpr std::string_view kGuestKey = "Guest";

std::unique_ptr<ServerHubLink> link;

void TakeGuestName() {
    server::hosting.hostKeyName = MachineGuestName(GetComputerId());
}

bool IsPortOpen() {
    return server::hosting.port != 0;
}

}  // namespace

ServerHubLink::ServerHubLink() = default;
ServerHubLink::~ServerHubLink() = default;

void ServerHubLink::ConnectionTestResult(bool reachable, uint32_t port, uint32_t retry) {
    OnReachabilityResult(reachable, static_cast<int32_t>(port), static_cast<Retry>(retry));
}

void ServerHubLink::OnReachabilityResult(bool reachable, int32_t port, Retry retry) {
    const bool wasReachable = server::hosting.reachable;
    server::hosting.reachable = reachable;
    if ((reachable && !wasReachable) || !server::hosting.reachabilityKnown) {
        server::hosting.reachabilityKnown = true;
        HostReachabilityResult(reachable, port);
        // The listing has just gone out, so only the players are told.
        PublishHubListing();
        BroadcastWorldInfoChange();
    }
    if (reachable) return;
    switch (retry) {
        case Retry::kNone: server::hosting.reachabilityKnown = false; return;
        case Retry::kSoon: retryTimer.Start(kSoonRetry, TimerMode::kOneShot, [this] { OnReachabilityRetry(); }); return;
        default: retryTimer.Start(kLaterRetry, TimerMode::kOneShot, [this] { OnReachabilityRetry(); }); return;
    }
}

void ServerHubLink::OnReachabilityRetry() {
    retryTimer.Abort();
    if (server::hosting.reachable && server::hosting.reachabilityKnown) return;
    server::hosting.reachabilityKnown = true;
    server::hosting.reachable = false;
    if (IsPortOpen()) TestWorldConnection(server::hosting.port);
}

void ServerHubLink::HubInfoExchangeReply(int32_t, uint32_t requestId, std::string_view text, int8_t status, uint8_t) {
    CompleteHubReplyWait(status < 0 ? std::nullopt : std::optional(text), requestId, status);
}

void ServerHubLink::MedalActionReply(int32_t, uint32_t requestId, std::string_view text, int8_t status) {
    CompleteHubDataReplyWait(status, status <= 0 ? std::nullopt : std::optional(text), requestId);
}

uint8_t ServerHubLink::UseGuestIdentity() {
    OnGuestFallback();
    return 1;
}

void ServerHubLink::UseProxyKey(std::string_view keyName, std::string_view, uint8_t) {
    OnHubLogin(keyName);
}

void ServerHubLink::OnHubLogin(std::string_view keyName) {
    if (EqualsNoCase(keyName, kGuestKey)) {
        TakeGuestName();
    } else {
        server::hosting.hostKeyName = keyName;
    }
    HostHubLoginStatus(true, true);
}

void ServerHubLink::OnGuestFallback() {
    TakeGuestName();
    HostHubLoginStatus(false, Proxy() && Proxy()->IsPagerConnected());
}

ServerHubLink& ServerHub() {
    if (!link) link = std::make_unique<ServerHubLink>();
    return *link;
}

ServerHubLink* FindServerHub() {
    return link.get();
}

void EndServerHubLink() {
    Listing().Reset();
    link.reset();
}

bool CheckFriend(std::string_view keyName, uint16_t hostingFlags, std::string_view text) {
    return link && link->CheckFriend(keyName, hostingFlags, text);
}

void ConnectServerToProxyPager() {
    ServerHub().ConnectToProxyPager(false);
}

void ServerShutdownAndLogout() {
    if (link) link->BeginShutdown();
}

void ServerUIAction(uint32_t action, uint32_t value, std::string_view text) {
    if (link && link->Proxy()) link->SendUIAction(action, value, text);
}

void ServerGetHubInfo(std::string_view hubPath, std::optional<std::string_view> extra, HubInfoMode mode,
                      HubReplyCallback answer) {
    ServerHub().GetHubInfo(hubPath, extra, mode == HubInfoMode::kAskTheHub, std::move(answer));
}

void ReportUserDisconnect(std::string_view keyName) {
    if (keyName.empty()) return;
    ServerHub().ReportUserLeft(keyName);
    ScheduleHubListing();
}

void ServerWorldConnectionTest(bool known) {
    server::hosting.reachabilityKnown = known;
    server::hosting.reachable = false;
    if (IsPortOpen()) ServerHub().TestWorldConnection(server::hosting.port);
}

void HubRequestCertify(const CertificationRequest& request, HubReplyCallback answer) {
    const std::array<std::string_view, 6> texts{request.ckey,    request.address,     request.computerId,
                                                request.hubPath, request.hubPassword, request.stickyBans};
    ServerHub().CheckUser(request.keyNumber, request.certificateNumber, texts, std::move(answer));
}

void HubCheckBrowserCertificate(std::string_view address, std::string_view certificate, std::string_view origin,
                                std::span<const std::string_view, 3> rest, HubReplyCallback answer) {
    ServerHub().RequestLoginCertificate(address, certificate, origin, 0, rest, std::move(answer));
}

void HubRecheckBrowserCertificate(std::string_view address, std::string_view certificate, std::string_view origin,
                                  HubReplyCallback answer) {
    constexpr uint8_t kRecheck = 1;
    const std::array<std::string_view, 3> none{};
    ServerHub().RequestLoginCertificate(address, certificate, origin, kRecheck, none, std::move(answer));
}

bool HasServerHubLink() {
    return link != nullptr;
}

bool IsHubBusy() {
    return link && link->IsBusy();
}

void HubSendNextRequest() {
    if (link) link->ReleaseHeld();
}

void HubCheckWebCertificate(std::string_view certificate, std::string_view domain, HubReplyCallback answer) {
    ServerHub().CheckCertificate(certificate, domain, std::move(answer));
}

// Each way is tried in turn: the local pager, a client that hosts the world, and the hub link itself.

bool ServerHubInfoExchange(const HubExchange& request) {
    const auto send = [&](bool direct) {
        return ServerHub().HubInfoExchange(direct, static_cast<uint32_t>(request.requestId), request.hubPath,
                                           request.password, request.action, request.key, request.data);
    };
    return send(false) || HostHubInfoExchange(request) || send(true);
}

bool ServerMedalAction(const HubExchange& request) {
    const auto send = [&](bool direct) {
        return ServerHub().MedalAction(direct, static_cast<uint32_t>(request.requestId), request.hubPath,
                                       request.password, request.action, request.key, request.data);
    };
    return send(false) || HostMedalAction(request) || send(true);
}

}  // namespace orvak::server
