#include "server/players/logins/login_certificates.h"

#include <array>
#include <ctime>
#include <functional>

#include "net/keys/key_data.h"
#include "net/protocol/to_client.h"
#include "server/model/host_calls.h"
#include "server/model/hosting/hosting_state.h"
#include "server/model/hosting/hub_calls.h"
#include "server/model/hosting/server_log.h"
#include "server/model/values/strings.h"
#include "server/model/world/world.h"
#include "server/players/access/access_rules.h"
#include "server/players/access/ban_store.h"
#include "server/players/access/world_bans.h"
#include "server/players/clients/client_table.h"
#include "server/players/clients/steam_login_checks.h"
#include "server/players/logins/access_check.h"
#include "server/players/logins/login.h"
#include "server/players/output/client_sending.h"
#include "utils/addresses/query_params.h"
#include "utils/bytes/byte_reader.h"
#include "utils/bytes/checksums.h"
#include "utils/bytes/digests.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/settings/settings.h"
#include "utils/strings/encoders/string_editor.h"
#include "utils/strings/format.h"
#include "utils/strings/key_forms.h"
#include "utils/strings/number_text.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::server {
namespace {

constexpr std::string_view kBannedByHost = "Banned by host;";
constexpr std::string_view kBannedByHub = "Banned by hub;";
constexpr std::string_view kHubReports = "The ORVAK hub reports: ";
constexpr std::string_view kDenied = "Certification denied.";
constexpr uint32_t kLogEveryFailures = 10;
constexpr uint32_t kStaleAfterSeconds = 60 * 24 * 60 * 60;
constexpr ClientId kNoClient = 0xFFFF;
constexpr std::string_view kGuestKey = "Guest";
constexpr std::string_view kBrowserGuestStart = "Guest-W";
constexpr std::string_view kLoopback = "127.0.0.1";
constexpr uint32_t kSubnetMask = 0xFFFFFF00;
/// The Steam library's tickets take about a kilobyte; a program whose ticket would not fit in this is refused.
constexpr uint32_t kLongestSteamTicket = 8192;

// How a playing browser's certificate is checked again, in seconds.
constexpr int64_t kRecheckAfter = 449;   ///< Since the last answer.
constexpr int64_t kNudgeHubAfter = 150;  ///< Of waiting for an answer.
constexpr int64_t kGiveUpRecheckAfter = 900;
/// The hub's answer to a recheck that no longer vouches for the certificate.
constexpr int8_t kRecheckRefused = 0;

struct CertificateState {
    uint32_t failures = 0;
    bool staleRemoved = false;
} state;

uint32_t NowSeconds() {
    return static_cast<uint32_t>(std::time(nullptr));
}

std::string_view WorldHubPath() {
    return StringText(world.settings.hub);
}

/// The world's own hub password, or in its place the digest of the host's key.
std::string WorldHubPassword() {
    const std::string_view stored = StringText(world.settings.hubPassword);
    return stored.empty() ? md5(hosting.hostKeyName) : std::string(stored);
}

/// The certificates that the hub vouched for two months ago or more are asked about again.
void RemoveStaleCertificates() {
    if (std::exchange(state.staleRemoved, true)) return;
    const uint32_t now = NowSeconds();
    bool removed = false;
    for (const std::string& key : EnumConfigOptions(ConfigSetEnum::kServerAuth)) {
        QueryParams entry;
        if (!entry.ParseParamStr(GetConfig(key, "", ConfigSetEnum::kServerAuth))) continue;
        const uint32_t created = ParseU32(entry.GetParam("ctime", "0"), 16).value;
        if (now - created > kStaleAfterSeconds) removed |= DelUserConfig(key, ConfigSetEnum::kServerAuth);
    }
    if (removed) static_cast<void>(WriteConfig());
}

void StoreCertificate(const ServerClient& client, std::string_view password) {
    const std::string value =
        StrCat("pwd=", StringEditor().AddUrlEncoded(password).DetachStr(), StrFormat(";ctime=%x", NowSeconds()));
    SetUserConfig(StoredCertificateName(client), value, ConfigSetEnum::kServerAuth);
    static_cast<void>(WriteConfig());
}

void RefuseWithText(ClientId index, std::string_view text) {
    if (ServerClient* client = GetServerClient(index); client && !text.empty()) {
        SendToClient(*client, to_client::SessionText{StrCat(text, "\n")});
    }
    SendGoodbye(index, GoodbyeReason::kAccessDenied);
}

/// The hub says that a ban of the host's own catches this user. The host's store decides, and may learn from it who
/// else the user is; one such answer that the store does not confirm sends the user through the access check again.
void HandleHostBan(ServerClient& client, std::string_view bannedKey) {
    const std::string scope = OwnBanScope();
    const BanQuery user{client.keyText, IpTextToNumber(client.address), client.computerId.value_or(0), scope};
    const bool banned = CheckBan(user).has_value();
    std::optional<std::string> message;
    if (!client.keyText.empty()) message = Bans().SpreadStickyBan(user, bannedKey);
    if (!banned && !client.recheckedHostBan) {
        client.loginState = LoginState::kAwaitingKey;
        client.hubBanned = false;
        client.recheckedHostBan = true;
        return CheckClientAccess(client.index);
    }
    RefuseWithText(client.index, message.value_or(""));
}

void Fail(ServerClient& client) {
    const bool isBrowser = client.kindBits.Has(ConnectionKind::kWeb);
    if (isBrowser || state.failures++ % kLogEveryFailures == 0) {
        ServerLogPrintf("ORVAK Error: failed to certify %s from ip %s, origin %s\n", client.keyText.c_str(),
                        client.address.empty() ? "127.0.0.1" : client.address.c_str(), client.webOrigin.c_str());
    }
    if (isBrowser) client.recheckedHostBan = false;
    SendGoodbye(client.index, GoodbyeReason::kNoCertificate);
}

Gender GenderOf(std::string_view text) {
    for (const Gender gender : {Gender::kMale, Gender::kFemale, Gender::kPlural}) {
        if (text == StringText(FixedName::kNeuter + ToUnderlying(gender))) return gender;
    }
    return Gender::kNeuter;
}

/// A browser's guest is known by its address: the same address, the same guest.
void NameBrowserClient(ServerClient& client, std::string_view keyName, Gender gender) {
    std::string address = client.address;
    address += '\0';
    const uint32_t id = Crc32Update(Crc32Update(kCrc32Start, kBrowserGuestStart), address);
    client.computerId = id;
    client.computerIdText = std::to_string(id);
    client.certified = client.keyProven = true;
    if (EqualsNoCase(keyName, kGuestKey) || IsGuestKeyName(keyName)) {
        return NameClient(client, StrCat(kBrowserGuestStart, client.computerIdText), Gender::kNeuter);
    }
    NameClient(client, keyName, gender);
}

/// Goes on as any player whom the host lets in.
void ContinueBrowserLogin(ServerClient& client) {
    const ClientTicket ticket(client);
    client.loginState = LoginState::kCertified;
    HostUserEvent(client.keyText, UserEvent::kLoggingIn);
    CheckClientAccess(client.index);
    if (const ServerClient* remaining = ticket.Find()) HostUserEvent(remaining->keyText, UserEvent::kLoggedIn);
}

/// The hub's text names the key or, for a player's program, the certificate's password, and may add the player's
/// medals and, for a browser, its gender. A certificate that only the program vouches for is never stored, so that it
/// cannot later pass for one that the hub checked, and its medals are the program's word alone, so they count for
/// nothing.
void Certify(ServerClient& client, std::string_view text, CertificateProof proof) {
    const bool isBrowser = client.kindBits.Has(ConnectionKind::kWeb);
    client.recheckedHostBan = false;
    const size_t end = text.find(';');
    const std::string name(text.substr(0, end));
    QueryParams details;
    if (end != std::string_view::npos) {
        details.ParseParamStr(text);
        const std::string_view medals = details.GetParam("medals");
        if (!medals.empty() && proof == CertificateProof::kVouchedFor) client.medalsText = medals;
    }
    RemoveStaleCertificates();
    if (isBrowser) NameBrowserClient(client, name, GenderOf(details.GetParam("gender")));
    // A Steam login proves itself with a fresh ticket every time. Its key's text is no password: kept as one, it would
    // let in a key of that text that has no ticket.
    if (!client.steamLogin && proof == CertificateProof::kVouchedFor) {
        StoreCertificate(client, isBrowser ? client.keyText : name);
    }
    client.hubBanned = false;
    if (isBrowser) return ContinueBrowserLogin(client);
    // The program of a Steam login holds a ticket in place of a certificate, and so leaves its link's key as it is.
    AcceptCertificate(client.index, client.steamLogin ? "" : name, proof);
}

/// A Steam login shows no certificate but the ticket that proves its Steam id (see steam_login_checks.h), read from
/// the body as it came.
void CheckSteamTicket(ServerClient& client, ByteView body) {
    ByteReader reader(body);
    const bool hasCertificate = reader.ReadU8() != 0;
    const uint32_t length = reader.ReadU32();
    const ByteView ticket = length <= kLongestSteamTicket ? reader.ReadBytes(length) : ByteView();
    const bool isTaken = !hasCertificate && reader.Ok() && !ticket.empty() && client.steamId != 0 &&
                         BeginSteamTicketCheck(client.steamId, ticket);
    if (!isTaken) return HubCertificateReply(hub_status::kRefused, kDenied, client.index);
    client.steamCheck = SteamCheck::kChecking;
}

void AskHub(ServerClient& client, uint32_t certificateNumber) {
    const bool spared = client.hubBanned || IsInvitedKey(client.keyText);
    const std::string sticky = spared ? "" : Bans().StickyBanKeyList(OwnBanScope(), client.keyText);
    const std::string ckey = ToCkey(client.keyText);
    const std::string password = WorldHubPassword();
    const CertificationRequest request{client.certNumber,     certificateNumber, ckey,     client.address,
                                       client.computerIdText, WorldHubPath(),    password, sticky};
    HubRequestCertify(request, [ticket = ClientTicket(client)](int8_t status, std::string_view answer) {
        const ServerClient* asker = ticket.Find();
        HubCertificateReply(status, answer, asker ? asker->index : kNoClient);
    });
}

/// The hub sees a browser of this machine's own network from the address under which it sees the world.
std::string AddressForHub(const ServerClient& client) {
    const bool isNeighbour =
        (IpTextToNumber(client.address) & kSubnetMask) == (IpTextToNumber(WorldAddress()) & kSubnetMask);
    if (client.address.empty() || client.address == kLoopback || isNeighbour) return hosting.internetAddress;
    return client.address;
}

void OnKeyRecheck(int8_t answer, ClientTicket ticket, int64_t now) {
    ServerClient* client = ticket.Find();
    if (answer < 0 || !client || !client->kindBits.Has(ConnectionKind::kWeb)) return;
    if (answer == kRecheckRefused) return SendGoodbye(client->index, GoodbyeReason::kDied);
    client->recheckAskedAt = client->recheckAnsweredAt = now;
}

/// What the hub is asked again about a playing browser's certificate, unless it has kept silent too long.
enum class RecheckStep { kNone, kGiveUp, kNudgeHub, kAsk };

RecheckStep NextRecheckStep(const ServerClient& client, int64_t now) {
    const int64_t sinceAnswer = now - client.recheckAnsweredAt;
    const int64_t sinceAsked = now - client.recheckAskedAt;
    const bool isWaiting = sinceAnswer > sinceAsked;
    if (client.recheckAskedAt == 0) return RecheckStep::kAsk;
    if (isWaiting && sinceAsked >= kGiveUpRecheckAfter) return RecheckStep::kGiveUp;
    if (isWaiting && sinceAsked >= kNudgeHubAfter) return RecheckStep::kNudgeHub;
    if (!isWaiting && sinceAnswer > kRecheckAfter) return RecheckStep::kAsk;
    return RecheckStep::kNone;
}

void AskHubAgain(ServerClient& client, int64_t now, std::function<int64_t()> clock) {
    client.recheckAskedAt = now;
    client.recheckAnsweredAt = now - 1;
    if (!HasServerHubLink()) return;
    HubRecheckBrowserCertificate(AddressForHub(client), client.webCertificate, client.webOrigin,
                                 [ticket = ClientTicket(client), clock = std::move(clock)](
                                     int8_t answer, std::string_view) { OnKeyRecheck(answer, ticket, clock()); });
}

void HandleBrowserCertificate(ServerClient& client, ByteView body) {
    if (client.loginState != LoginState::kAwaitingCertificate) return;
    if (client.certified && !client.keyText.empty()) {
        if (IsBadKeyName(client.keyText)) return SendGoodbye(client.index, GoodbyeReason::kCorruptKey);
        NameClient(client, std::string(client.keyText), client.gender);
        return ContinueBrowserLogin(client);
    }
    client.loginState = LoginState::kCertified;
    const std::string_view shown = AsText(body);
    client.webCertificate = shown.substr(0, std::min(shown.find('\0'), shown.size()));
    const std::string address = AddressForHub(client);
    const std::string sticky = Bans().StickyBanKeyList(OwnBanScope(), "");
    const std::string password = WorldHubPassword();
    const std::array<std::string_view, 3> rest{WorldHubPath(), password, sticky};
    HubCheckBrowserCertificate(address, client.webCertificate, client.webOrigin, rest,
                               [ticket = ClientTicket(client)](int8_t status, std::string_view answer) {
                                   const ServerClient* asker = ticket.Find();
                                   HubCertificateReply(status, answer, asker ? asker->index : kNoClient);
                               });
}

}  // namespace

