// The console's own commands: those of every state, of the key prompt, of the hub prompt and of the debug prompt.

#include <chrono>
#include <utility>

#include "api/zalk_client.h"
#include "client/commands/command_tables.h"
#include "client/commands/key_logins.h"
#include "client/console/console.h"
#include "client/front_end.h"
#include "client/zalk_client_core.h"
#include "net/keys/key_file.h"
#include "net/protocol/to_server.h"
#include "utils/addresses/url_parts.h"
#include "utils/diagnostics/crash_trace.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/files/locations.h"
#include "utils/game_text/command_words.h"
#include "utils/game_text/text_macros.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::client {
namespace {

// The domain given to a key that is not stored here when its line names none.
constexpr std::string_view kDefaultDomain = "wendax";
/// The page question answers with one line.
constexpr uint8_t kPageQuestionFlags = 1;

/// The hub commands that need an argument, and what they say without one.
constexpr std::pair<HubCommandCode, std::string_view> kNeedsArgument[] = {
    {HubCommandCode::kAddFriend, "You must specify a key to add.\n"},
    {HubCommandCode::kAddGame, "You must specify a game to add.\n"},
    {HubCommandCode::kRemoveFriend, "You must specify a key to remove.\n"},
    {HubCommandCode::kRemoveGame, "You must specify a game to remove.\n"},
};

std::string FirstWord(std::string_view text) {
    return UnquoteCommandWord(FirstCommandWord(text).text);
}

bool ParsesAsAddress(std::string_view text) {
    UrlParts address;
    // The host is optional in UrlParts, so a successful parse alone does not show that there is a
    // machine to go to.
    return address.Parse(text) && address.host && !address.host->empty();
}

/// After a key's name, a bare word is the domain of the key: only an address with a port, a scheme or a file is
/// taken for the world to go to.
bool ParsesAsWorldAddress(std::string_view text) {
    UrlParts address;
    return address.ParseStrict(text) && address.host && !address.host->empty();
}

/// The player's power that a console command uses. Those that reach further are judged again where they do: ".url"
/// by its address, ".prompt" by the question that it answers, ".debug" by its command.
PlayerPower ConsoleCommandPower(ConsoleCommandCode command, std::string_view argument) {
    switch (command) {
        case ConsoleCommandCode::kConfigure:
            // Listing the options and changing one are separate powers, so the argument decides
            // which is asked for.
            return argument.empty() ? PlayerPower::kListOptions : PlayerPower::kSetOption;
        case ConsoleCommandCode::kHub: return PlayerPower::kHub;
        case ConsoleCommandCode::kDebug: return PlayerPower::kDebug;
        case ConsoleCommandCode::kKey: return PlayerPower::kKey;
        case ConsoleCommandCode::kUrl: return PlayerPower::kAddress;
        case ConsoleCommandCode::kPing: return PlayerPower::kPing;
        case ConsoleCommandCode::kPrompt: return PlayerPower::kAnswerWorlds;
        case ConsoleCommandCode::kResume: return PlayerPower::kResume;
        case ConsoleCommandCode::kQuit: return PlayerPower::kQuit;
    }
    // Reached by a code that has no case above; it is judged like a change of an option.
    return PlayerPower::kSetOption;
}

}  // namespace

