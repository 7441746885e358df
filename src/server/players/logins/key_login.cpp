// Who a new connection says it is.

#include <algorithm>
#include <charconv>

#include "net/keys/key_coding.h"
#include "net/keys/key_data.h"
#include "net/protocol/handshake.h"
#include "server/model/host_calls.h"
#include "server/model/hosting/run_requests.h"
#include "server/model/values/strings.h"
#include "server/players/clients/client_table.h"
#include "server/players/clients/steam_login_checks.h"
#include "server/players/commands/topics.h"
#include "server/players/logins/access_check.h"
#include "server/players/logins/hub_login.h"
#include "server/players/logins/login.h"
#include "server/players/output/client_sending.h"
#include "utils/bytes/byte_reader.h"
#include "utils/bytes/checksums.h"
#include "utils/strings/format.h"
#include "utils/strings/key_forms.h"
#include "utils/strings/number_text.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::server {
namespace {

constexpr size_t kLongestKey = 30;
constexpr char kGenderSeparator = '|';
constexpr std::string_view kLocalHostKey = "Host";
constexpr char kSteamIdEnd = '@';
constexpr std::string_view kSteamKeyEnd = "steam";
/// What a login's questions to the host pass for the host's own use.
constexpr int32_t kLoginPreferenceFlag = 1;

/// Stands for a run of digits, perhaps empty, in `kWorldMadeKeyForms`.
constexpr char kDigitRun = '#';
/// The canonical forms of the keys that the world makes: a terminal's from its address, a guest's from its machine, a
/// browser guest's from its address, the guest of a request that names no key, and a Steam login's from its id.
constexpr std::string_view kWorldMadeKeyForms[] = {"telnet#@#", "guest#", "guestw#", "#@steam"};

Gender ParseGender(std::string_view text) {
    for (const Gender gender : {Gender::kMale, Gender::kFemale, Gender::kPlural}) {
        if (text == StringText(FixedName::kNeuter + ToUnderlying(gender))) return gender;
    }
    return Gender::kNeuter;
}

/// Gives the client if it is still there afterwards.
ServerClient* AnnounceAndCheckAccess(ServerClient& client) {
    const ClientTicket ticket(client);
    HostUserEvent(client.keyText, UserEvent::kLoggingIn);
    CheckClientAccess(client.index);
    if (const ServerClient* remaining = ticket.Find()) HostUserEvent(remaining->keyText, UserEvent::kLoggedIn);
    return ticket.Find();
}

/// Whether the host has switched on one of the preferences that a login asks about, which are off unless it says.
bool IsLoginPreferenceOn(std::string_view name) {
    return EqualsNoCase(HostServerPrefs(name, "off", StringText(world.settings.hub), kLoginPreferenceFlag), "on");
}

/// Who the key says the player is; a Steam login also names its Steam id.
struct Identity {
    KeyMessage key;
    std::optional<uint64_t> steamId;
};

/// Whether the host lets players in by their Steam ids, which needs the Steam library running here.
bool TakesSteamLogins() {
    return IsSteamRunning() && IsLoginPreferenceOn("SteamLogins");
}

/// "76561197960287930@steam" gives its digits' number; no digits at all give 0. Nothing for any other text, and for a
/// number that no Steam id could be.
std::optional<uint64_t> ParseSteamKey(std::string_view text) {
    const size_t end = text.find(kSteamIdEnd);
    if (end == std::string_view::npos || text.substr(end + 1) != kSteamKeyEnd) return std::nullopt;
    const std::string_view digits = text.substr(0, end);
    if (!std::ranges::all_of(digits, IsAsciiDigit)) return std::nullopt;
    uint64_t steamId = 0;
    const std::from_chars_result parsed = std::from_chars(digits.data(), digits.data() + digits.size(), steamId);
    if (!digits.empty() && parsed.ec != std::errc()) return std::nullopt;
    return steamId;
}

/// What follows the form byte of a guest or Steam login: a Steam key where the host takes them, else nothing that
/// counts.
std::optional<Identity> ReadSteamOrGuest(ByteView rest) {
    if (!TakesSteamLogins()) return Identity{KeyMessage{"Guest"}};
    ByteReader reader(rest);
    const std::string_view text = reader.ReadCString();
    const std::optional<uint64_t> steamId = reader.Ok() ? ParseSteamKey(text) : std::nullopt;
    if (!steamId || !CanCheckSteamTickets()) return std::nullopt;
    return Identity{KeyMessage{std::string(text)}, steamId};
}

std::optional<Identity> ReadIdentity(ByteView identity) {
    if (identity.front() == ToUnderlying(KeyForm::kGuest)) return ReadSteamOrGuest(identity.subspan(1));
    std::optional<KeyMessage> key = DecodeKeyMessage(identity, StringText(world.settings.key));
    return key ? std::optional(Identity{std::move(*key)}) : std::nullopt;
}

void StoreLoginDetails(ServerClient& client, const KeyLogin& login) {
    const std::string_view topic = WithoutTopicMark(login.topic);
    client.connectTopic = topic.empty() ? OwnedValue() : OwnedValue(InternStringValue(topic));
    client.certNumber = login.certNumber;
    client.effects = login.effects;
    if (!login.computerId) return;
    client.computerIdText = ComputerIdText(*login.computerId);
    client.computerId = Crc32Update(kCrc32Start, client.computerIdText);
}

bool IsHostsOwnConnection(const ServerClient& client) {
    return client.link->IsLoopback() && IsLoginPreferenceOn("IsServer");
}

/// "10.0.0.1" becomes "010.000.000.001", so that no two addresses have the same canonical form.
std::string PaddedAddress(std::string_view address) {
    std::string padded;
    for (const std::string_view number : SplitText(address, '.')) {
        padded += StrFormat(padded.empty() ? "%03d" : ".%03d", ParseInt32(number).value);
    }
    return padded;
}

bool IsKeyConnected(std::string_view key) {
    const StringId ckey = FindStringId(ToCkey(key));
    bool isConnected = false;
    if (ckey != kNoId) ForEachClient([&](const ServerClient& client) { isConnected |= client.Ckey() == ckey; });
    return isConnected;
}

bool FitsKeyForm(std::string_view ckey, std::string_view form) {
    for (const char mark : form) {
        if (mark == kDigitRun) {
            while (!ckey.empty() && IsAsciiDigit(ckey.front())) ckey.remove_prefix(1);
        } else if (!ConsumePrefix(ckey, std::string_view(&mark, 1))) {
            return false;
        }
    }
    return ckey.empty();
}

/// A program may not name a key that the world makes for its links, or it could take one from the link that it was
/// made for. While one plays under it the program hears that the key is taken, and else that it may not name it.
void RefuseWorldMadeKey(ClientId index, std::string_view key) {
    SendGoodbye(index, IsKeyConnected(key) ? GoodbyeReason::kDuplicateKey : GoodbyeReason::kCorruptKey);
}

std::string FreeTelnetKey(std::string_view address) {
    const std::string suffix = " @" + PaddedAddress(address);
    std::string key = "Telnet" + suffix;
    for (int attempt = 1; IsKeyConnected(key); ++attempt) key = StrCat("Telnet ", std::to_string(attempt), suffix);
    return key;
}

}  // namespace

