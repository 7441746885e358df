#pragma once

#include <cstdint>
#include <span>

// What a Steam login needs of the Steam library. Defined in server/host/steam.
//
// A Steam login names its Steam id in its key message, and proves it with an authentication ticket that the Steam
// library made for it. The player's program sends that ticket where others send a certificate number, in its answer to
// the request for a certificate: u8 0, u32 the ticket's length, the ticket's bytes. The server hands the ticket with
// the id to the library's begin-auth-session call; the library's verdict comes later, through its validate-ticket
// callback within a tick, to `SteamTicketChecked`. The check's session with the library ends with the client's login.
// World thread only.

namespace orvak::server {

/// Whether this process has started the Steam library.
bool IsSteamRunning();

/// Whether the library has started and offers the calls that check another user's ticket.
bool CanCheckSteamTickets();

/// Hands the ticket to the library. False when it refuses it at once, and then there is no session to end.
[[nodiscard]] bool BeginSteamTicketCheck(uint64_t steamId, std::span<const uint8_t> ticket);

/// Ends the session that `BeginSteamTicketCheck` began.
void EndSteamTicketCheck(uint64_t steamId);

}  // namespace orvak::server
