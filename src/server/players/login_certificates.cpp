#include "server/players/login_certificates.h"

#include <ctime>

#include "net/protocol/to_client.h"
#include "server/model/hosting/hosting_state.h"
#include "server/model/hosting/hub_calls.h"
#include "server/model/hosting/server_log.h"
#include "server/model/tables/strings.h"
#include "server/model/world.h"
#include "server/players/access/ban_store.h"
#include "server/players/access_check.h"
#include "server/players/access_rules.h"
#include "server/players/client_sending.h"
#include "server/players/client_table.h"
#include "server/players/login.h"
#include "utils/addresses/query_params.h"
#include "utils/bytes/byte_reader.h"
#include "utils/bytes/digests.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/settings/settings.h"
#include "utils/strings/ascii.h"
#include "utils/strings/format.h"
#include "utils/strings/key_forms.h"
#include "utils/strings/number_text.h"
#include "utils/strings/string_editor.h"
#include "utils/strings/text_functions.h"

namespace orvak::server {
namespace {

constexpr std::string_view kBannedByHost = "Banned by host;";
constexpr std::string_view kBannedByHub = "Banned by hub;";
constexpr std::string_view kHubReports = "The ORVAK hub reports: ";
constexpr std::string_view kDenied = "Certification denied.";
constexpr uint32_t kLogEveryFailures = 10;
constexpr uint32_t kStaleAfterSeconds = 60 * 24 * 60 * 60;
constexpr ClientId kNoClient = 0xFFFF;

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
    const BanQuery user{client.keyText, IpTextToNumber(client.address), client.computerId.value_or(0), WorldHubPath()};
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
                        client.address.empty() ? "127.0.0.1" : client.address.c_str(), "");
    }
    if (isBrowser) client.recheckedHostBan = false;
    SendGoodbye(client.index, GoodbyeReason::kNoCertificate);
}

/// The hub's text names the certificate's password, and may add the player's medals.
void Certify(ServerClient& client, std::string_view text) {
    client.recheckedHostBan = false;
    const size_t end = text.find(';');
    const std::string password(text.substr(0, end));
    if (end != std::string_view::npos) {
        QueryParams details;
        details.ParseParamStr(text);
        if (const std::string_view medals = details.GetParam("medals"); !medals.empty()) client.medalsText = medals;
    }
    RemoveStaleCertificates();
    StoreCertificate(client, password);
    client.hubBanned = false;
    AcceptCertificate(client.index, password);
}

void AskHub(ServerClient& client, uint32_t certificateNumber) {
    const bool spared = client.hubBanned || IsInvitedKey(client.keyText);
    const std::string sticky = spared ? "" : Bans().StickyBanKeyList(WorldHubPath(), client.keyText);
    const std::string ckey = ToCkey(client.keyText);
    const std::string password = WorldHubPassword();
    const CertificationRequest request{client.certNumber,     certificateNumber, ckey,     client.address,
                                       client.computerIdText, WorldHubPath(),    password, sticky};
    HubRequestCertify(request, [ticket = ClientTicket(client)](int8_t status, std::string_view answer) {
        const ServerClient* asker = ticket.Find();
        HubCertificateReply(status, answer, asker ? asker->index : kNoClient);
    });
}

}  // namespace

void HandleLoginCertificate(ClientId index, ByteView body) {
    ServerClient* client = GetServerClient(index);
    // Pages in a browser are certified by the hub when they come, and so have nothing to show here.
    if (!client || client->kindBits.Has(ConnectionKind::kWeb)) return;
    std::string terminated(AsText(body));
    terminated += '\0';
    ByteReader reader(terminated);
    const bool hasCertificate = reader.ReadU8() != 0;
    if (client->loginState != LoginState::kAwaitingCertificate) {
        return InternalBugPrinter("Unexpected certificate (%hu)\n", ToUnderlying(client->loginState));
    }
    client->loginState = LoginState::kCertified;
    if (hasCertificate) {
        if (!client->mayPresentPassword) return HubCertificateReply(hub_status::kRefused, kDenied, index);
        const std::string certificate(reader.ReadCString());
        return HubCertificateReply(reader.Ok() ? hub_status::kOk : hub_status::kFailed, certificate, index);
    }
    const uint32_t certificateNumber = reader.ReadU32();
    if (!reader.Ok()) return HubCertificateReply(hub_status::kFailed, "", index);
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
    if (result > 0 && !text.empty()) return Certify(*client, text);
    Fail(*client);
}

void ResetLoginCertificates() {
    state = {};
}

}  // namespace orvak::server
