#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "api/server_types.h"
#include "net/hub/hub_request.h"

// What the world asks of its link to the hub. Defined in server/host/hub. With the hub off every request fails at
// once, and the world goes on without it. World thread only.

namespace orvak::server {

/// A score exchange or a medal action of the world's code, which then waits for the answer under the request id. False
/// when neither the local pager, the host nor the hub link would take it.
[[nodiscard]] bool ServerHubInfoExchange(const HubExchange& request);
[[nodiscard]] bool ServerMedalAction(const HubExchange& request);

/// Something that the hub lists has changed: the listing is sent again within half a minute.
void ScheduleHubListing();
/// Sends the listing now.
void PublishHubListing();

/// A logged-in key has left the world.
void ReportUserDisconnect(std::string_view keyName);

/// What the hub is asked when a player's program shows its certificate, or a web page the one that the hub gave it.
struct CertificationRequest {
    uint32_t keyNumber = 0;
    uint32_t certificateNumber = 0;
    std::string_view ckey;
    std::string_view address;
    std::string_view computerId;
    std::string_view hubPath;
    std::string_view hubPassword;
    std::string_view stickyBans;
};

/// The answer comes later, also when the hub cannot be reached: a status above 0 and the certificate's text when the
/// hub vouches for it.
void HubRequestCertify(const CertificationRequest& request, HubReplyCallback answer);
/// A browser's certificate (request 230), with the address and the page it came from; `rest` holds the hub path, the
/// hub password and the sticky bans.
void HubCheckBrowserCertificate(std::string_view address, std::string_view certificate, std::string_view origin,
                                std::span<const std::string_view, 3> rest, HubReplyCallback answer);
/// The same certificate asked about again while its browser plays. The request waits for other traffic to go with.
void HubRecheckBrowserCertificate(std::string_view address, std::string_view certificate, std::string_view origin,
                                  HubReplyCallback answer);
/// Whether the world's hub link has been made, without making it.
bool HasServerHubLink();
/// Whether the world's hub link still has requests to send or answers to wait for.
bool IsHubBusy();
/// Sends the next request that the hub link holds back for other traffic, if the link has been made and holds one.
void HubSendNextRequest();
/// A certificate that a web page brought from the hub, checked for a domain; the answer is a parameter text.
void HubCheckWebCertificate(std::string_view certificate, std::string_view domain, HubReplyCallback answer);

/// The port that the hub has found or been told can be reached; 0 for none.
uint32_t ReachableListingPort();

/// Asks the hub whether the port that is open can be reached from outside.
void ServerWorldConnectionTest(bool known);

}  // namespace orvak::server
