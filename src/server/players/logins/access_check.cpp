#include "server/players/logins/access_check.h"

#include <algorithm>
#include <set>

#include "net/keys/key_data.h"
#include "net/protocol/to_client.h"
#include "server/model/host_calls.h"
#include "server/model/hosting/hosting_state.h"
#include "server/model/hosting/hub_login_calls.h"
#include "server/model/hosting/server_log.h"
#include "server/model/tables/lists.h"
#include "server/model/values/strings.h"
#include "server/players/access/access_rules.h"
#include "server/players/access/world_bans.h"
#include "server/players/builtin_services.h"
#include "server/players/clients/client_table.h"
#include "server/players/logins/hub_login.h"
#include "server/players/logins/login.h"
#include "server/players/output/client_sending.h"
#include "server/procs/proc_calls.h"
#include "utils/addresses/query_params.h"
#include "utils/scheduling/global_timer.h"
#include "utils/settings/settings.h"
#include "utils/strings/format.h"
#include "utils/strings/key_forms.h"
#include "utils/strings/text_functions.h"

namespace orvak::server {
namespace {

using namespace std::chrono_literals;

constexpr uint32_t kIsBannedProcSince = 310;
constexpr auto kHostWait = 30s;
/// What the host gets to itself once it is back.
constexpr auto kHostHeadStart = 1s;

struct AccessState {
    std::set<std::string> loggedDenials;
    std::string hostCkey;     ///< Of whoever led the players through the last reboot.
    std::string awaitedCkey;  ///< The others wait until it has come back.
    GlobalTimer hostWaitTimer;
} state;

/// The line, or nothing for an empty text.
std::string AsLine(std::string_view text) {
    return text.empty() ? "" : StrCat(text, "\n");
}

void EndHostWait() {
    state.hostWaitTimer.Abort();
    state.awaitedCkey.clear();
    ForEachClient([](ServerClient& client) {
        if (std::exchange(client.waitsForHost, false)) CheckClientAccess(client.index);
    });
}

bool MayClaimRightsOfKey(const ServerClient& client);

bool NamesAwaitedHost(const ServerClient& client) {
    return !state.awaitedCkey.empty() && state.awaitedCkey == StringText(client.Ckey());
}

/// Only a link that holds the awaited key's rights comes back as the host: the others get in a moment after it.
void EndWaitIfHostIsBack(const ServerClient& client) {
    if (!NamesAwaitedHost(client) || !HoldsRightsOfKey(client)) return;
    state.awaitedCkey.clear();
    state.hostWaitTimer.Start(kHostHeadStart, TimerMode::kOneShot, EndHostWait);
}

/// A link that names the awaited key and may yet prove it goes on to do so, and ends the wait only once it has; one
/// that merely names it waits with the others, and so does a link whose key the hub refuses.
bool MustWaitForHost(ServerClient& client) {
    if (state.awaitedCkey.empty()) return false;
    if (NamesAwaitedHost(client) && MayClaimRightsOfKey(client)) {
        EndWaitIfHostIsBack(client);
        return false;
    }
    if (!state.hostWaitTimer.IsRunning()) state.hostWaitTimer.Start(kHostWait, TimerMode::kOneShot, EndHostWait);
    return client.waitsForHost = true;
}

struct StoredCertificate {
    std::string password;
    std::string medals;
};

/// The certificate that the hub vouched for when this key came on an earlier visit.
std::optional<StoredCertificate> FindStoredCertificate(const ServerClient& client) {
    QueryParams stored;
    stored.ParseParamStr(GetConfig(StoredCertificateName(client), "", ConfigSetEnum::kServerAuth));
    const std::optional<std::string_view> password = stored.FindParam("pwd");
    // An empty one would change nothing of the link's key, and so prove nothing.
    if (!password || password->empty()) return std::nullopt;
    return StoredCertificate{std::string(*password), std::string(stored.GetParam("medals"))};
}

/// The medals of an earlier visit go only to a key that is this connection's own, not to any that names it.
void RecallMedals(ServerClient& client) {
    if (!HoldsRightsOfKey(client)) return;
    const std::optional<StoredCertificate> stored = FindStoredCertificate(client);
    if (stored) client.medalsText = stored->medals;
}

/// While the hub has not taken the world's listing it is not asked: a certificate that it vouched for on an earlier
/// visit names the key instead. A Steam login is always asked, for the ticket that proves its Steam id.
std::optional<StoredCertificate> CertificateToRecall(const ServerClient& client) {
    if (IsHubListingAcknowledged() || client.steamLogin) return std::nullopt;
    return FindStoredCertificate(client);
}

/// Whose key nobody has vouched for yet, coming from another machine, or from another user's program on this one, to a
/// world that asks.
bool IsUnprovenStranger(const ServerClient& client) {
    return !client.certified && !IsHostsOwnProgram(client) && !world.header.flags.Has(WorldFlag::kNoAuthenticate);
}

/// A certificate from an earlier visit lets the key in, unless the hub can be asked afresh; it proves nothing, so it
/// brings none of the key's rights or medals. Else the client is asked for one; it may show one of its own only when
/// the hub cannot check it.
void RequestCertificate(ServerClient& client) {
    client.loginState = LoginState::kAwaitingCertificate;
    if (const std::optional<StoredCertificate> stored = CertificateToRecall(client)) {
        return AcceptCertificate(client.index, stored->password, CertificateProof::kRecalled);
    }
    client.mayPresentPassword = !IsHubInUse() && !client.steamLogin;
    SendToClient(client, to_client::CertificateRequest{client.mayPresentPassword});
}

void Allow(ServerClient& client) {
    if (client.loginState == LoginState::kAwaitingCertificate) return;
    if (client.loginState != LoginState::kAwaitingKey) return AdmitClient(client.index);
    if (MustWaitForHost(client)) return;
    if (client.steamLogin) {
        if (client.steamCheck != SteamCheck::kValid) return RequestCertificate(client);
        return AdmitClient(client.index);
    }

    if (!IsUnprovenStranger(client)) {
        RecallMedals(client);
        return AdmitClient(client.index);
    }
    if (!IsGuestKeyName(client.keyText)) return RequestCertificate(client);
    if (IsHubInUse()) return AskHubAboutGuest(client);
    RecallMedals(client);
    AdmitClient(client.index);
}

Value VerdictEntry(Value verdict, std::string_view name) {
    const ListRecord* list = GetList(verdict);
    const StringId key = FindStringId(name);
    return list && key != kNoId ? GetListAssociation(*list, MakeStringValue(key)) : kNullValue;
}

/// `verdict` is what the world's `IsBanned` gave.
void FinishAccessCheck(ServerClient& client, Value verdict) {
    if (ValueIsFalse(verdict) || ValueIsTrue(VerdictEntry(verdict, "Login"))) return Allow(client);

    client.hubBanned = false;
    if (state.loggedDenials.insert(client.keyText).second) {
        ServerLogPrintf("Denied access to '%s' connecting from %s\n", client.keyText.c_str(), client.address.c_str());
    }
    const Value message = VerdictEntry(verdict, ValueIsTrue(VerdictEntry(verdict, "message")) ? "message" : "desc");
    const std::string_view text = StringText(IdIfType(message, ValueTag::kString));
    RefuseClient(client, UserEvent::kBanned, text.empty() ? "" : StrCat("Banned by host: ", text, "\n"));
}

void AskWorld(ServerClient& client, BanQuery query) {
    if (WorldVersion() < kIsBannedProcSince) {
        const std::optional<std::string> entry = FindConfig(StringText(client.Ckey()), ConfigSetEnum::kBan);
        return FinishAccessCheck(client, entry ? ParamsToList(*entry).Get() : kNullValue);
    }
    const std::string scope = OwnBanScope();
    query.world = scope;
    if (!query.world.empty() && !client.IsInWorld() && CheckBan(query)) client.hubBanned = true;
    // The world is not asked about bans that it may not see: they refuse as its own would.
    if (const std::optional<BanMatch> held = CheckHeldBan(query)) {
        return FinishAccessCheck(client, ParamsToList(GetWorldBan(held->entryKey).params).Get());
    }

    ValueArray arguments;
    arguments.Push(MakeStringValue(client.key));
    arguments.Push(InternStringValue(client.address));
    arguments.Push(client.computerId ? InternStringValue(std::to_string(*client.computerId)) : kNullValue);
    arguments.Push(InternStringValue(ConnectionKindText(client)));
    const auto finish = [ticket = ClientTicket(client)](Value verdict) {
        if (ServerClient* remaining = ticket.Find()) FinishAccessCheck(*remaining, verdict);
    };
    CallProcByName({.callback = finish}, FixedName::kIsBanned, kWorldValue, arguments);
}

void AllowWithEvent(ServerClient& client, UserEvent event) {
    HostUserEvent(client.keyText, event);
    Allow(client);
}

/// Of two logins with one key, one whose key is its own holds against one that could be anybody's. Between two whose
/// keys are their own the later key holds; a stamp that nothing proved is anybody's to write, and decides nothing.
/// Else the one that was last active holds; on a tie, the one that was there first. A key that the world made for a
/// link stays with it against other addresses, from which a second link comes by it only by claiming the machine
/// that it was made from; from its own address, the player may be coming back.
bool Outranks(const ServerClient& newcomer, const ServerClient& present) {
    if (IsWorldMadeKey(present.keyText) && newcomer.address != present.address) return false;
    const bool newcomerShown = HoldsRightsOfKey(newcomer);
    if (newcomerShown != HoldsRightsOfKey(present)) return newcomerShown;
    const bool stampsDecide =
        newcomerShown && newcomer.keyStamp != 0 && present.keyStamp != 0 && newcomer.keyStamp != present.keyStamp;
    return stampsDecide ? newcomer.keyStamp > present.keyStamp : newcomer.lastActiveTick > present.lastActiveTick;
}

/// The hub or the Steam library is still to prove the key, and the login ends unless it does. A certificate kept from
/// an earlier visit will let the key in unproved.
bool AwaitsProofOfKey(const ServerClient& client) {
    if (client.IsLoggedIn() || client.certified || world.header.flags.Has(WorldFlag::kNoAuthenticate)) return false;
    return client.steamLogin || (IsHubInUse() && !CertificateToRecall(client));
}

/// A key that nothing will prove may name the host's friend, but is not let in as one.
bool MayClaimRightsOfKey(const ServerClient& client) {
    return HoldsRightsOfKey(client) || AwaitsProofOfKey(client);
}

bool IsInvitedClient(const ServerClient& client) {
    return IsInvitedKey(client.keyText) && MayClaimRightsOfKey(client);
}

/// Only the hub could vouch for a friend, unless the host lets in only those it has invited and this is one.
bool IsShutOutAsStranger(const ServerClient& client) {
    return hosting.flags.Has(HostingFlag::kRestricted) && !IsHostsOwnProgram(client) &&
           !IsGuestKeyName(client.keyText) && !(IsInvitedOnly() && IsInvitedClient(client));
}

/// A ban spares a key only on the promise that the hub will prove it the link's own. A key that comes in unproved all
/// the same, as when the hub went away while the world decided, is held to the ban.
bool IsRefusedAsUnprovedAndBanned(ServerClient& client) {
    if (HoldsRightsOfKey(client)) return false;
    const std::optional<BanMatch> ban = CheckBan({.key = client.keyText,
                                                  .address = IpTextToNumber(client.address),
                                                  .computerId = client.computerId.value_or(0),
                                                  .maySpareKey = false});
    if (!ban) return false;
    RefuseClient(client, UserEvent::kBanned, "Banned by host:\n" + AsLine(ban->message));
    return true;
}

}  // namespace

void CheckClientAccess(ClientId index) {
    ServerClient* client = GetServerClient(index);
    if (!client) return;
    if (IsHostsOwnProgram(*client)) return AllowWithEvent(*client, UserEvent::kLocalUser);
    if (IsInvitedClient(*client)) return AllowWithEvent(*client, UserEvent::kFriend);

    if (IsInvitedOnly() || (hosting.flags.Has(HostingFlag::kRestricted) && IsGuestKeyName(client->keyText))) {
        return RefuseClient(*client, UserEvent::kNotInvited,
                            "This server is restricted to invited guests.\n" + AsLine(InvitedOnlyMessage()));
    }
    const BanQuery query{.key = client->keyText,
                         .address = IpTextToNumber(client->address),
                         .computerId = client->computerId.value_or(0),
                         .maySpareKey = MayClaimRightsOfKey(*client)};
    if (const std::optional<BanMatch> ban = CheckBan(query)) {
        return RefuseClient(*client, UserEvent::kBanned, "Banned by host:\n" + AsLine(ban->message));
    }
    HostUserEvent(client->keyText, UserEvent::kNotInvited);
    AskWorld(*client, query);
}

void RecheckClientAccess() {
    ForEachClient([](ServerClient& client) {
        const ClientTicket ticket(client);
        if (client.link) client.link->RecheckBan();
        if (ticket.Find() && client.IsLoggedIn()) CheckClientAccess(client.index);
    });
}

std::string StoredCertificateName(const ServerClient& client) {
    return ToCkey(client.keyText) +
           (client.kindBits.Has(ConnectionKind::kWeb) ? "@web" : StrFormat(".%x", client.certNumber));
}

void AcceptCertificate(ClientId index, std::string_view certificate, CertificateProof proof) {
    ServerClient* client = GetServerClient(index);
    if (!client || !client->link) return;
    client->certified = true;
    client->keyProven = proof == CertificateProof::kVouchedFor;
    client->loginState = LoginState::kCertified;
    if (!client->kindBits.Has(ConnectionKind::kWeb)) {
        SendToClient(*client, to_client::Certified{});
        if (!certificate.empty()) client->link->MixCertificate(certificate);
    }
    AdmitClient(index);
}

void AdmitClient(ClientId index) {
    ServerClient* client = GetServerClient(index);
    if (!client) return;
    const ClientTicket ticket(*client);
    if (IsRefusedAsUnprovedAndBanned(*client)) return;
    EndWaitIfHostIsBack(*client);
    if (!client->IsInWorld()) {
        if (const ServerClient* present = GetServerClient(FindClientByCkey(client->Ckey()))) {
            SendGoodbye(Outranks(*client, *present) ? present->index : index, GoodbyeReason::kDuplicateKey);
        }
        if (!ticket.Find()) return;
    }
    // The hub says whether a key is the host's friend, which tells nothing of a connection that only names the key.
    if (IsShutOutAsStranger(*client)) {
        return HoldsRightsOfKey(*client) ? AskWhetherFriend(*client) : RefuseStranger(*client);
    }
    CompleteLogin(index);
}

void RefuseClient(ServerClient& client, UserEvent event, std::string_view text) {
    HostUserEvent(client.keyText, event);
    if (!text.empty()) SendToClient(client, to_client::SessionText{text});
    SendGoodbye(client.index, GoodbyeReason::kAccessDenied);
}

void AwaitHostAfterReboot() {
    std::vector<std::string_view> ckeys;
    ForEachClient([&](const ServerClient& client) {
        if (client.IsLoggedIn() && client.IsNative() && HoldsRightsOfKey(client)) {
            ckeys.push_back(StringText(client.Ckey()));
        }
    });
    if (state.hostCkey.empty() && !ckeys.empty()) state.hostCkey = ckeys.front();
    if (std::ranges::count(ckeys, state.hostCkey) == 0) state.hostCkey.clear();
    if (state.awaitedCkey.empty()) state.awaitedCkey = state.hostCkey;
}

void ResetAccessChecks() {
    state.loggedDenials.clear();
    state.hostCkey.clear();
    state.awaitedCkey.clear();
    state.hostWaitTimer.Abort();
    ResetHubLogins();
}

}  // namespace orvak::server
