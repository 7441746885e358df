// The console's lines by prompt state, the prompt itself, the pending line and the history.

#include "client/console/console.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "api/zalk_client.h"
#include "client/commands/command_record.h"
#include "client/commands/command_tables.h"
#include "client/commands/key_logins.h"
#include "client/front_end.h"
#include "client/zalk_client_core.h"
#include "utils/addresses/url_parts.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/game_text/command_words.h"
#include "utils/strings/encoders/string_editor.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::client {
namespace {

constexpr std::string_view kIncorrectKeyPassword = "Incorrect password for key ";

// Both forms count as chat. SetChatMode puts in the quoted one, and leaves a plain one alone when
// it is already the prefix.
constexpr std::string_view kChatPrefix = "say ";
constexpr std::string_view kQuotedChatPrefix = "say \"";
constexpr std::chrono::seconds kDotsInterval{1};

bool StartsWithAny(std::string_view text, std::initializer_list<std::string_view> starts) {
    return std::ranges::any_of(starts, [&](std::string_view start) { return text.starts_with(start); });
}

}  // namespace

// The console keeps a reference to the client, and its timer runs on the client's timers, so the
// client must outlive it.
Console::Console(ZalkClientCore& client) : client(client), dotsTimer(client.timers) {}

// Lines.

bool Console::InterpretLine(std::string_view text, bool echo, bool promptOptional, bool skipBuiltins) {
    std::string line(text);
    // An empty line stands for the state's default. Where EmptyLineDefault gives none, the line
    // stays empty and the state decides what that means.
    if (line.empty()) {
        if (std::optional<std::string> fallback = EmptyLineDefault()) line = std::move(*fallback);
    }
    {
        // A default that a world chose is the world's word when it is taken for a command; as an answer it is judged
        // by the question that it answers.
        std::optional<WorldsWord> spoken;
        if (IsWorldsDefault(line)) spoken.emplace(client);
        if (RunConsoleCommand(line, echo, promptOptional)) return true;
    }
    // Reached when no console command took the line. The world's word that was set up for a
    // default has ended with the block above.
    return RunStateLine(line, echo, promptOptional, skipBuiltins);
}

bool Console::KeepsWorldsWord(std::string_view line) {
    if (worldsInputText && line.starts_with(*worldsInputText)) {
        // One line uses the text up. A later line that begins the same way is no longer the
        // world's on this ground, though the prefix test below may still hold.
        worldsInputText.reset();
        return true;
    }
    const bool prefixed = state == PromptState::kPlaying || state == PromptState::kTelnet;
    // DefaultPromptText offers commandPrefix ahead of defaultPrefix, so the world's prefix counts
    // here only while commandPrefix is empty. An empty defaultPrefix is ruled out because every
    // line starts with an empty text.
    return prefixed && worldsPrefixOffered && commandPrefix.empty() && !defaultPrefix.empty() &&
           line.starts_with(defaultPrefix);
}

void Console::PutInputLine(std::string_view text) {
    worldsInputText.reset();
    // An empty text is not kept: every line begins with it, so KeepsWorldsWord would take the next
    // line for the world's, whatever it said.
    if (client.worldsWord > 0 && !text.empty()) worldsInputText = std::string(text);
    client.owner.SetInputText_CIO(text);
}

std::optional<std::string> Console::EmptyLineDefault() {
    if (state == PromptState::kQuestion) {
        // A default that is already in the input line was the player's to erase, so an empty line
        // is then a real empty answer and gets no substitute.
        if (questionDefaultInLine || questions.empty()) return std::nullopt;
        return questions.front().fallback;
    }
    if (kPromptStates[static_cast<size_t>(state)].defaultInLine) return std::nullopt;
    if (state == PromptState::kKey) return client.keys.DefaultKeyName();
    if (state == PromptState::kAddress && !lastAddress.empty()) return lastAddress;
    return std::nullopt;
}

