#include "server/players/logins/hub_login.h"

#include "net/hub/hub_link.h"
#include "net/hub/messages/hub_messages.h"
#include "net/protocol/to_client.h"
#include "server/model/hosting/hosting_state.h"
#include "server/model/hosting/hub_login_calls.h"
#include "server/model/values/strings.h"
#include "server/players/access/access_rules.h"
#include "server/players/access/ban_store.h"
#include "server/players/access/world_bans.h"
#include "server/players/clients/client_table.h"
#include "server/players/logins/access_check.h"
#include "server/players/logins/login.h"
#include "server/players/output/client_sending.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/settings/settings.h"
#include "utils/strings/format.h"
#include "utils/strings/key_forms.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::server {
namespace {

/// A key issued this many days ahead of the server's clock tells of a clock that is wrong.
constexpr uint32_t kIssueDaysAhead = 5;
constexpr std::string_view kBannedByHost = "Banned by host;";

bool clockSkewReported = false;

/// Through the debug printer, which gives the line to the same sink as the bug printer without its "BUG: ", since a
/// clock that is set wrong is no fault of the program, and an operator who read it as one would look in the wrong
/// place.
void ReportClockSkewOnce() {
    if (std::exchange(clockSkewReported, true)) return;
    InternalDebugPrinter("Clock skew suspected.  Make sure your system clock is set to the correct date.\n");
}

/// The sticky bans of the host that the hub should let follow this user here.
std::string StickyBansFor(const ServerClient& client) {
    if (client.hubBanned || IsInvitedKey(client.keyText)) return "";
    return Bans().StickyBanKeyList(OwnBanScope(), client.keyText);
}

/// The hub tells of a ban of the host's that has caught this user under another key: the ban spreads to it. Gives
/// the ban's message.
std::string SpreadHostBan(const ServerClient& client, std::string_view bannedKey) {
    const std::string scope = OwnBanScope();
    const BanQuery user{client.keyText, IpTextToNumber(client.address), client.computerId.value_or(0), scope};
    return Bans().SpreadStickyBan(user, bannedKey).value_or("");
}

void GuestHubCheckResult(int8_t status, std::string_view text, ClientTicket ticket) {
    ServerClient* client = ticket.Find();
    if (!client || client->loginState != LoginState::kAwaitingKey) return;
    // The hub could not be asked after all, and now counts as down: the guest is let in as without it.
    const bool unanswered = status < hub_status::kRefused && !IsHubInUse();
    if (status > hub_status::kRefused || unanswered) {
        client->certified = client->keyProven = status > hub_status::kRefused;
        return AdmitClient(client->index);
    }
    // A ban of the host's that catches the guest under another key spreads to it, and its message is what is shown.
    std::string refusal(text);
    if (StartsWithNoCase(text, kBannedByHost)) {
        const std::string message = SpreadHostBan(*client, text.substr(kBannedByHost.size()));
        if (!message.empty()) refusal = message;
    }
    if (!refusal.empty()) SendToClient(*client, to_client::SessionText{StrCat(refusal, "\n")});
    SendGoodbye(client->index, GoodbyeReason::kAccessDenied);
}

/// The pager speaks of a key, not of a link: its word lets in only a link of that key that asked, and only while that
/// link's key is its own. One that names the key with a certificate that the hub has yet to answer waits for its own.
bool AwaitsWordOnFriend(const ServerClient& client) {
    return client.asksWhetherFriend && HoldsRightsOfKey(client) && !client.IsInWorld() &&
           (client.loginState == LoginState::kAwaitingKey || client.loginState == LoginState::kCertified);
}

}  // namespace

bool IsHubInUse() {
    return !WendaxClient::HubDown() && !UseAlternateHub();
}

bool IsKeyTimely(const ServerClient& client, const KeyMessage& key) {
    if (key.expiryStamp == 0 || client.address.empty() || world.header.flags.Has(WorldFlag::kNoAuthenticate) ||
        !IsHubInUse()) {
        return true;
    }
    const uint32_t today = CurrentDayNumber();
    if (today + kIssueDaysAhead < key.issueStamp) {
        ReportClockSkewOnce();
        return false;
    }
    return today <= key.expiryStamp;
}

void AskHubAboutGuest(ServerClient& client) {
    const std::string stickyBans = StickyBansFor(client);
    const GuestCheck guest{.address = client.address,
                           .computerId = client.computerIdText,
                           .clientVersion = client.clientVersion,
                           .hubPath = StringText(world.settings.hub),
                           .hubPassword = StringText(world.settings.hubPassword),
                           .stickyBans = stickyBans};
    HubCheckGuest(guest, [ticket = ClientTicket(client)](int8_t status, std::string_view text) {
        GuestHubCheckResult(status, text, ticket);
    });
}

void AskWhetherFriend(ServerClient& client) {
    client.asksWhetherFriend = true;
    const std::string key = client.keyText;
    if (!CheckFriend(key, hosting.flags.Bits(), "")) FriendCheckResult(key, false);
}

void FriendCheckResult(std::string_view key, bool isFriend) {
    const StringId ckey = FindStringId(ToCkey(key));
    if (ckey == kNoId) return;
    std::vector<ClientTicket> waiting;
    ForEachClient([&](const ServerClient& client) {
        if (client.Ckey() == ckey) waiting.emplace_back(client);
    });
    for (const ClientTicket& ticket : waiting) {
        ServerClient* client = ticket.Find();
        if (!client) continue;
        if (hosting.flags.Has(HostingFlag::kRestricted) && !isFriend) {
            RefuseStranger(*client);
        } else if (AwaitsWordOnFriend(*client)) {
            client->asksWhetherFriend = false;
            CompleteLogin(client->index);
        }
    }
}

void RefuseStranger(ServerClient& client) {
    RefuseClient(client, UserEvent::kNotInvited,
                 StrCat("This server is restricted to ", IsInvitedOnly() ? "invited guests and " : "", "friends.\n"));
}

void ResetHubLogins() {
    clockSkewReported = false;
}

}  // namespace orvak::server
