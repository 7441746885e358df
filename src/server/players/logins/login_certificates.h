#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "server/players/clients/server_client.h"

// A player's program proves its key with a certificate that the hub vouches for. What the hub vouched for is kept in
// the settings set "sauth", which only its owner can read, so that a later visit need not ask again. World thread only.

namespace orvak::server {

/// The program's answer to the request for its certificate.
void HandleLoginCertificate(ClientId index, ByteView body);

/// What the hub said: above 0 certified, 0 refused, below 0 failed. Also given at once where no hub need be asked.
void HubCertificateReply(int8_t result, std::string_view text, ClientId index);

/// The Steam library's verdict on the ticket of the Steam login with this Steam id (see steam_login_checks.h): a valid
/// ticket certifies the login under its own key, and any other is refused as a certificate would be.
void SteamTicketChecked(uint64_t steamId, bool isValid);

/// Asks the hub again, now and then, whether the certificate of each playing browser still holds: the hub's no ends
/// the browser's login, and so does its silence for a quarter of an hour. Called every few minutes. `clock` gives
/// seconds of the wall clock.
void RecheckBrowserCertificates(const std::function<int64_t()>& clock);

/// Starts the count of failed certifications again, and the clean-up of stale certificates with it. For tests.
void ResetLoginCertificates();

}  // namespace orvak::server