// Tries the line as a command of the console; false hands it on to the handler of the state. A
// command that is refused or cannot be carried out still counts as taken, so its text does not go
// on to the world.
bool Console::RunConsoleCommand(std::string_view text, bool echo, bool promptOptional) {
    // An answer to a question may itself begin with either sign, so in that state the line is left
    // for AnswerInputPrompt.
    if (state != PromptState::kQuestion && (text.starts_with('@') || text.starts_with('$'))) {
        if (echo) EchoCommandLine(text);
        const std::string_view rest = text.substr(1);
        if (rest.empty()) return true;
        if (text.front() == '@') {
            // The result is dropped here and for the hub command below: a line with either sign is
            // taken, whatever came of it.
            RunKeyCommand(rest);
        } else {
            RunHubCommand(rest);
        }
        return true;
    }
    const std::optional<size_t> found = FindCommandInTable(text, kConsoleCommands);
    if (!found) return false;
    // The position in the table is the command's code, so kConsoleCommands must keep the order of
    // ConsoleCommandCode. The key, hub and debug tables are read the same way and are bound to
    // their enumerations likewise.
    const auto command = static_cast<ConsoleCommandCode>(*found);
    const std::string_view argument = CommandArgument(text);
    // With neither a connected state nor a question, the line is passed on. The key, hub and debug
    // prompts have a resume of their own, which first checks that the player is in a world.
    if (command == ConsoleCommandCode::kResume && !IsConnectedState(state) && state != PromptState::kQuestion) {
        return false;
    }
    // A refusal comes before the echo, so a refused command is neither shown nor recorded here.
    if (!WorldMay(client, ConsoleCommandPower(command, argument), text)) return true;
    if (echo) EchoCommandLine(text);
    switch (command) {
        case ConsoleCommandCode::kConfigure: ConfigureCommand(argument); break;
        case ConsoleCommandCode::kHub:
            // The open key is tested first because its id can be read only when there is one. A
            // key without an id exists on this computer alone and is unknown to the hub.
            if (!client.keys.HasCurrent()) {
                FrontEndPuts("You must open a key first to access ORVAK hub.\n");
            } else if (client.keys.CurrentKey().keyId == KeyData::kNoKeyId) {
                FrontEndPuts("This key does not have access to ORVAK Hub.\n");
            } else if (!argument.empty()) {
                // With an argument one command runs from where the console is; without one the
                // console moves to the prompt for such commands. kDebug and kKey below make the
                // same choice.
                RunHubCommand(argument);
            } else {
                SetPromptState(PromptState::kHub);
            }
            break;
        case ConsoleCommandCode::kDebug:
            if (argument.empty()) {
                SetPromptState(PromptState::kDebug);
            } else {
                RunDebugCommand(argument);
            }
            break;
        case ConsoleCommandCode::kKey:
            if (argument.empty()) {
                SetPromptState(PromptState::kKey);
            } else {
                RunKeyCommand(argument);
            }
            break;
        case ConsoleCommandCode::kUrl: client.OpenClientUrl(argument, false); break;
        case ConsoleCommandCode::kPing:
            if (client.connection.IsConnected()) {
                // The ping carries its time of sending as two 32-bit numbers, seconds and then
                // microseconds.
                const TimeValue now = TimeLib::Now();
                NetMsg ping(MessageType::kPing);
                ping.PutLong(static_cast<uint32_t>(now.seconds));
                ping.PutLong(static_cast<uint32_t>(now.microseconds));
                client.connection.Send(ping);
            } else {
                FrontEndStatus("You are not connected to a world.\n");
            }
            break;
        case ConsoleCommandCode::kPrompt:
            // The answer goes to the open question whatever the state is, so the console need not
            // be at the question prompt. An answer that is not accepted brings the question up
            // again.
            if (questions.empty()) {
                InternalBugPrinter("Unexpected dialogue input\n");
            } else if (!AnswerInputPrompt(argument, promptOptional)) {
                PrintQuestion();
            }
            break;
        case ConsoleCommandCode::kResume:
            // The command works both ways. At a question it goes back to the resume state and
            // leaves the question open; in a connected state it brings the open question up again.
            if (state == PromptState::kQuestion) {
                Resume();
            } else {
                ShowInputPrompt();
            }
            break;
        case ConsoleCommandCode::kQuit: client.tick.StartShutdown(); break;
    }
    return true;
}

void Console::ConfigureCommand(std::string_view argument) {
    if (argument.empty()) return client.options.List();
    const size_t space = argument.find(' ');
    // A name without a value changes nothing.
    if (space == std::string_view::npos) return;
    const std::string_view name = argument.substr(0, space);
    // The value is the whole rest of the line and may hold spaces. "width  80" gives the name
    // "width" and the value "80"; a name followed by a lone space gives an empty value.
    client.options.UserDoConfig(name, TrimLeadingSpace(argument.substr(space)));
}