void HandleLoginCertificate(ClientId index, ByteView body) {
    ServerClient* client = GetServerClient(index);
    if (!client) return;
    if (client->kindBits.Has(ConnectionKind::kWeb)) return HandleBrowserCertificate(*client, body);
    std::string terminated(AsText(body));
    terminated += '\0';
    ByteReader reader(terminated);
    const bool hasCertificate = reader.ReadU8() != 0;
    if (client->loginState != LoginState::kAwaitingCertificate) {
        return InternalBugPrinter("Unexpected certificate (%hu)\n", ToUnderlying(client->loginState));
    }
    client->loginState = LoginState::kCertified;
    if (client->steamLogin) return CheckSteamTicket(*client, body);
    if (hasCertificate) {
        if (!client->mayPresentPassword) return HubCertificateReply(hub_status::kRefused, kDenied, index);
        const std::string certificate(reader.ReadCString());
        if (!reader.Ok() || certificate.empty()) return HubCertificateReply(hub_status::kCancelled, "", index);
        // No hub can check it here: the key is taken as named, and gets no rights.
        return Certify(*client, certificate, CertificateProof::kShownByProgram);
    }
    const uint32_t certificateNumber = reader.ReadU32();
    if (!reader.Ok()) return HubCertificateReply(hub_status::kCancelled, "", index);
    AskHub(*client, certificateNumber);
}

