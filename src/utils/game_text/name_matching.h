#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

/// Matching what a player types against names. Letter case does not count. In a pattern "-" stands for a blank, a
/// backslash makes the next character literal, ".2" at the end picks among equals, and the last word may be cut short.
namespace orvak {

struct CommandWord {
    size_t length = 0;
    bool isClosed = false;  ///< White space or its closing quote ended it, not the end of the text.
};

/// The first word of a command, which may be quoted.
CommandWord SkipCommandWord(std::string_view text);

/// Where in the text the match ends, when the text begins with the pattern.
std::optional<size_t> MatchNamePrefix(std::string_view pattern, std::string_view text);

bool NameMatchesWhole(std::string_view pattern, std::string_view text);

struct NameSpan {
    size_t begin = 0;
    size_t end = 0;
};

/// The first match that begins with one of the text's words.
std::optional<NameSpan> FindNameMatch(std::string_view pattern, std::string_view text);

inline bool TextContainsName(std::string_view pattern, std::string_view text) {
    return FindNameMatch(pattern, text).has_value();
}

/// Whether the pattern matches from one of the text's words to its very end.
bool TextHasName(std::string_view pattern, std::string_view text);

/// Negative when `a` is the better match for the pattern, positive when `b` is.
int CompareNamedTexts(std::string_view pattern, std::string_view a, std::string_view b);

/// The 3 of "sword.3".
uint32_t ParseNameIndexSuffix(std::string_view word, uint32_t fallback = 0);

/// Whether the text spells this number, apart from white space around it and backslashes in it.
bool TextMatchesNumber(std::string_view text, std::string_view number);

}  // namespace orvak
