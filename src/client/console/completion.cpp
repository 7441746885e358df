// Completing the input line: the console's commands, the keys, the options and the answers of a question, by the
// state that the line is for.

#include "client/console/completion.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "api/zalk_client.h"
#include "client/commands/cmd_parser.h"
#include "client/commands/command_tables.h"
#include "client/front_end.h"
#include "client/zalk_client_core.h"
#include "utils/game_text/command_words.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::client {
namespace {

struct Words {
    std::vector<std::string_view> words;
    bool trailingSpace = false;  ///< White space ends the text, which counts as one more word.
    bool lastClosed = false;     ///< The last word is complete: white space or its closing quote ended it.

    size_t Count() const { return words.size() + (trailingSpace ? 1 : 0); }
};

Words SplitWords(std::string_view text) {
    Words split;
    std::string_view rest = TrimLeadingSpace(text);
    while (!rest.empty()) {
        const CommandWord word = FirstCommandWord(rest);
        split.words.push_back(word.text);
        split.lastClosed = word.isClosed;
        rest = SkipCommandWordAndSpace(rest);
    }
    split.trailingSpace = !text.empty() && IsAsciiSpace(text.back());
    return split;
}

/// The names that begin like the word, case ignored, with "-" for a space.
std::vector<std::string> Matching(std::string_view word, const std::vector<std::string>& names) {
    std::vector<std::string> found;
    for (const std::string& name : names) {
        const std::string escaped = EscapeCommandWord(name);
        if (StartsWithNoCase(escaped, word)) found.push_back(escaped);
    }
    return found;
}

std::vector<std::string> NamesOf(std::span<const ConsoleCommand> table, bool withHidden, bool lineIsHidden) {
    std::vector<std::string> names;
    for (const ConsoleCommand& command : table) {
        if (command.name.starts_with('.') && !withHidden && !lineIsHidden) continue;
        names.emplace_back(command.name);
    }
    return names;
}

class Completer {
public:
    Completer(ZalkClientCore& client, bool withHidden) : client(client), withHidden(withHidden) {}

    /// The text with its last word completed, for the given state.
    std::string Complete(std::string_view text, PromptState state) {
        if (state != PromptState::kQuestion && text.starts_with('@')) {
            return StrCat("@", Complete(text.substr(1), PromptState::kKey));
        }
        if (state != PromptState::kQuestion && text.starts_with('$')) {
            return StrCat("$", Complete(text.substr(1), PromptState::kHub));
        }
        const Words split = SplitWords(text);
        if (IsPasswordState(state)) return Finished(text, split);
        if (split.Count() >= 2 && !split.words.empty()) {
            if (const std::optional<std::string> done = CompleteConsoleCommand(text, split)) return *done;
        }
        switch (state) {
            case PromptState::kKey: {
                if (split.Count() == 1) {
                    std::vector<std::string> names = NamesOf(kKeyCommands, withHidden, text.starts_with('.'));
                    for (const std::string& key : client.keys.Names()) names.push_back(key);
                    return CompleteLast(text, split, names);
                }
                return Finished(text, split);
            }
            case PromptState::kAddress: return OneWord(text, split, kAddressCommands);
            case PromptState::kConnecting:
            case PromptState::kLoggingIn: return OneWord(text, split, kConnectingCommands);
            case PromptState::kHub:
                if (NamesAFriend(split)) return CompleteLast(text, split, FriendNames());
                return OneWord(text, split, kHubCommands);
            case PromptState::kDebug: return OneWord(text, split, kDebugCommands);
            case PromptState::kQuestion: return CompleteAnswer(text, split);
            case PromptState::kPlaying:
            case PromptState::kTelnet:
            case PromptState::kIrc:
                if (split.words.size() == 1 && text.starts_with('!')) {
                    if (std::optional<std::string> recalled = client.console.RecallHistory(text)) return *recalled;
                    FrontEndPuts("not in history\n");
                    return std::string(text);
                }
                // The world's own commands are completed by the command parser, which hands its completion on.
                parserCompletes = true;
                return std::string(text);
            default: return std::string(text);
        }
    }

private:
    std::optional<std::string> CompleteConsoleCommand(std::string_view text, const Words& split) {
        const std::optional<size_t> found = FindCommandInTable(split.words.front(), kConsoleCommands, true);
        if (!found) return std::nullopt;
        const std::string first = StrCat(split.words.front(), " ");
        const std::string_view rest = CommandArgument(text);
        switch (static_cast<ConsoleCommandCode>(*found)) {
            case ConsoleCommandCode::kConfigure:
                if (split.Count() != 2) return std::nullopt;
                return CompleteLast(text, split, client.options.Names());
            case ConsoleCommandCode::kHub: return StrCat(first, Complete(rest, PromptState::kHub));
            case ConsoleCommandCode::kDebug: return StrCat(first, Complete(rest, PromptState::kDebug));
            case ConsoleCommandCode::kKey: return StrCat(first, Complete(rest, PromptState::kKey));
            case ConsoleCommandCode::kPrompt: return StrCat(first, Complete(rest, PromptState::kQuestion));
            default: return std::nullopt;
        }
    }

