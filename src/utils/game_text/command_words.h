#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

/// The words of a player's command. A word is quoted, or runs to white space; a backslash makes the next character
/// literal. In a typed name "-" stands for a space, and a final ".2" picks among things of the same name.
namespace orvak {

struct CommandWord {
    std::string_view text;  ///< As written, with its quotes and escapes.
    bool isClosed = false;  ///< White space or its closing quote ended it, not the end of the command.
};

CommandWord FirstCommandWord(std::string_view command);
/// What follows the first word and the white space after it.
std::string_view SkipCommandWordAndSpace(std::string_view command);

/// A word that begins with no quote is returned as it is.
std::string UnquoteCommandWord(std::string_view word);

enum class WordForm : bool { kPlain, kAlreadyEscaped };

/// The text in a form that reads back as one word. One that is escaped already keeps its quotes and backslashes.
std::string EscapeCommandWord(std::string_view word, WordForm form = WordForm::kPlain);

/// Where in `text` a typed name stops matching its start, ignoring case. Only the name's last word may be cut short.
std::optional<size_t> MatchNamePrefix(std::string_view pattern, std::string_view text);
bool NameMatchesWhole(std::string_view pattern, std::string_view text);

struct NameMatchSpan {
    size_t start;
    size_t end;
};

/// The first word of `text` at which the name matches.
std::optional<NameMatchSpan> FindNameMatch(std::string_view pattern, std::string_view text);
inline bool TextContainsName(std::string_view pattern, std::string_view text) {
    return FindNameMatch(pattern, text).has_value();
}
/// Whether the name matches from some word to the very end.
bool TextHasName(std::string_view pattern, std::string_view text);

/// Whether a typed line names `name`: from one of the name's words on, the line spells the rest of it, and then ends or
/// goes on after white space. A "-" in the line stands for a space, a backslash escapes, and an index suffix ends the
/// line's part of the match. Letters compare without regard to case.
bool TextHasNameAt(std::string_view line, std::string_view name);

/// Whether a typed line names an object called `name`: the line spells the whole name as `TextHasNameAt` takes it, or
/// its first word names it as a typed name is taken, each of its words whole but the last, which may be cut short.
bool LineNamesObject(std::string_view line, std::string_view name);

/// A name as the player reads it, with its references such as "&amp;" decoded, when it holds any; a typed line that
/// spells it so names the object as well as one that spells the name as the world wrote it.
std::optional<std::string> NameAsRead(std::string_view name);

/// -1 when `a` is the better match for the name, 1 when `b` is, else 0.
int CompareNamedTexts(std::string_view pattern, std::string_view a, std::string_view b);

/// The N of "name.N". A dot that is followed by no such number gives 0.
uint32_t ParseNameIndexSuffix(std::string_view word, uint32_t fallback);
/// The N of "name.N", when the word ends in one; a dot that is followed by no such number, as in ".north" or
/// "mr.smith", is none. Tells `dotSeen` whether the word has such a dot.
std::optional<uint32_t> FindNameIndexSuffix(std::string_view word, bool* dotSeen = nullptr);
inline bool HasNameIndexSuffix(std::string_view word) {
    return FindNameIndexSuffix(word).has_value();
}

/// What all the names begin with, letter case ignored, in the case of the first. There must be at least one.
std::string CommonStartNoCase(std::span<const std::string> names);

/// Whether the typed text spells out this number and nothing more.
bool TextMatchesNumber(std::string_view text, std::string_view number);

}  // namespace orvak