bool Console::RunStateLine(std::string_view text, bool echo, bool promptOptional, bool skipBuiltins) {
    switch (state) {
        case PromptState::kKey:
            // False means that a line which was not typed held just an address. That address is
            // now pending and the state is still kKey, so the prompt is shown, even if it was
            // hidden, to ask for a key.
            if (!RunKeyCommand(text)) {
                promptHidden = false;
                RefreshPrompt(false);
            }
            return true;
        case PromptState::kAddress: RunAddressLine(text); return true;
        case PromptState::kPassword:
        case PromptState::kOldPassword:
        case PromptState::kNewPassword:
            // A key's password is the player's to type.
            if (!WorldMay(client, PlayerPower::kPassword, kPromptStates[static_cast<size_t>(state)].title)) return true;
            if (state == PromptState::kPassword) {
                RunPasswordLine(text);
            } else if (state == PromptState::kOldPassword) {
                RunOldPasswordLine(text);
            } else {
                RunNewPasswordLine(text);
            }
            return true;
        case PromptState::kPlaying:
        case PromptState::kTelnet:
        case PromptState::kIrc: return RunConnectedLine(text, echo, promptOptional, skipBuiltins);
        case PromptState::kConnecting:
        case PromptState::kLoggingIn: RunConnectingLine(text); return true;
        case PromptState::kReserved: Resume(); return true;
        case PromptState::kHub: return RunHubCommand(text);
        case PromptState::kQuestion:
            if (!AnswerInputPrompt(text, promptOptional)) PrintQuestion();
            return true;
        case PromptState::kTelnetLogin:
            // One line ends the login state. It goes out as it stands, and the lines after it pass
            // through RunConnectedLine.
            SetPromptState(PromptState::kTelnet);
            client.connection.SendTextLine(text);
            return true;
        // Sent without the "!" recall and the link tests of RunConnectedLine. InterpretLine has
        // already tried the line as a console command; EnterPassword skips that step.
        case PromptState::kTelnetHidden: client.connection.SendTextLine(text); return true;
        case PromptState::kDebug: return RunDebugCommand(text);
    }
    return false;
}

void Console::RunPasswordLine(std::string_view text) {
    if (pendingKeyLogin) {
        // A key that is not stored here comes from the hub; the prompt waits for its answer, which moves it on.
        client.hub->LoginRovingKey(pendingKeyLogin->name, pendingKeyLogin->domain, text, client.keys.heldLevel);
        return;
    }
    // The guest key's password is no secret, so an empty line opens it rather than changing it.
    std::string guestPassword;
    if (text.empty() && client.keys.CurrentName() == kGuestKeyName) {
        // The string is declared outside this block because text becomes a view of it and is still
        // read by UnlockCurrent below.
        guestPassword = GuestPassword();
        text = guestPassword;
    }
    if (text.empty()) {
        FrontEndPuts("changing password\n");
        SetPromptState(PromptState::kOldPassword);
        return;
    }
    if (!client.keys.UnlockCurrent(text)) {
        // The local pager, which may have asked for the key, hears of the failure too.
        static_cast<void>(
            client.hub->PutsToPager(std::string(kIncorrectKeyPassword) + client.keys.CurrentName(), "", 0));
        // The state stays kPassword, so the next line is another try.
        return;
    }
    SetPromptState(PromptState::kAddress);
}

void Console::RunOldPasswordLine(std::string_view text) {
    // An empty line is tried as the old password before it is read as giving up, so a key with an
    // empty password can still be changed. A wrong password that is not empty leaves the state as
    // it is for another try.
    if (client.keys.UnlockCurrent(text)) return SetPromptState(PromptState::kNewPassword);
    if (!text.empty()) return;
    FrontEndPuts("aborting change\n");
    SetPromptState(PromptState::kPassword);
}

void Console::RunNewPasswordLine(std::string_view text) {
    const auto forgetFirst = [this] {
        // Releasing a string does not erase its characters, so they are overwritten first.
        if (newPasswordEntry) std::ranges::fill(*newPasswordEntry, '\0');
        newPasswordEntry.reset();
    };
    if (text.empty()) {
        forgetFirst();
        FrontEndPuts("aborting change\n");
        return SetPromptState(PromptState::kPassword);
    }
    // The first entry is stored and the state stays kNewPassword, so the next line comes back here
    // to be compared with it.
    if (!newPasswordEntry) {
        newPasswordEntry = std::string(text);
        FrontEndPuts("retype new password to verify\n");
        return;
    }
    // The comparison must come before forgetFirst, which wipes the stored entry. After "abc" and
    // then "abd" nothing is stored, so the next line is a first entry again and needs its own
    // repeat.
    const bool matches = *newPasswordEntry == text;
    forgetFirst();
    if (!matches) {
        FrontEndPuts("New passwords do not match; try again.\n");
        return;
    }
    client.keys.SetPassword(text, scriptedLevel);
    SetPromptState(PromptState::kAddress);
}

