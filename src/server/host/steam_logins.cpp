// The Steam library's side of a Steam login: the check of the ticket that proves the login's Steam id.

#include "server/host/steam_data.h"
#include "server/players/clients/steam_login_checks.h"

namespace orvak::server {

bool IsSteamRunning() {
    return SteamLibrary().IsStarted();
}

bool CanCheckSteamTickets() {
    return SteamLibrary().Start() && platform::SteamApi() && platform::SteamApi()->user;
}

bool BeginSteamTicketCheck(uint64_t steamId, std::span<const uint8_t> ticket) {
    return CanCheckSteamTickets() && ServerSteam().BeginTicketCheck(steamId, ticket);
}

void EndSteamTicketCheck(uint64_t steamId) {
    platform::SteamEndAuthSession(steamId);
}

}  // namespace orvak::server
