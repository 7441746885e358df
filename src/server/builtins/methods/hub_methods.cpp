// The world's scores and medals, which the hub keeps. A request that cannot be sent gives null at once; an answer of
// the hub resumes the proc with its text. Those of a key that a link plays without having proved it are not asked
// about or changed: its medals are none, as a guest's, and its scores null, as when the hub cannot be reached.

#include "server/builtins/methods/hub_methods.h"

#include <vector>

#include "net/keys/key_data.h"
#include "server/builtins/method_table.h"
#include "server/model/hosting/hub_calls.h"
#include "server/model/values/strings.h"
#include "server/model/world/world.h"
#include "server/players/clients/client_table.h"
#include "server/procs/reply_waits.h"
#include "utils/bytes/digests.h"
#include "utils/strings/encoders/string_editor.h"
#include "utils/strings/key_forms.h"
#include "utils/strings/unicode/ascii.h"
#include "world_format/records/hub_password.h"

namespace orvak::server {
namespace {

constexpr uint32_t kHubMethodsSince = 437;

// The number is what goes out in the request, and ExchangeScores also stores it as the data of the
// reply wait, so renumbering changes what the hub and the receiver of the answer see.
enum class ScoreMode : uint8_t { kRead = 0, kWrite = 1, kRanking = 2 };
enum class MedalAction : uint8_t { kQuery = 0, kAward = 1, kRemove = 2 };

constexpr char kEscape = '\\';
constexpr std::string_view kEntrySeparators = ";&";
constexpr char kMedalSeparator = ',';

/// The password that goes to the hub for a password argument.
std::string PasswordForm(std::string_view given) {
    // The world's own password is recognised by its md5 text, in either letter case, and then goes
    // out exactly as the settings hold it. That is also how CredentialsFrom sends it when no
    // password is given. An empty argument stays empty instead of being hashed, and other text is
    // hashed.
    const std::string_view own = StringText(world.settings.hubPassword);
    if (EqualsNoCase(given, md5(own))) return std::string(own);
    if (given.empty()) return "";
    return HashHubPassword(given);
}

/// The game and its password: the world's own, unless the arguments from `index` on name others.
struct HubCredentials {
    std::string hubPath;
    std::string password;
};

// An argument that is present replaces the world's value even when its text is empty, so an empty
// path given here makes the callers stop before sending. Naming another game without a password
// still sends the world's own password.
HubCredentials CredentialsFrom(const MethodCall& call, size_t index) {
    const size_t count = call.Arguments().size();
    HubCredentials credentials{std::string(StringText(world.settings.hub)),
                               std::string(StringText(world.settings.hubPassword))};
    if (count > index) credentials.hubPath = call.Text(index);
    if (count > index + 1) credentials.password = PasswordForm(call.Text(index + 1));
    return credentials;
}

// Both score methods end here. The usual arguments are key, fields, hub path and password. A
// ranking has a count in place of the key and perhaps a start after it, which moves the later
// arguments along by one.
OwnedValue ExchangeScores(MethodCall& call, ScoreMode mode) {
    size_t fieldsIndex = 1;
    std::string key(call.Text(0));
    if (call[0].IsNumber()) {
        // A number as the first argument overrides the mode of the caller, so SetScores with a
        // number asks for a ranking too.
        mode = ScoreMode::kRanking;
        const int32_t count = call.Int(0);
        if (count <= 0) return TextResult("");
        int32_t start = 0;
        if (call[1].IsNumber()) {
            start = std::max(0, call.Int(1));
            fieldsIndex = 2;
        }
        // The ranking range travels in the place of the key. Arguments 10, 5, "score" give the key
        // "10,5" with the fields at index 2 and the hub path at 3. Arguments 10, "score" give
        // "10", with the fields at 1 and the path at 2.
        key = std::to_string(count);
        if (start != 0) key += "," + std::to_string(start);
    }
    // The scores of a key that a stranger plays are not the stranger's to read or to have written.
    if (mode != ScoreMode::kRanking && !MayActForPlayer(call[0])) return {};
    const std::string fields(call.Text(fieldsIndex));
    const HubCredentials credentials = CredentialsFrom(call, fieldsIndex + 1);
    // Empty text tells the script that there was nothing to ask, while null stands for a request
    // without an answer. A read with an empty key still goes to the hub.
    if (credentials.hubPath.empty() || (mode == ScoreMode::kWrite && key.empty())) return TextResult("");

    // The same number goes into the request and into the key of the wait, which ties the answer to
    // this proc. The wait is set up after a successful send, since a request that never left would
    // bring no answer to end it.
    const uint32_t requestId = NextReplyWaitSlot();
    const HubExchange request{
        static_cast<int32_t>(requestId), credentials.hubPath, credentials.password, ToUnderlying(mode), key, fields};
    if (ServerHubInfoExchange(request)) {
        WaitForReply({.kind = WaitKind::kHubReply,
                      .key = requestId,
                      .data = MakeNumberValue(ToUnderlying(mode)),
                      .flags = call.Flags()});
    }
    return {};
}

OwnedValue GetScores(MethodCall& call) {
    return ExchangeScores(call, ScoreMode::kRead);
}

OwnedValue SetScores(MethodCall& call) {
    return ExchangeScores(call, ScoreMode::kWrite);
}

// Both sides are compared as ckeys, so the spelling of the given key does not matter. Clients that
// are closing are passed over, and the result is null when no other matches. The walk over the
// clients goes on after a match, so the test of `found` keeps the first one.
ServerClient* ConnectedPlayer(std::string_view key) {
    const std::string ckey = ToCkey(key);
    ServerClient* found = nullptr;
    ForEachClient([&](ServerClient& client) {
        if (!found && !client.closing && StringText(client.Ckey()) == ckey) found = &client;
    });
    return found;
}

/// What the player's own medals settle, when they settle it.
std::optional<OwnedValue> AnswerFromReportedMedals(MedalAction action, std::string_view hubPath, std::string_view medal,
                                                   std::string_view key) {
    // An empty optional means that the hub has to be asked. That is the case for a player who is
    // not connected and for one whose medals are unknown.
    const ServerClient* client = ConnectedPlayer(key);
    if (!client) return std::nullopt;
    std::string list;
    const bool wantsList = action == MedalAction::kQuery && medal.empty();
    const MedalState state = ClientMedalState(*client, hubPath, medal, wantsList ? &list : nullptr);
    if (state == MedalState::kUnknown) return std::nullopt;
    if (action == MedalAction::kQuery) {
        // When the player has no medals for the game, ClientMedalState leaves `list` untouched and
        // the answer is empty text.
        return wantsList ? TextResult(list) : NumberResult(state == MedalState::kHas ? 1 : 0);
    }
    // Awarding a medal already held or removing one that is lacking is answered with 0 at once.
    // The other two combinations are real changes and go on to the hub.
    const bool nothingToChange = (action == MedalAction::kAward && state == MedalState::kHas) ||
                                 (action == MedalAction::kRemove && state == MedalState::kLacks);
    return nothingToChange ? std::optional(NumberResult(0)) : std::nullopt;
}

// Queries, awards and removals share this path. The arguments are the medal, the player, then
// perhaps a hub path and password.
OwnedValue ChangeMedal(MethodCall& call, MedalAction action) {
    const std::string medal(call.Text(0));
    const std::string key(StringText(KeyIdOfValue(call[1])));
    const HubCredentials credentials = CredentialsFrom(call, 2);
    // A change needs both a player and a medal. A query may lack the medal, which then asks for
    // the whole list.
    if (credentials.hubPath.empty() || (action != MedalAction::kQuery && (key.empty() || medal.empty())) ||
        (!key.empty() && IsGuestKeyName(key)) || !MayActForPlayer(call[1])) {
        return NumberResult(0);
    }
    // This comes after the checks above, so that reported medals are not given out for a player
    // whom MayActForPlayer refuses.
    if (std::optional<OwnedValue> answer = AnswerFromReportedMedals(action, credentials.hubPath, medal, key)) {
        return std::move(*answer);
    }
    const uint32_t requestId = NextReplyWaitSlot();
    // The last two members are the medal and then the player's key, whereas ExchangeScores puts
    // the key first and the fields after it.
    const HubExchange request{
        static_cast<int32_t>(requestId), credentials.hubPath, credentials.password, ToUnderlying(action), medal, key};
    if (ServerMedalAction(request)) {
        WaitForReply({.kind = WaitKind::kHubData, .key = requestId, .flags = call.Flags()});
    }
    return {};
}

OwnedValue GetMedal(MethodCall& call) {
    return ChangeMedal(call, MedalAction::kQuery);
}

OwnedValue SetMedal(MethodCall& call) {
    return ChangeMedal(call, MedalAction::kAward);
}

OwnedValue ClearMedal(MethodCall& call) {
    return ChangeMedal(call, MedalAction::kRemove);
}

// The medal list: entries "game=medal,medal" separated by ";" or "&", where "\" makes the next character ordinary.

/// Splits at unescaped separators, keeping the escapes.
std::vector<std::string_view> SplitEscaped(std::string_view text, std::string_view separators) {
    // The parts are views into `text`, which has to outlive them. With the separators ";&", the
    // text "a\;b;c" gives "a\;b" and "c". An empty text gives one empty part.
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (size_t index = 0; index <= text.size(); ++index) {
        if (index < text.size() && text[index] == kEscape) {
            // Together with the loop's own step this passes over the escape and the character
            // after it, so an escaped separator is not tested.
            ++index;
            continue;
        }
        // The end of the text counts as a separator, which pushes the part after the last real
        // one.
        if (index == text.size() || separators.find(text[index]) != std::string_view::npos) {
            parts.push_back(text.substr(start, index - start));
            start = index + 1;
        }
    }
    return parts;
}

// Run this on parts that are already split, because "a\;b" becomes "a;b" and its separator could
// no longer be told from a real one. An escape at the very end has nothing to protect and stays as
// it is.
std::string Unescape(std::string_view text) {
    std::string plain;
    for (size_t index = 0; index < text.size(); ++index) {
        if (text[index] == kEscape && index + 1 < text.size()) ++index;
        plain += text[index];
    }
    return plain;
}

/// Hub paths compare without case and underscores, and with only their first dot.
std::string ComparableHubPath(std::string_view path) {
    std::string comparable;
    bool hadDot = false;
    for (const char c : path) {
        // The exchange runs just for dots and remembers that one was seen, so the first dot is
        // kept and later ones are dropped. "My_Name.Game.v2" becomes "myname.gamev2".
        if (c == '_' || (c == '.' && std::exchange(hadDot, true))) continue;
        comparable += static_cast<char>(AsciiToLower(c));
    }
    return comparable;
}

/// The medals of the game's entry, still escaped; nothing when the list has no entry for it.
std::optional<std::string_view> MedalsOfGame(std::string_view list, std::string_view hubPath) {
    const std::string wanted = ComparableHubPath(hubPath);
    for (const std::string_view entry : SplitEscaped(list, kEntrySeparators)) {
        const std::vector<std::string_view> sides = SplitEscaped(entry, "=");
        // An entry without "=" names no medals and is passed over.
        if (sides.size() < 2) continue;
        // The cut uses the length of the escaped game name, since `entry` is still escaped, plus
        // one for the "=". Cutting from the entry instead of taking the second side keeps further
        // "=" signs that stand in medal names. The first matching entry wins.
        if (ComparableHubPath(Unescape(sides.front())) == wanted) return entry.substr(sides.front().size() + 1);
    }
    return std::nullopt;
}

}  // namespace

MedalState ClientMedalState(const ServerClient& client, std::string_view hubPath, std::string_view medal,
                            std::string* list) {
    constexpr ConnectionKinds kNotPlayersPrograms{ConnectionKind::kCgi, ConnectionKind::kTelnet, ConnectionKind::kWeb,
                                                  ConnectionKind::kHttp};
    // These kinds of connection are settled as lacking before the reported text is looked at, so a
    // query about them is answered with 0 or empty text and does not reach the hub.
    if (hubPath.empty() || client.kindBits.Has(kNotPlayersPrograms)) return MedalState::kLacks;
    // An empty report says nothing about the medals, which differs from a report without this
    // game. Without a medal name or a list to fill there is no question to answer.
    if (client.medalsText.empty() || (!list && medal.empty())) return MedalState::kUnknown;

    const std::optional<std::string_view> medals = MedalsOfGame(client.medalsText, hubPath);
    // An entry such as "game=" has to stop here, because splitting its empty text would give one
    // empty name and end in kHas.
    if (!medals || medals->empty()) return MedalState::kLacks;
    const std::vector<std::string_view> names = SplitEscaped(*medals, std::string_view(&kMedalSeparator, 1));
    // A medal name takes precedence: `list` is then left alone even if one was passed.
    if (!medal.empty()) {
        const bool has =
            std::ranges::any_of(names, [&](std::string_view name) { return EqualsNoCase(Unescape(name), medal); });
        return has ? MedalState::kHas : MedalState::kLacks;
    }
    StringEditor text;
    for (const std::string_view name : names) {
        if (!text.IsEmpty()) text.Add(";");
        // The names are encoded one by one, so a ";" inside a name cannot be taken for the
        // separator between names.
        text.AddUrlEncoded(Unescape(name));
    }
    *list = text.DetachStr();
    return MedalState::kHas;
}

MethodRows HubMethods() {
    static constexpr BuiltinMethod kMethods[] = {
        {FixedName::kGetScores, Receiver::kWorld, GetScores, Takes::kPlainArguments, kHubMethodsSince},
        {FixedName::kSetScores, Receiver::kWorld, SetScores, Takes::kPlainArguments, kHubMethodsSince},
        {FixedName::kGetMedal, Receiver::kWorld, GetMedal, Takes::kPlainArguments, kHubMethodsSince},
        {FixedName::kSetMedal, Receiver::kWorld, SetMedal, Takes::kPlainArguments, kHubMethodsSince},
        {FixedName::kClearMedal, Receiver::kWorld, ClearMedal, Takes::kPlainArguments, kHubMethodsSince},
    };
    return kMethods;
}

}  // namespace orvak::server
