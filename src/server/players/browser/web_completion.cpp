// The completion of the word that a browser's player is typing: the one name that it can be, or the choices.

#include <algorithm>

#include "net/links/net_msg.h"
#include "server/players/browser/web_command.h"
#include "server/players/browser/web_commands.h"
#include "server/players/output/client_sending.h"
#include "utils/game_text/command_words.h"
#include "utils/game_text/text_codes.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::server {
namespace {

// The values go to the browser as the first byte of the reply.
enum class CompletionReply : uint8_t { kUnique = 0, kChoices = 2 };

// Compared as whole sets: an argument that takes text or a number equals none of these, so no
// quote is opened for it.
constexpr InputTypes kClosedByQuote[] = {
    {InputType::kText}, {InputType::kMessage}, {InputType::kPassword}, {InputType::kColor}};

void SendCompletionReply(WebCommand& command, CompletionReply kind, std::string_view line,
                         const std::vector<std::string>& choices) {
    ServerClient* client = command.ticket.Find();
    if (!client) return;
    NetMsg reply(MessageType::kWebCompletion);
    reply.PutByte(static_cast<uint8_t>(kind));
    // The tag is taken out of the record, so the first reply carries it and a later one for the
    // same record carries an empty tag.
    reply.PutLongString(std::exchange(command.tag, std::nullopt).value_or(""));
    reply.PutLongString(line);
    reply.PutShort(static_cast<uint16_t>(choices.size()));
    // Each choice is copied because StripTextCodes changes it in place.
    for (std::string choice : choices) {
        StripTextCodes(choice);
        reply.PutLongString(choice);
    }
    SendToClient(*client, reply.View());
}

/// The word as one of the names completes it; several send the browser the choices, and give what they share.
std::optional<std::string> CompleteWordFromNames(WebCommand& command, std::string_view word,
                                                 std::vector<std::string> names) {
    std::erase_if(names, [&](const std::string& name) { return name.empty() || !TextContainsName(word, name); });
    std::vector<std::string> distinct;
    for (std::string& name : names) {
        if (std::ranges::find(distinct, name) == distinct.end()) distinct.push_back(std::move(name));
    }
    if (distinct.empty()) return std::nullopt;
    // A name typed in full wins over longer ones, whatever its case: "say" completes to "say "
    // even when "say_to" matches as well.
    const auto whole =
        std::ranges::find_if(distinct, [&](const std::string& name) { return EqualsNoCase(name, word); });
    if (whole != distinct.end() || distinct.size() == 1) {
        const std::string& name = whole != distinct.end() ? *whole : distinct.front();
        const bool isQuoted = name.starts_with('"') || name.starts_with('\'');
        std::string completed = isQuoted ? name : EscapeCommandWord(name);
        // A lone quote offered for an untyped word gets no space, as the text is to follow it
        // directly.
        if (!(word.empty() && (name == "\"" || name == "'"))) completed += ' ';
        return completed;
    }
    // With "s" typed and the names "say" and "save", both go out as choices and "sa" is returned.
    // It has no space after it, so the word stays open.
    SendCompletionReply(command, CompletionReply::kChoices, std::string_view(command.text).substr(0, command.cursor),
                        distinct);
    return CommonStartNoCase(distinct);
}

// The first argument with no list of names to choose from decides at once, giving back the word as
// typed and dropping names gathered so far. Lists not yet read are passed over, and the other
// kinds supply names.
std::optional<std::string> GetWebCompletionText(WebCommand& command, std::string_view word) {
    std::vector<std::string> names;
    for (const WebArg& arg : command.args) {
        switch (arg.kind) {
            case ArgKind::kQuoted:
            case ArgKind::kInteger:
            case ArgKind::kFreeWord: return word.empty() ? std::nullopt : std::optional(std::string(word) + ' ');
            case ArgKind::kRestOfLine: return std::string(word) + ' ';
            case ArgKind::kWorldList:
            case ArgKind::kProcList: continue;
            default: names.push_back(WebArgText(arg));
        }
    }
    return CompleteWordFromNames(command, word, std::move(names));
}

/// Where the last word begins that no space or closing quote has ended; the end for a line that ends in a space.
size_t LastWordStart(std::string_view line) {
    // "say hel" gives 4, where the open word begins; "say " also gives 4, which is the end of the
    // line.
    size_t start = 0;
    while (start < line.size()) {
        const std::string_view rest = line.substr(start);
        if (!FirstCommandWord(rest).isClosed) return start;
        start = line.size() - SkipCommandWordAndSpace(rest).size();
    }
    return start;
}

}  // namespace

bool SendWebCompletion(WebCommand& command) {
    const std::string word(FirstCommandWord(command.Rest()).text);
    std::optional<std::string> completion = GetWebCompletionText(command, word);
    // A trailing space means that the word is finished, so the next argument can be looked at and
    // its quote opened: "sa" may become "say \"" in one go.
    if (completion && completion->ends_with(' ')) {
        const InputTypes report = WebArgumentReport(command).types;
        if (std::ranges::count(kClosedByQuote, report) > 0) *completion += '"';
    }
    const std::string_view before = std::string_view(command.text).substr(0, command.cursor);
    // A closing quote at the very end of the line ended the last word without a space, so the
    // space is the completion.
    if (!completion && !before.empty() && before.back() != ' ' && command.Rest().empty()) completion = " ";
    if (!completion) return true;
    if (*completion != "'") {
        // Joined into a new string before text is replaced below, since `before` is a view into
        // that text.
        const std::string line = StrCat(before, *completion);
        SendCompletionReply(command, CompletionReply::kUnique, line, {});
        if (command.rerunsWhenUnique) command.text = line;
        return true;
    }
    // A file name is to follow: the line runs on, and its one verb asks for the file.
    if (command.candidates.size() != 1) return true;
    ServerClient* client = command.ticket.Find();
    if (!client) return true;
    // Begins afresh on the same text and is not a completion, so it can reach ResolveWebCommand.
    // It is chained above `command`, which stays alive until it returns.
    WebCommand again(*client, command.text);
    again.resolvesAfterWord = true;
    RunWebCommand(again);
    return true;
}

void CompleteWebCommandText(ServerClient& client, std::string_view text, std::string_view tag) {
    text = text.substr(0, text.find('\0'));
    std::string_view line;
    // Passes over empty lines to the first that has text and ignores what follows it. If there is
    // none, an empty line is completed, its last word starting at 0.
    while (!text.empty() && line.empty()) {
        const size_t end = std::min(text.find_first_of("\r\n"), text.size());
        line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    WebCommand command(client, line);
    // These fields must be set before RunWebCommand, because StartWebCommand reads them to choose
    // between partial and whole matching.
    command.isCompletion = true;
    command.rerunsWhenUnique = true;
    command.tag = std::string(tag);
    command.lastWordStart = LastWordStart(line);
    RunWebCommand(command);
}

}  // namespace orvak::server
