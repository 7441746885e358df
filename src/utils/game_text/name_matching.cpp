/*
 * Matches a typed pattern against names. MatchNamePrefix walks pattern and text together, a word
 * and then a separator at a time, and gives the offset where the match ends. FindMatch tries it at
 * one word of the text after another until a test accepts the end, and the searching and ranking
 * functions build on that. SkipCommandWord splits typed commands and also steps FindMatch along,
 * so a change to it moves where matches may begin.
 */
#include "utils/game_text/name_matching.h"

#include <algorithm>
#include <string>

#include "utils/game_text/text_codes.h"
#include "utils/strings/ascii.h"
#include "utils/strings/number_text.h"
#include "utils/strings/text_functions.h"

namespace orvak {
namespace {

constexpr std::string_view kPatternWordEnds = " \t\n.-\\";
constexpr size_t kTextCodeLength = 2;

constexpr bool IsQuote(char c) {
    return c == '"' || c == '\'';
}

constexpr bool IsWordSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

constexpr char Unescaped(char c) {
    return c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
}

// Quotes of the opening kind nest: one before white space or at the end of the text closes a
// level, another opens one. In 'a 'b' c' d the depth goes 1, 2, 1, 0 and the length is 9.
CommandWord SkipQuotedWord(std::string_view text) {
    int depth = 1;
    for (size_t at = 1; at < text.size(); ++at) {
        if (text[at] == '\\') {
            ++at;
        } else if (text[at] == text.front()) {
            const bool closes = at + 1 == text.size() || IsWordSpace(text[at + 1]);
            depth += closes ? -1 : 1;
            if (depth == 0) return {at + 1, true};
        }
    }
    return {text.size(), false};
}

/// The number after a dot, if it runs to a blank or to the end.
std::optional<uint32_t> ReadIndex(std::string_view afterDot) {
    const ParsedNumber<uint32_t> number = ParseU32(afterDot, kBaseFromPrefix);
    const bool endsWord = number.length == afterDot.size() || afterDot[number.length] == ' ';
    return number && endsWord ? std::optional(number.value) : std::nullopt;
}

/// Moves `at` past the word, and past the text's codes on the way.
bool MatchWord(std::string_view word, std::string_view text, size_t& at) {
    for (const char letter : word) {
        while (CharAt(text, at) == kTextCodeMark) at += kTextCodeLength;
        if (AsciiToLower(CharAt(text, at++)) != AsciiToLower(letter)) return false;
    }
    return true;
}

/// The first match that begins with a word of the text and passes the test.
std::optional<NameSpan> FindMatch(std::string_view pattern, std::string_view text, auto test) {
    size_t begin = 0;
    do {
        const std::optional<size_t> length = MatchNamePrefix(pattern, text.substr(begin));
        // MatchNamePrefix counts from `begin`, while the test and the span count from the start of
        // the text.
        if (length && test(begin + *length)) return NameSpan{begin, begin + *length};
        begin += SkipCommandWord(text.substr(begin)).length;
        while (IsWordSpace(CharAt(text, begin))) ++begin;
    } while (begin < text.size());
    return std::nullopt;
}

/// The lower, the better.
int RankOfMatch(std::string_view pattern, std::string_view text) {
    // Reaching the end of the text weighs more than starting at its beginning. For the pattern
    // "sword", "sword" ranks 0, "red sword" 1, "sword rack" 2 and "red sword rack" 3.
    constexpr int kNoMatch = 4;
    const std::optional<NameSpan> match = FindNameMatch(pattern, text);
    return match ? 2 * (match->end != text.size()) + (match->begin != 0) : kNoMatch;
}

}  // namespace

CommandWord SkipCommandWord(std::string_view text) {
    if (IsQuote(CharAt(text, 0))) return SkipQuotedWord(text);
    for (size_t at = 0; at < text.size(); ++at) {
        if (IsWordSpace(text[at])) return {at, true};
        // The character after a backslash is passed unread, so an escaped blank does not end the
        // word.
        if (text[at] == '\\') ++at;
    }
    return {text.size(), false};
}

std::optional<size_t> MatchNamePrefix(std::string_view pattern, std::string_view text) {
    // A name may hold dots of its own: "no.2" must match "No.2" whole before ".2" can be taken for
    // an index.
    if (EqualsNoCase(pattern, text)) return text.size();
    for (size_t at = 0;; ++at) {
        const std::string_view word = pattern.substr(0, pattern.find_first_of(kPatternWordEnds));
        if (!MatchWord(word, text, at)) return std::nullopt;
        pattern.remove_prefix(word.size());
        // The text's word may go on: "sw" matches "sword" and gives 2.
        if (pattern.empty()) return at;

        char wanted = pattern.front();
        pattern.remove_prefix(1);
        // This must precede the end-of-text test, which would refuse the dot: "sword.2" matches
        // "sword" and gives 5.
        if (wanted == '.' && ReadIndex(pattern)) return at;
        // A blank left in the pattern is accepted here with all that follows it, so "sword north"
        // matches "sword".
        if (at == text.size()) return wanted == '.' || wanted == '-' ? std::nullopt : std::optional(at);
        // Where the text has no blank, the dash falls through and must match itself.
        if (wanted == '-' && text[at] == ' ') continue;
        if (wanted == '\\') {
            if (pattern.empty()) return at;
            wanted = Unescaped(pattern.front());
            pattern.remove_prefix(1);
        }
        if (AsciiToLower(text[at]) != AsciiToLower(wanted)) return std::nullopt;
    }
}

bool NameMatchesWhole(std::string_view pattern, std::string_view text) {
    // An empty optional equals no number, so a failed match gives false.
    return MatchNamePrefix(pattern, text) == text.size();
}

std::optional<NameSpan> FindNameMatch(std::string_view pattern, std::string_view text) {
    return FindMatch(pattern, text, [](size_t) { return true; });
}

bool TextHasName(std::string_view pattern, std::string_view text) {
    // Without these tests two empty strings would match at offset 0.
    return !pattern.empty() && !text.empty() &&
           FindMatch(pattern, text, [&](size_t end) { return end == text.size(); });
}

int CompareNamedTexts(std::string_view pattern, std::string_view a, std::string_view b) {
    return std::clamp(RankOfMatch(pattern, a) - RankOfMatch(pattern, b), -1, 1);
}

uint32_t ParseNameIndexSuffix(std::string_view word, uint32_t fallback) {
    if (IsQuote(CharAt(word, 0))) return fallback;
    for (size_t at = 0; at < word.size() && word[at] != ' '; ++at) {
        if (word[at] == '\\') {
            ++at;
        } else if (word[at] == '.') {
            if (const std::optional<uint32_t> index = ReadIndex(word.substr(at + 1))) return *index;
            // A dot without an index replaces the caller's fallback by 0, but a later dot can
            // still give one: "a.b.3" gives 3.
            fallback = 0;
        }
    }
    return fallback;
}

bool TextMatchesNumber(std::string_view text, std::string_view number) {
    std::string plain(TrimSpace(text));
    std::erase(plain, '\\');
    // The comparison is of text and not of value, so "012" does not match "12".
    return !number.empty() && plain == number;
}

}  // namespace orvak