void HubCertificateReply(int8_t result, std::string_view text, ClientId index) {
    ServerClient* client = GetServerClient(index);
    if (!client || client->loginState != LoginState::kCertified || client->certified) {
        return InternalBugPrinter("Unexpected hub certificate (%hu)\n",
                                  client ? ToUnderlying(client->loginState) : kNoClient);
    }
    if (result == hub_status::kRefused && !text.empty()) {
        if (StartsWithNoCase(text, kBannedByHost)) return HandleHostBan(*client, text.substr(kBannedByHost.size()));
        if (StartsWithNoCase(text, kBannedByHub)) {
            return RefuseWithText(index, StrCat(kHubReports, text.substr(kBannedByHub.size())));
        }
    }
    if (result > 0 && !text.empty()) return Certify(*client, text, CertificateProof::kVouchedFor);
    Fail(*client);
}

void SteamTicketChecked(uint64_t steamId, bool isValid) {
    ForEachClient([&](ServerClient& client) {
        if (!client.steamLogin || client.steamId != steamId || client.steamCheck != SteamCheck::kChecking) return;
        // Its session with the library stays open until the login ends, valid or not.
        if (!isValid) return HubCertificateReply(hub_status::kRefused, kDenied, client.index);
        client.steamCheck = SteamCheck::kValid;
        const std::string key = client.keyText;
        HubCertificateReply(hub_status::kOk, key, client.index);
    });
}

void RecheckBrowserCertificates(const std::function<int64_t()>& clock) {
    const int64_t now = clock();
    bool hubNudged = false;
    ForEachClient([&](ServerClient& client) {
        if (!client.kindBits.Has(ConnectionKind::kWeb) || !client.IsLoggedIn() || client.keyText.empty()) return;
        switch (NextRecheckStep(client, now)) {
            case RecheckStep::kNone: return;
            case RecheckStep::kGiveUp: return SendGoodbye(client.index, GoodbyeReason::kTimedOut);
            case RecheckStep::kNudgeHub:
                if (!std::exchange(hubNudged, true)) HubSendNextRequest();
                return;
            case RecheckStep::kAsk: return AskHubAgain(client, now, clock);
        }
    });
}

void ResetLoginCertificates() {
    state = {};
}

}  // namespace orvak::server
