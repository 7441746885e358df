// The questions that logins put to the hub.

#include <array>

#include "server/host/hub/hub_listing.h"
#include "server/host/hub/server_hub_link.h"
#include "server/model/hosting/hub_login_calls.h"

namespace orvak::server {

void HubCheckGuest(const GuestCheck& guest, HubReplyCallback answer) {
    const std::array<std::string_view, 3> world{guest.hubPath, guest.hubPassword, guest.stickyBans};
    ServerHub().CheckGuest(guest.address, guest.computerId, guest.clientVersion, world, std::move(answer));
}

bool IsHubListingAcknowledged() {
    return Listing().IsAcknowledged();
}

}  // namespace orvak::server
