#pragma once

#include <cstdint>
#include <string_view>

#include "net/hub/hub_request.h"

// What logins ask of the world's link to the hub. Defined in server/host/hub. World thread only.

namespace orvak::server {

/// A guest who comes from elsewhere, as the hub is asked about it.
struct GuestCheck {
    std::string_view address;
    std::string_view computerId;
    uint32_t clientVersion = 0;
    std::string_view hubPath;
    std::string_view hubPassword;
    std::string_view stickyBans;  ///< The host's sticky bans that could follow the guest here.
};

/// The answer comes later, also when the hub cannot be reached: a status above 0 lets the guest in.
void HubCheckGuest(const GuestCheck& guest, HubReplyCallback answer);

/// Whether a key is a friend of the host, asked through the local pager; the answer comes through
/// `FriendCheckResult`. False, and no answer, without a link to the pager.
bool CheckFriend(std::string_view keyName, uint16_t hostingFlags, std::string_view text);

/// Whether the hub has taken the world's listing, and so knows which certificates to vouch for.
bool IsHubListingAcknowledged();

}  // namespace orvak::server