void Console::RunConnectingLine(std::string_view text) {
    if (!TextHasNameAt(text, "cancel")) return;
    if (GameLink* link = client.connection.Link()) link->CloseNow();
    client.hub->CancelHubInfoRequests();
    // The state is tested again because the calls above may already have moved it. Going to the
    // address state also runs a pending line, which is how SetPendingLine gets its line run by
    // sending "cancel".
    if (state == PromptState::kConnecting || state == PromptState::kLoggingIn) SetPromptState(PromptState::kAddress);
}

bool Console::RunConnectedLine(std::string_view text, bool echo, bool promptOptional, bool skipBuiltins) {
    std::string line(text);
    if (line.starts_with('!')) {
        std::optional<std::string> recalled = RecallHistory(line);
        if (!recalled) {
            FrontEndPuts("not in history\n");
            return true;
        }
        // The recalled line goes through the tests below like a typed one, so a link from the
        // history is followed again.
        line = std::move(*recalled);
    }
    // Links are picked out here so that they are not parsed as commands. The comparison is by
    // exact case.
    if (StartsWithAny(line, {"http:", "https:", "file:", "mailto:"})) {
        client.OpenClientUrl(line, false);
        return true;
    }
    if (StartsWithAny(line, {"orvak://", "telnet:", "irc:"})) {
        AuthorizeLink(line);
        return true;
    }
    return client.ParseTypedCommand(line, echo, promptOptional, skipBuiltins);
}

void Console::RunAddressLine(std::string_view text) {
    // Just the first entry of the table is matched, and such a line is dropped without connecting.
    // Reordering kAddressCommands would change which word that is.
    if (FindCommandInTable(text, std::span(kAddressCommands).first(1))) return;
    std::string address(text);
    if (address.empty()) {
        if (lastAddress.empty()) return;
        address = lastAddress;
    }
    // The number of dots chooses the entry of this key's recent addresses: "." asks for 0, ".."
    // for 1, "..." for 2. The address cannot be empty here, so the subtraction does not wrap. If
    // nothing is found the dots remain, and ConnectToAddress turns them down.
    if (std::ranges::all_of(address, [](char c) { return c == '.'; })) {
        const std::optional<std::string> recalled = client.recent.TakeForKey(client.keys.Current(), address.size() - 1);
        if (recalled) {
            address = *recalled;
        } else {
            ClientPrintf("No history for %s %s\n", client.keys.CurrentName().c_str(), address.c_str());
        }
    }
    UrlParts parts;
    // Judged after the recall, so that the question is about the address itself and not about
    // dots. Text that does not parse goes on to ConnectToAddress, which reports it.
    if (parts.Parse(address) && !WorldMay(client, AddressPower(parts), address)) return;
    ConnectToAddress(address);
}

void Console::ConnectToAddress(std::string_view text) {
    UrlParts address;
    // Dots alone name an entry of the history, never a machine.
    const auto dotsOnly = [](std::string_view host) {
        return std::ranges::all_of(host, [](char c) { return c == '.'; });
    };
    if (!address.Parse(text) || !address.host || dotsOnly(*address.host)) {
        FrontEndPuts("Invalid network address.\n");
        if (dotsTimer.IsRunning()) client.connection.EndConnectionWait(false);
        return;
    }
    client.ClearClientState();
    client.owner.ReconnectStarted_CIO();
    ClientStatusPrintf("Connecting to %s...", address.ToString().c_str());
    FrontEndControl("Connecting...");
    // The state changes before the chain starts, so whatever StartChain brings about finds
    // kConnecting, where "cancel" is understood.
    SetPromptState(PromptState::kConnecting);
    client.connection.StartConnectionWait();
    client.connection.StartChain(address);
}

// Prompt states.

void Console::SetPromptState(PromptState newState) {
    state = newState;
    // The login of a key from the hub lasts while its password is asked for, until the hub has answered it.
    if (state != PromptState::kPassword) pendingKeyLogin.reset();
    if (!promptHidden) RefreshPrompt(false);
    // The pending line may connect and so change the state again before this call returns. Callers
    // cannot count on the state still being newState afterwards.
    if (state == PromptState::kAddress) RunPendingLine();
}

void Console::Resume() {
    SetPromptState(resumeState);
}

void Console::UnhidePrompt() {
    promptHidden = false;
    RefreshPrompt(false);
}

bool Console::EchoOfState() const {
    if (state == PromptState::kQuestion) return questionEcho;
    return kPromptStates[static_cast<size_t>(state)].echo;
}

