/*
 * Builds key file blocks for the guest key and for local keys, and logs in by driving the
 * console's own prompts. Both login functions run a line that starts with "@", hand over the
 * password only once the console stands at kPassword, and read the outcome from the prompt's state
 * or from EnterPassword. The password level is state shared through the client, so it is set
 * before the line runs and put back when the login function returns.
 */
#include "client/commands/key_logins.h"

#include <algorithm>

#include "client/front_end.h"
#include "client/zalk_client_core.h"
#include "net/keys/key_coding.h"
#include "net/keys/key_data.h"
#include "net/keys/key_file.h"
#include "utils/game_text/command_words.h"
#include "utils/settings/settings.h"
#include "utils/strings/format.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::client {
namespace {

constexpr std::string_view kGuestPasswordSetting = "guest-password";
constexpr std::string_view kDefaultGuestPassword = "Guest";
constexpr uint32_t kMostDuplicates = 65534;

/// The console's and the key list's level of the passwords that a script passes, for the length of a login.
class ScriptedLevel {
public:
    // The old levels are read in the initializer list, before the body overwrites them, so that
    // nested uses unwind to the level of the outer one.
    ScriptedLevel(ZalkClientCore& client, PwordCryptLevel level)
        : client(client), consoleBefore(client.console.scriptedLevel), keysBefore(client.keys.heldLevel) {
        client.console.scriptedLevel = level;
        client.keys.heldLevel = level;
    }
    ~ScriptedLevel() {
        client.console.scriptedLevel = consoleBefore;
        client.keys.heldLevel = keysBefore;
    }
    // A copy would restore the levels a second time, at the end of its own life.
    ScriptedLevel(const ScriptedLevel&) = delete;
    ScriptedLevel& operator=(const ScriptedLevel&) = delete;

private:
    ZalkClientCore& client;
    PwordCryptLevel consoleBefore;
    PwordCryptLevel keysBefore;
};

}  // namespace

std::string GuestPassword() {
    return GetConfig(kGuestPasswordSetting, kDefaultGuestPassword, ConfigSetEnum::kPravik);
}

namespace {

std::string GuestKeyBody() {
    KeyData key = KeyData::Guest();
    key.SetPassword(GuestPassword(), PwordCryptLevel::kPlain);
    std::string body = key.Encode();
    // The block's "END KEY" has to start on a line of its own, whether or not the encoded key ends
    // with a line break.
    if (!body.ends_with('\n')) body += '\n';
    return body;
}

}  // namespace

std::string GuestKeyBlock() {
    return StrCat("BEGIN KEY ", kGuestKeyName, "\n", GuestKeyBody(), "END KEY\n");
}

bool IsLocalKeyName(std::string_view name) {
    const auto isAllowed = [](char c) { return IsAsciiAlnum(c) || c == ' ' || c == '-' || c == '_'; };
    // The test for an empty name must stay ahead of front(), which is undefined on an empty view.
    // "bob-2" has an allowed form, while "-bob" fails on its first character.
    return name.size() <= kMaxKeyNameLength && !name.empty() && IsAsciiAlnum(name.front()) &&
           std::ranges::all_of(name, isAllowed) && !IsGuestKeyName(name);
}

std::string LocalKeyBlock(std::string_view name) {
    KeyData key;
    const auto today = static_cast<uint16_t>(CurrentDayNumber());
    key.SetBody(EncodeKeyMessage({.text = std::string(name), .issueStamp = today}, ""));
    std::string block = StrCat("BEGIN KEY ", name, "\n", key.Encode());
    if (!block.ends_with('\n')) block += '\n';
    return block + "END KEY\n";
}

void AddGuestKeyIfMissing(ZalkClientCore& client) {
    if (client.keys.FindKeyIndex(kGuestKeyName) != KeyList::kNoKey) return;
    std::optional<KeyFile> file = OpenKeyFile(KeyFileMode::kChange);
    if (!file) file = OpenKeyFile(KeyFileMode::kCreate);
    // A file that cannot be opened and a block that cannot be added both lead to the held key,
    // which gets the bare body because its name is passed separately.
    if (file && file->AddBlock(GuestKeyBlock())) return;
    client.keys.HoldKey(kGuestKeyName, GuestKeyBody());
    FrontEndPuts(
        "Keys and settings cannot be kept in your user folder; you play as a guest whose key lasts until the "
        "client closes.\n");
}

bool LoginWithKey(ZalkClientCore& client, std::string_view key, std::string_view password, PwordCryptLevel level) {
    KeyList& keys = client.keys;
    const uint16_t wanted = keys.FindKeyIndex(key);
    if (wanted == KeyList::kNoKey) return false;
    const std::string name = keys.GetKeyName(wanted);
    std::string line = StrCat("@", EscapeCommandWord(name));
    // Checks that the text to be typed leads back to the wanted key, since several keys may share
    // a name. If "Bob" finds another key's index, "Bob.1" is tried, then "Bob.2", until the index
    // agrees or the numbers run out.
    for (uint32_t duplicate = 1; keys.FindKeyIndex(line.substr(1)) != wanted && duplicate <= kMostDuplicates;
         ++duplicate) {
        line = StrFormat("@%s.%u", EscapeCommandWord(name).c_str(), duplicate);
    }
    const ScriptedLevel scripted(client, level);
    Console& console = client.console;
    if (!console.RunLine(line)) return false;
    // No password prompt after an accepted line means that there is nothing to unlock, and the
    // password goes unused.
    if (console.State() != PromptState::kPassword) return true;
    console.EnterPassword(password);
    if (console.State() != PromptState::kPassword) return true;
    // Still being at kPassword means the password was refused; without this step the console would
    // go on waiting for one after the login has failed.
    console.SetPromptState(PromptState::kKey);
    return false;
}

bool LoginWithRovingKey(ZalkClientCore& client, std::string_view key, std::string_view domain,
                        std::string_view password, bool download, PwordCryptLevel level) {
    const std::string line =
        StrCat(download ? "@download-key " : "@roving-key ", EscapeCommandWord(key), " ", EscapeCommandWord(domain));
    const ScriptedLevel scripted(client, level);
    Console& console = client.console;
    // The result is not needed here, because only a prompt that now asks for a password lets the
    // login go on.
    console.RunLine(line);
    if (console.State() != PromptState::kPassword) return false;
    // The key comes later, if the hub has it; the prompt moves on then.
    return console.EnterPassword(password);
}

}  // namespace orvak::client