/// Without a hub, the key file has no other way to get a key that is not the guest's. Each step is answered, and the
/// new key goes on to the prompt for its password.
void Console::CreateLocalKey(std::string_view name) {
    if (name.empty()) return FrontEndPuts("Name the new key: create-key Mayor\n");
    // The name is checked before it is looked up or written, so LocalKeyBlock gets no name that
    // the rules forbid.
    if (!IsLocalKeyName(name)) {
        return FrontEndPuts(StrCat("A key's name is up to ", std::to_string(kMaxKeyNameLength),
                                   " letters, digits, spaces, '-' and '_', and is no guest's.\n"));
    }
    if (client.keys.FindKeyIndex(name) != KeyList::kNoKey) {
        return ClientPrintf("There is a key %s on this computer already.\n", std::string(name).c_str());
    }
    const std::optional<uint16_t> index = client.keys.AddKeyText(LocalKeyBlock(name));
    // The steps depend on each other and stop at the first failure: the entry must exist to be
    // opened and be open to be unlocked. A new key has no password yet, so the empty one unlocks
    // it.
    if (!index || !client.keys.OpenEntry(*index) || !client.keys.UnlockCurrent("")) {
        return FrontEndPuts("The key could not be stored in the key file.\n");
    }
    // A hub login left waiting would make RunPasswordLine send a later password to the hub instead
    // of trying it on this key.
    pendingKeyLogin.reset();
    client.keys.networkMode = false;
    client.owner.SetGuest(false);
    ClientPrintf("Key %s made on this computer. Choose its password; type it twice.\n", std::string(name).c_str());
    // The key is unlocked already, so the console skips the old password. RunNewPasswordLine takes
    // the two entries and then moves on to the address.
    SetPromptState(PromptState::kNewPassword);
}

// Opens a key by name, or runs one of the key prompt's own commands. A stored key is opened from
// the key file; any other is noted for a login through the hub once its password is typed. False
// is returned in one case, when the line was just an address, which is then kept as the pending
// line.
bool Console::RunKeyCommand(std::string_view text) {
    if (!WorldMay(client, PlayerPower::kKey, text)) return true;
    bool network = false;
    std::string_view line = text;
    if (const std::optional<size_t> found = FindCommandInTable(text, kKeyCommands)) {
        switch (static_cast<KeyCommandCode>(*found)) {
            case KeyCommandCode::kDownloadKey:
                // Both network commands skip the search of the key file, even for a name that is
                // stored there. They differ in the value of keep alone.
                client.keys.keep = true;
                network = true;
                line = CommandArgument(text);
                break;
            case KeyCommandCode::kRovingKey:
                client.keys.keep = false;
                network = true;
                line = CommandArgument(text);
                break;
            case KeyCommandCode::kResume:
                if (client.connection.IsConnected() && client.connection.playerMob) Resume();
                // Taken even when there is no world to go back to, so that the word is not looked
                // up as the name of a key.
                return true;
            case KeyCommandCode::kCreateKey: CreateLocalKey(TrimSpace(CommandArgument(text))); return true;
            case KeyCommandCode::kConfigure:
            // These words do nothing here, but they are taken so that they do not pass for key
            // names.
            case KeyCommandCode::kQuit: return true;
        }
    }

    const std::string name = FirstWord(line);
    const std::string_view rest = CommandArgument(line);
    if (!network) {
        const uint16_t index = client.keys.FindKeyIndex(name);
        if (index != KeyList::kNoKey) {
            pendingKeyLogin.reset();
            client.keys.networkMode = false;
            // When the entry does not open, the state stays as it was and the line still counts as
            // taken.
            if (!client.keys.OpenEntry(index)) return true;
            // Whoever opens the guest key logs in as a guest, typed or scripted.
            client.owner.SetGuest(client.keys.CurrentName() == kGuestKeyName);
            if (client.keys.NeedsPassword()) {
                SetPromptState(PromptState::kPassword);
            } else {
                // A key that needs no password is opened with an empty one, and the player is
                // asked to choose a password. If the empty one fails after all, the password is
                // asked for as usual.
                SetPromptState(client.keys.UnlockCurrent("") ? PromptState::kNewPassword : PromptState::kPassword);
            }
            // The rest of the line is the address. Set after the state, it simply waits: a
            // password prompt does not run it, and the address state does once the key is open.
            if (!rest.empty()) SetPendingLine(rest, false);
            return true;
        }
    }
    // A link or a script may give an address where a key is expected. It is kept until a key has
    // been opened, and false tells RunStateLine to show the key prompt. The same text typed by the
    // player is taken for the name of a key.
    if (rest.empty() && !typedByUser && ParsesAsAddress(name)) {
        SetPendingLine(name, false);
        return false;
    }
    PendingKeyLogin login{.name = name, .domain = std::string(kDefaultDomain)};
    std::string_view address;
    // In "Bo north mill" the rest is no strict address, so "north" becomes the domain and "mill"
    // the address. With "Bo" alone the default domain stays and there is no address.
    if (ParsesAsWorldAddress(rest)) {
        address = rest;
    } else {
        const std::string domain = FirstWord(rest);
        if (!domain.empty()) login.domain = domain;
        address = CommandArgument(rest);
    }
    // Must be set before the password is asked for: RunPasswordLine looks at it to choose between
    // the hub and the key file, and SetPromptState drops it in every state but kPassword.
    pendingKeyLogin = std::move(login);
    client.keys.networkMode = true;
    if (!address.empty()) SetPendingLine(address, false);
    SetPromptState(PromptState::kPassword);
    return true;
}