    std::string CompleteAnswer(std::string_view text, const Words& split) {
        const InputPrompt* question = client.console.HeadQuestion();
        if (question && question->replyAsCommand) {
            // The world's question is answered through the command parser, which completes the answer.
            promptCompletes = question->promptId;
            return std::string(text);
        }
        if (!question || question->choices.empty()) return StrCat(text, " ");
        return CompleteLast(text, split, question->WorldChoices());
    }

    /// The hub commands whose argument is a friend's key, each typed as two words or as one.
    static bool NamesAFriend(const Words& split) {
        const auto is = [&](size_t at, std::string_view word) { return EqualsNoCase(split.words[at], word); };
        const size_t n = split.words.size() - (split.trailingSpace ? 0 : 1);  // the words before the one completed
        if (n == 2) return (is(0, "add") || is(0, "remove")) && is(1, "friend");
        if (n == 1) return is(0, "write") || is(0, "add-friend") || is(0, "remove-friend");
        return false;
    }
    /// The friends that the pager reported, online or not.
    std::vector<std::string> FriendNames() const {
        std::vector<std::string> names;
        for (const auto& entry : client.hub->Lists().Friends().InSortedOrder()) names.emplace_back(entry.key);
        return names;
    }

    std::string OneWord(std::string_view text, const Words& split, std::span<const ConsoleCommand> table) {
        if (split.Count() != 1) return Finished(text, split);
        return CompleteLast(text, split, NamesOf(table, withHidden, text.starts_with('.')));
    }

    /// A word with an index suffix is left as it is; a list with no match gives the finished word its space.
    std::string CompleteLast(std::string_view text, const Words& split, const std::vector<std::string>& names) {
        if (split.words.empty() || split.trailingSpace) return Finished(text, split);
        const std::string_view last = split.words.back();
        if (HasNameIndexSuffix(last)) return std::string(text);
        std::vector<std::string> found = Matching(last, names);
        const std::string_view before = text.substr(0, text.size() - last.size());
        if (found.empty()) return Finished(text, split);
        const std::optional<std::string> done =
            CompleteName(last, std::move(found), 0, client.parsers.completionDepth > 0, WordForm::kAlreadyEscaped);
        return done ? StrCat(before, *done) : std::string(text);
    }

    /// A complete last word gets the space that starts the next one.
    static std::string Finished(std::string_view text, const Words& split) {
        if (split.words.empty() || split.trailingSpace || !split.lastClosed) return std::string(text);
        return StrCat(text, " ");
    }

public:
    /// Set when the line is a command for the world, which the command parser completes.
    bool parserCompletes = false;
    /// The world's question whose answer the command parser completes.
    std::optional<uint32_t> promptCompletes;

private:
    ZalkClientCore& client;
    bool withHidden;
};

}  // namespace

std::string ExpandCommand(ZalkClientCore& client, std::string_view text, bool withHidden, bool fullExpand,
                          bool skipBuiltins) {
    Completer completer(client, withHidden);
    std::string completed = completer.Complete(text, client.console.State());
    if (completer.parserCompletes) {
        client.parsers.Expand(text, fullExpand, skipBuiltins);
        return completed;
    }
    if (completer.promptCompletes) {
        // The answer is all that is completed; what stands before it stays as it was typed.
        std::string_view answer = text;
        if (ConsumePrefix(answer, ".prompt")) answer = TrimLeadingSpace(answer);
        client.parsers.ExpandPrompt(answer, *completer.promptCompletes);
        return completed;
    }
    client.owner.SetCompletion_CIO(0, completed);
    return completed;
}

}  // namespace orvak::client
