// A link to an IRC server: its lines as the console shows them, registration, channels and the answers to PING.

#include "client/connection/irc_client.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "api/zalk_client.h"
#include "client/connection/game_connection.h"
#include "client/front_end.h"
#include "client/zalk_client_core.h"
#include "net/protocol/message_type.h"
#include "utils/strings/encoders/string_editor.h"
#include "utils/strings/key_forms.h"
#include "utils/strings/text_functions.h"

namespace orvak::client {
namespace {

constexpr char kBoldCode = '\x02';
constexpr char kUnderlineCode = '\x1F';
/// The host-name field of the user line, which servers take from the connection instead.
constexpr std::string_view kUserHostField = " localhost ";
constexpr size_t kLongestPong = 50;

/// The replies whose numbers matter here.
enum IrcReply : int {
    kWelcome = 1,
    kYourHost = 2,
    kListStart = 321,
    kListEnd = 323,
    kMessageOfTheDay = 372,
    kMessageOfTheDayStart = 375,
    kMessageOfTheDayEnd = 376,
    kUnknownCommand = 421,
    kNicknameInUse = 433,
};

constexpr std::string_view kErrorLabel = "Error:";

struct Split {
    std::string_view word;
    std::string_view rest;  ///< Without the spaces after the word.
};

Split SplitWord(std::string_view text) {
    const size_t end = std::min(text.find(' '), text.size());
    std::string_view rest = text.substr(end);
    while (rest.starts_with(' ')) rest.remove_prefix(1);
    return {text.substr(0, end), rest};
}

std::string_view WithoutColon(std::string_view text) {
    if (text.starts_with(':')) text.remove_prefix(1);
    return text;
}

std::optional<int> ReplyNumber(std::string_view word) {
    int number = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), number);
    if (error != std::errc() || end != word.data() + word.size() || number == 0) return std::nullopt;
    return number;
}

std::string HtmlEncoded(std::string_view text) {
    return StringEditor().AddHtmlEncoded(text).DetachStr();
}

}  // namespace

IrcClient::IrcClient(GameConnection& connection, std::string_view serverName, std::string_view nickname)
    : TelnetClient(connection), serverName(serverName), nickname(nickname) {}

// Receiving.

void IrcClient::HandleMsg(NetMsg& message) {
    const RefPtr keepAlive(this);
    std::string text = std::exchange(partialLine, {}).append(AsText(message.Body()));
    std::string_view rest = text;
    for (size_t end = rest.find('\n'); end != std::string_view::npos; end = rest.find('\n')) {
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        GameConnection* connection = Connection();
        if (!connection) return;
        const std::optional<std::string> shown = HandleLine(line);
        if (!shown) continue;
        ZalkClient& owner = connection->Client().owner;
        owner.Output_CIO(*shown, {});
        if (std::exchange(endOfMessageOfTheDay, false)) owner.Output_CIO("\n", {});
    }
    partialLine = rest;
    if (partialLine.size() > kLongestLine) {
        NetMsg whole(MessageType::kTextLine, AsBytes(std::exchange(partialLine, {}).append("\n")));
        HandleMsg(whole);
    }
}

std::optional<std::string> IrcClient::HandleLine(std::string_view line) {
    if (!line.starts_with(':')) {
        if (line.starts_with("PING")) {
            AnswerPing(line);
            return std::nullopt;
        }
        return HtmlEncoded(line);
    }
    const auto [prefix, afterPrefix] = SplitWord(line.substr(1));
    std::string_view source = prefix.substr(0, prefix.find('!'));
    const auto [command, rest] = SplitWord(afterPrefix);
    std::string label;
    std::string text;
    std::string before;
    if (const std::optional<int> number = ReplyNumber(command)) {
        if (*number == kMessageOfTheDayStart) before = "\n";
        if (*number == kWelcome || *number == kYourHost) serverName = source;
        std::optional<std::string> shown = HandleNumericReply(*number, rest, label);
        if (!shown) return std::nullopt;
        text = std::move(*shown);
    } else {
        text = HandleNamedCommand(command, source, rest);
        if (command != "NOTICE" && command != "PRIVMSG") label = command;
    }
    if (source == serverName) source = {};
    const std::string_view gap = !source.empty() && !label.empty() ? " " : "";
    return StrCat(before, "<SPAN CLASS='system irc'>", HtmlEncoded(source), gap, HtmlEncoded(label), "</SPAN> ",
                  FormatText(HtmlEncoded(text)));
}