namespace {

/// What a hub command is given: the text after the whole of its name when it was typed with its spaces ("add friend
/// Bo"), else after its first word ("add-friend Bo", "friend Bo").
std::string_view HubCommandArgument(std::string_view text, std::string_view name) {
    std::string_view rest = text;
    // For the name "add friend", the text "add friend Bo" leaves " Bo", and the loop then strips
    // the space. The check for a space or the end keeps a longer word from matching.
    if (name.find(' ') != std::string_view::npos && ConsumePrefixNoCase(rest, name) &&
        (rest.empty() || rest.front() == ' ')) {
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        return rest;
    }
    // Starts again from text, because rest may have lost its beginning by now. "add friendly"
    // leaves "ly", which is no separate word, so the argument is what follows "add".
    return CommandArgument(text);
}

}  // namespace

bool Console::RunHubCommand(std::string_view text) {
    // An empty or refused line counts as taken, so no complaint about an unknown command follows.
    if (text.empty() || !WorldMay(client, PlayerPower::kHub, text)) return true;
    const std::optional<size_t> found = FindCommandInTable(text, kHubCommands);
    if (!found) {
        FrontEndPuts("unrecognized command\n");
        return false;
    }
    const auto command = static_cast<HubCommandCode>(*found);
    // The name from the table, not the typed word, shows whether the command has two words, which
    // decides where its argument begins.
    const std::string_view argument = HubCommandArgument(text, kHubCommands[*found].name);
    // Checked in one place before the switch, so the cases for these commands can rely on a name.
    // The write command is not in the list because PageKey can fall back on the last key paged.
    for (const auto& [needing, complaint] : kNeedsArgument) {
        if (needing == command && argument.empty()) {
            FrontEndPuts(complaint);
            return true;
        }
    }
    CWendaxClient& hub = *client.hub;
    const std::string name(argument);
    switch (command) {
        case HubCommandCode::kAddBan: hub.FriendListChange(name, FriendListOp::kAddFoe); break;
        case HubCommandCode::kAddFriend: hub.FriendListChange(name, FriendListOp::kAddFriend); break;
        case HubCommandCode::kAddGame: hub.GameListChange(name, ListOp::kAdd); break;
        case HubCommandCode::kListFriends: hub.ListOnlineFriends(); break;
        case HubCommandCode::kListGames: hub.ListLiveGames(); break;
        case HubCommandCode::kPing: hub.PingHub(); break;
        case HubCommandCode::kRemoveBan: hub.FriendListChange(name, FriendListOp::kRemoveFoe); break;
        case HubCommandCode::kRemoveFriend: hub.FriendListChange(name, FriendListOp::kRemoveFriend); break;
        case HubCommandCode::kRemoveGame: hub.GameListChange(name, ListOp::kRemove); break;
        case HubCommandCode::kResume:
            // Goes back only when the connection has a player in the world; otherwise the hub
            // prompt stays.
            if (client.connection.IsConnected() && client.connection.playerMob) Resume();
            break;
        case HubCommandCode::kWrite: PageKey(name); break;
        case HubCommandCode::kConfigure:
        case HubCommandCode::kKey:
        case HubCommandCode::kUrl:
        // Known to the table but without effect at this prompt; they still return true, unlike an
        // unknown word.
        case HubCommandCode::kQuit: break;
    }
    return true;
}