bool IsBadKeyName(std::string_view name) {
    return name.size() > kLongestKey || name.find_first_of("<>\"\\\xFF") != std::string_view::npos ||
           std::ranges::none_of(name, IsAsciiAlnum);
}

bool IsWorldMadeKey(std::string_view name) {
    const std::string ckey = ToCkey(name);
    const auto fits = [&](std::string_view form) { return FitsKeyForm(ckey, form); };
    return std::ranges::any_of(kWorldMadeKeyForms, fits) ||
           (ckey == ToCkey(kLocalHostKey) && IsLoginPreferenceOn("IsServer"));
}

void NameClient(ServerClient& client, std::string_view key, Gender gender) {
    client.keyText = key;
    client.gender = gender;
    ForgetClientCkey(client);
    AssignStringId(client.key, InternStringFiltered(key));
    client.displayKey = StringText(client.key);
    client.ckey = OwnedValue(MakeStringValue(InternCkeyOf(client.key)));
    NoteClientCkey(client);
}

void HandleKeyMessage(ClientId index, ByteView body) {
    ServerClient* client = GetServerClient(index);
    if (!client) return;
    // A second key could overtake the checks of the first.
    if (client->key != kNoId) return DropServerClient(index);

    const std::optional<KeyLogin> login = DecodeKeyLogin(body);
    const std::optional<Identity> identity = login ? ReadIdentity(login->identity) : std::nullopt;
    if (!identity) return SendGoodbye(index, GoodbyeReason::kCorruptKey);
    const KeyMessage& key = identity->key;
    if (!IsKeyTimely(*client, key)) return SendGoodbye(index, GoodbyeReason::kExpiredKey);
    StoreLoginDetails(*client, *login);
    client->keyStamp = key.issueStamp;
    client->steamLogin = identity->steamId.has_value();
    client->steamId = identity->steamId.value_or(0);

    const size_t nameEnd = std::min(key.text.find(kGenderSeparator), key.text.size());
    std::string name = key.text.substr(0, nameEnd);
    Gender gender = ParseGender(std::string_view(key.text).substr(std::min(nameEnd + 1, key.text.size())));
    // The world names a guest after its machine, and checks a Steam login's id.
    const bool isNamedByWorld = IsGuestKeyName(name) || client->steamLogin;
    if (IsGuestKeyName(name)) {
        const bool isGenuine = login->computerId && login->guestCheck == GuestCheckValue(*login->computerId);
        name = isGenuine ? StrFormat("Guest-%u", *client->computerId) : "";
    }
    if (IsBadKeyName(name)) return SendGoodbye(index, GoodbyeReason::kCorruptKey);

    if (IsHostsOwnConnection(*client)) {
        name = kLocalHostKey;
        gender = Gender::kNeuter;
    } else if (!isNamedByWorld && IsWorldMadeKey(name)) {
        return RefuseWorldMadeKey(index, name);
    }
    NameClient(*client, name, gender);
    AnnounceAndCheckAccess(*client);
}

void NameTelnetClient(ClientId index) {
    ServerClient* client = GetServerClient(index);
    if (!client) return;
    client->kindBits.Set(ConnectionKind::kTelnet);
    NameClient(*client, FreeTelnetKey(client->address), Gender::kNeuter);
    // A terminal has no certificate to show, and so goes straight on once it is allowed in.
    client->loginState = LoginState::kCertified;
    AnnounceAndCheckAccess(*client);
}

void LoginCgiClient(ClientId index, std::string_view key, std::string_view gender) {
    ServerClient* client = GetServerClient(index);
    if (!client) return RequestWorldShutdown();
    client->kindBits.Set(ConnectionKind::kCgi);
    NameClient(*client, key.empty() ? "guest" : key, ParseGender(gender));
    // The web server in front of the request, or the hub through the certificate store, named the key.
    client->keyProven = !key.empty();
    client->loginState = LoginState::kCertified;
    AnnounceAndCheckAccess(*client);
}

}  // namespace orvak::server