std::optional<std::string> IrcClient::HandleNumericReply(int number, std::string_view rest, std::string& label) {
    const auto [target, afterTarget] = SplitWord(rest);
    if (nickname.empty() || number == kWelcome) nickname = target;
    switch (number) {
        case kWelcome:
        case kYourHost:
            registered = true;
            if (!std::exchange(userSent, true)) ClientLinesChanged();
            break;
        case kMessageOfTheDayEnd: endOfMessageOfTheDay = true; break;
        case kUnknownCommand: label = kErrorLabel; break;
        case kNicknameInUse:
            label = kErrorLabel;
            if (!registered) {
                nickSent = false;
                userSent = false;
                ClientLinesChanged();
            }
            break;
        default:
            const bool unlabelled = (number >= kListStart && number <= kListEnd) || number == kMessageOfTheDay;
            if (!unlabelled) label = std::to_string(number);
            break;
    }
    return std::string(WithoutColon(afterTarget));
}

std::string IrcClient::HandleNamedCommand(std::string_view command, std::string_view source, std::string_view rest) {
    if (command == "NOTICE" || command == "PRIVMSG") return std::string(WithoutColon(SplitWord(rest).rest));
    if (command == "NICK" && IsMe(source)) nickname = WithoutColon(rest);
    if (command == "JOIN" && IsMe(source)) AddChannel(WithoutColon(rest));
    if (command == "PART" && IsMe(source)) RemoveChannel(SplitWord(rest).word);
    return std::string(rest);
}

bool IrcClient::IsMe(std::string_view nick) const {
    return !nickname.empty() && ToCkey(nick) == ToCkey(nickname);
}

void IrcClient::AnswerPing(std::string_view line) {
    const std::string_view argument = SplitWord(line).rest;
    std::string_view payload = argument.starts_with(':') ? argument.substr(1) : std::string_view(nickname);
    payload = payload.substr(0, std::min({payload.find('\n'), payload.size(), kLongestPong}));
    WriteRaw(StrCat(payload.empty() ? "PONG" : StrCat("PONG ", payload), "\r\n"));
}

std::string IrcClient::FormatText(std::string_view text) {
    GameConnection* connection = Connection();
    if (!connection) return std::string(text);
    TerminalStyles& styles = connection->terminal.styles;
    std::string out;
    for (const char c : text) {
        if (c == kBoldCode) {
            styles.Toggle(TerminalStyles::Style::kBold, out);
        } else if (c == kUnderlineCode) {
            styles.Toggle(TerminalStyles::Style::kUnderline, out);
        } else {
            out += c;
        }
    }
    styles.CloseAll(out);
    return out;
}

// Channels.

void IrcClient::AddChannel(std::string_view name) {
    channels.emplace_back(name);
    ChannelsChanged();
}

void IrcClient::RemoveChannel(std::string_view name) {
    if (const auto found = std::ranges::find(channels, name); found != channels.end()) channels.erase(found);
    ChannelsChanged();
}

void IrcClient::ChannelsChanged() {
    inChannel = !channels.empty();
    if (inChannel && !std::exchange(chatModeSet, true)) {
        if (GameConnection* connection = Connection()) connection->Client().owner.SetChatMode(true);
        ClientLinesChanged();
    }
    messagePrefix.reset();
    if (!inChannel) return;
    std::string prefix = "PRIVMSG ";
    for (const std::string& channel : channels) {
        if (&channel != &channels.front()) prefix += ',';
        prefix += channel;
    }
    messagePrefix = prefix + " :";
}

void IrcClient::ClientLinesChanged() {
    if (GameConnection* connection = Connection()) connection->Client().console.RefreshPrompt(false);
}

// Sending.

std::string IrcClient::UserLine() const {
    const std::string key = Connection() ? Connection()->Client().keys.CurrentName() : std::string();
    return StrCat("USER ", key, kUserHostField, serverName, " :", key);
}

bool IrcClient::SendMsg(const NetMsg& message) {
    if (message.type != MessageType::kTextLine) return TelnetClient::SendMsg(message);
    std::string line(AsText(message.Body()));
    std::string_view typed = line;
    while (typed.ends_with('\n') || typed.ends_with('\r')) typed.remove_suffix(1);
    if (line.starts_with("MSG ")) {
        if (!messagePrefix) {
            FrontEndPuts("You must join a channel first!\n");
            return true;
        }
        line = StrCat(*messagePrefix, std::string_view(line).substr(4));
    } else if (!nickSent) {
        if (line.starts_with("NICK ")) {
            nickSent = true;
            if (!registered) nickname = SplitWord(SplitWord(typed).rest).word;
            if (!userSent) {
                line += StrCat(UserLine(), "\r\n");
                userSent = true;
                FrontEndPuts("Waiting for response from host...\n");
            }
        }
    } else if (!userSent && line.starts_with("USER ")) {
        userSent = true;
        FrontEndPuts("Waiting for response from host...\n");
    }
    return WriteRaw(line);
}

std::optional<std::string> IrcClient::DefaultPromptText(bool chatting) const {
    if (!nickSent) return StrCat("NICK ", nickname);
    if (!userSent) return UserLine();
    if (!inChannel) return std::string("JOIN ");
    if (chatting) return std::string("MSG ");
    return std::nullopt;
}

}  // namespace orvak::client