void Console::PageKey(std::string_view key) {
    if (!CWendaxClient::PagerOn()) return FrontEndPuts("You must turn your pager on first.\n");
    // The key is remembered before the message is asked for, so a later "write" without a name
    // pages the same key.
    if (!key.empty()) lastPagedKey = key;
    if (lastPagedKey.empty()) return FrontEndPuts("Please specify a key name to page.\n");
    AskPageText(lastPagedKey, "");
}

void Console::AskPageText(const std::string& key, std::string_view typed) {
    // The answer may come long after this call, so the callback holds its own copy of the key.
    // Another page begun meanwhile changes lastPagedKey but not the key of this one.
    AskUser("message", "Enter a short message.", {}, typed, kPageQuestionFlags, [this, key](std::string_view answer) {
        if (answer.empty() || key.empty()) return;
        const ParsedTextMacros parsed = ParseTextMacros(answer, EmbeddedExpressions::kNone);
        if (!parsed.error.empty()) {
            ClientPrintf("%s\n", parsed.error.c_str());
            // Asks again with the faulty text as the default, so the player can correct it and
            // need not type it anew. An empty answer ends the exchange.
            return AskPageText(key, answer);
        }
        // Without a text from the parser, the answer goes out as it was typed.
        client.hub->Page(key, parsed.text.value_or(std::string(answer)));
    });
}

bool Console::RunDebugCommand(std::string_view text) {
    if (text.empty()) return true;
    const std::optional<size_t> found = FindCommandInTable(text, kDebugCommands);
    // Unlike the hub prompt, an unknown word is dropped without a message.
    if (!found) return true;
    const auto command = static_cast<DebugCommandCode>(*found);
    // Tracing has a power of its own; the other debug commands share one.
    const PlayerPower power =
        command == DebugCommandCode::kTraceClient ? PlayerPower::kTraceClient : PlayerPower::kDebug;
    if (!WorldMay(client, power, text)) return true;
    switch (command) {
        case DebugCommandCode::kProfile: client.RunProfileCommand(CommandArgument(text)); break;
        case DebugCommandCode::kReboot: client.connection.Send(to_server::RebootRequest{}); break;
        case DebugCommandCode::kResume:
            if (client.connection.IsConnected() && client.connection.playerMob) Resume();
            break;
        case DebugCommandCode::kStatus: client.connection.Send(NetMsg(MessageType::kStatusRequest)); break;
        case DebugCommandCode::kTraceClient: {
            // Each use flips the flag. It is flipped before the message is built, so the message
            // tells the new setting.
            orvak_crash_trace = !orvak_crash_trace;
            ClientStatusPrintf("Turned Pravik tracing (%s) %s.\n", GetUserConfigFile("trace.txt").c_str(),
                               orvak_crash_trace ? "on" : "off");
            break;
        }
        case DebugCommandCode::kConfigure:
        // Taken without effect, as at the hub prompt.
        case DebugCommandCode::kQuit: break;
    }
    return true;
}

}  // namespace orvak::client