std::optional<std::string> Console::DefaultPromptText() {
    const bool inLine = state == PromptState::kQuestion ? questionDefaultInLine
                                                        : kPromptStates[static_cast<size_t>(state)].defaultInLine;
    if (!inLine) return std::nullopt;
    if (state == PromptState::kQuestion)
        return questions.empty() ? std::nullopt : std::optional(questions.front().fallback);
    if (state == PromptState::kPlaying || state == PromptState::kTelnet) {
        if (!commandPrefix.empty()) return commandPrefix;
        // What the world set for the line is the world's word until the player changes it.
        if (!defaultPrefix.empty()) worldsPrefixOffered = true;
        return defaultPrefix;
    }
    if (state == PromptState::kIrc) return client.connection.IrcDefaultPromptText();
    return std::nullopt;
}

void Console::RefreshPrompt(bool forced) {
    const PromptState shown = state;
    std::string title(kPromptStates[static_cast<size_t>(shown)].title);
    std::string second;
    if (shown == PromptState::kPlaying) {
        title = playingPromptText.empty() ? client.PlayerName() : playingPromptText;
        // There is nothing to show until the world has set a prompt or the player's name is known.
        if (title.empty()) return;
    } else if (shown == PromptState::kQuestion && !questions.empty()) {
        const InputPrompt& question = questions.front();
        // With a message, the message is the main text and the title goes second; without one, the
        // title stands alone.
        title = question.WorldText(question.message.empty() ? question.title : question.message);
        if (!question.message.empty()) second = question.WorldText(question.title);
        questionEcho = question.echo;
    }

    const bool inLine = shown == PromptState::kQuestion ? questionDefaultInLine
                                                        : kPromptStates[static_cast<size_t>(shown)].defaultInLine;
    std::string fallback;
    // A default is shown in brackets just when it is not offered in the input line, or it would
    // appear twice. A title "name" with the default "Bo" becomes "name [Bo]".
    if (!inLine) {
        if (shown == PromptState::kKey) fallback = client.keys.DefaultKeyName();
        if (shown == PromptState::kAddress) fallback = lastAddress;
        if (shown == PromptState::kQuestion && !questions.empty()) fallback = questions.front().fallback;
    }
    if ((shown == PromptState::kPlaying || shown == PromptState::kTelnet) && !inLine) {
        fallback = commandPrefix.empty() ? defaultPrefix : commandPrefix;
    }
    if (!fallback.empty()) title = StrCat(title, " [", fallback, "]");

    // While connected, an unchanged prompt is not sent again unless forced. The other states send
    // theirs each time, since each prompt there asks for something anew. The default is part of
    // the title by now, so a changed default counts as a change.
    if (!forced && IsConnectedState(shown) && lastPrompt == title) return;
    lastPrompt = title;
    client.owner.SetPrompt_CIO(title, second, EchoOfState());
}

void Console::SetPendingLine(std::optional<std::string_view> text, bool keepJoin) {
    if (!keepJoin && client.hub) client.hub->JoinKey(std::nullopt);
    if (text && !text->empty()) {
        pendingLine = std::string(*text);
    } else {
        pendingLine.reset();
    }
    // Noted now because the world's word may be over by the time the line runs; RunPendingLine
    // sets it up again.
    pendingIsWorlds = pendingLine && client.worldsWord > 0;
    // The line is stored before this because "cancel" can bring the address state, where
    // SetPromptState runs it at once. A call without text goes through both switches too, and so
    // ends a connection attempt or a game.
    switch (state) {
        case PromptState::kConnecting:
        case PromptState::kLoggingIn: RunLine("cancel"); break;
        case PromptState::kHub:
        case PromptState::kQuestion:
        case PromptState::kDebug: RunLine(".resume"); break;
        default: break;
    }
    // Read again, since the switch above may have changed the state. At the address the line runs
    // now, unless it already has; a connection is closed first; a key or password prompt leaves
    // the line waiting for the address state.
    switch (state) {
        case PromptState::kAddress: RunPendingLine(); break;
        case PromptState::kPlaying:
        case PromptState::kTelnet:
        case PromptState::kTelnetLogin:
        case PromptState::kTelnetHidden:
        case PromptState::kIrc:
            client.connection.closing = true;
            client.connection.CloseGameConnection();
            break;
        default: break;
    }
}

void Console::RunPendingLine() {
    if (state != PromptState::kAddress || !pendingLine) return;
    // The line is taken out before it runs. Running it can lead back to the address state, which
    // calls this method again and would otherwise repeat the line.
    const std::string line = std::move(*pendingLine);
    pendingLine.reset();
    std::optional<WorldsWord> spoken;
    if (std::exchange(pendingIsWorlds, false)) spoken.emplace(client);
    RunLine(line);
}

// The command prefix.

bool Console::ChatMode() const {
    return commandPrefix == kChatPrefix || commandPrefix == kQuotedChatPrefix;
}

void Console::SetChatMode(bool on) {
    // Case is ignored here, so a prefix "Say " is kept when chat is turned on and cleared when it
    // is turned off.
    const bool isChat = EqualsNoCase(commandPrefix, kChatPrefix) || EqualsNoCase(commandPrefix, kQuotedChatPrefix);
    if (on) {
        if (!isChat) commandPrefix = kQuotedChatPrefix;
    } else if (isChat) {
        commandPrefix.clear();
    }
}

void Console::SetMacroMode(bool on) {
    if (on) {
        commandPrefix = kMacroPrefix;
    } else if (commandPrefix == kMacroPrefix) {
        commandPrefix.clear();
    }
}

// History.

void Console::EchoCommandLine(std::string_view text) {
    // Recorded before the echo is decided, so the history fills even when nothing is echoed.
    RecordHistory(text);
    const bool echoes = echoCommands || state == PromptState::kIrc;
    // IRC lines are echoed whatever echoCommands says; telnet lines need both echoCommands and
    // telnetLocalEcho.
    if (!echoes || (state == PromptState::kTelnet && !telnetLocalEcho)) return;
    // Characters such as "<" are encoded so that they show as typed and are not read as markup.
    const std::string shown =
        StringEditor().AddHtmlEncoded(text, {HtmlOption::kEncodeQuotes, HtmlOption::kKeepAddresses}).DetachStr();
    client.owner.EchoCommand_CIO(StrCat(shown, "\n"));
}

void Console::RecordHistory(std::string_view text) {
    // Lines outside a connected state, passwords among them, stay out of the history. A "!" line
    // is left out because recalling it would yield another recall and not a command.
    if (!IsConnectedState(state) || text.empty() || text.starts_with('!')) return;
    // A line of a world's word is none of the player's to recall: "!" runs what the player typed.
    if (client.worldsWord > 0) return;
    // The slot moves on before it is written, so newestHistory points at the latest line. After
    // slot 19 comes slot 0, which overwrites the oldest.
    newestHistory = static_cast<uint8_t>((newestHistory + 1) % kHistorySize);
    history[newestHistory] = std::string(text);
    historyUsed[newestHistory] = true;
}

std::optional<std::string> Console::GetHistory(size_t back) const {
    if (back >= kHistorySize) return std::nullopt;
    // The size is added before the subtraction to keep the unsigned value from wrapping. With the
    // newest line in slot 2, three back is (2 + 20 - 3) % 20 = 19.
    const size_t slot = (newestHistory + kHistorySize - back) % kHistorySize;
    if (!historyUsed[slot]) return std::nullopt;
    return history[slot];
}

std::optional<std::string> Console::RecallHistory(std::string_view text) const {
    // The caller has checked that the text begins with "!"; an empty text must not come here.
    text.remove_prefix(1);
    size_t back = 0;
    // Each further "!" skips one of the newest lines, and the rest must begin the line sought. "!"
    // gives the newest, "!!" the one before it, and "!!get" the newest line beginning with "get"
    // from the second newest on.
    while (text.starts_with('!')) {
        ++back;
        text.remove_prefix(1);
    }
    for (; back < kHistorySize; ++back) {
        const std::optional<std::string> entry = GetHistory(back);
        if (entry && entry->starts_with(text)) return entry;
    }
    return std::nullopt;
}

void Console::PrintHistory() const {
    FrontEndPuts("history:\n");
    // Runs from 19 down to 0, oldest line first. The test comes before the decrement, so the body
    // does not see a wrapped index.
    for (size_t back = kHistorySize; back-- > 0;) {
        if (const std::optional<std::string> entry = GetHistory(back)) ClientPrintf("%s\n", entry->c_str());
    }
}

void Console::Clear() {
    // Goes first because ending a connection attempt refreshes the prompt, which sets lastPrompt
    // again; the lines below then forget that too.
    SetPendingLine(std::nullopt, false);
    history = {};
    historyUsed = {};
    newestHistory = 0;
    playingPromptText.clear();
    defaultPrefix.clear();
    lastAddress.clear();
    lastPrompt.reset();
    worldsInputText.reset();
    worldsPrefixOffered = false;
}

}  // namespace orvak::client
