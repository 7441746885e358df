/*
 * Splits a typed command into words and matches typed names against the names of things. Words are
 * views into the command with their quotes and escapes intact, until UnquoteCommandWord makes a
 * plain copy. Matching runs in two directions: MatchNamePrefix walks the typed pattern along a
 * name and allows its last word to be cut short, while LineSpellsName walks the name and wants the
 * line to spell all of it. Both are tried from successive words of the name, so "sword" finds
 * "long sword".
 */
#include "utils/game_text/command_words.h"

#include <tuple>

#include "utils/game_text/html_entities.h"
#include "utils/game_text/text_codes.h"
#include "utils/strings/number_text.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak {
namespace {

// These two run in parallel: a backslash and the letter at an index stand for the control
// character at the same index, so they must change together.
constexpr std::string_view kControlChars = "\t\n\r";
constexpr std::string_view kControlLetters = "tnr";

bool IsQuote(char c) {
    return c == '"' || c == '\'';
}

bool IsWordSpace(char c) {
    return c == ' ' || kControlChars.find(c) != kControlChars.npos;
}

char Unescaped(char letter) {
    const size_t index = kControlLetters.find(letter);
    return index == kControlLetters.npos ? letter : kControlChars[index];
}

/// The number after a dot, when it runs to a space or the end.
std::optional<uint32_t> IndexSuffix(std::string_view afterDot) {
    // In "coin.2 now" the number ends at the space and counts; in "coin.2nd" it does not.
    const auto number = ParseU32(afterDot, kBaseFromPrefix);
    const bool isWhole = number && (number.length == afterDot.size() || afterDot[number.length] == ' ');
    return isWhole ? std::optional(number.value) : std::nullopt;
}

CommandWord FirstQuotedWord(std::string_view command) {
    int depth = 1;
    for (size_t at = 1; at < command.size(); ++at) {
        if (command[at] == '\\') {
            ++at;
        } else if (command[at] == command.front()) {
            // A quote before white space or the end closes a level, and another one opens a level.
            // In "a "b" c" the depth runs 1, 2, 1, 0, so the inner quotes stay part of the word.
            depth += at + 1 == command.size() || IsWordSpace(command[at + 1]) ? -1 : 1;
            if (depth == 0) return {command.substr(0, at + 1), true};
        }
    }
    return {command, false};
}

/// Takes the word off the front of `text`, passing over the text codes inside it.
bool ConsumeNameWord(std::string_view& text, std::string_view word) {
    for (const char c : word) {
        // Codes are invisible to the player and are skipped, unless the pattern itself asks for
        // the mark.
        while (text.size() >= kTextCodeLength && text.front() == kTextCodeMark && c != kTextCodeMark) {
            text.remove_prefix(kTextCodeLength);
        }
        if (!ConsumePrefixNoCase(text, {&c, 1})) return false;
    }
    return true;
}

/// Tries `test(offset)` at each word of the text, and gives the first answer that is one.
template <typename Test>
auto AtEachWord(std::string_view text, Test test) -> decltype(test(0)) {
    std::string_view rest = text;
    do {
        // Works for a bool and an optional alike. The test runs once even on an empty text.
        if (const auto answer = test(text.size() - rest.size())) return answer;
        rest = SkipCommandWordAndSpace(rest);
    } while (!rest.empty());
    return {};
}

}  // namespace

CommandWord FirstCommandWord(std::string_view command) {
    if (IsQuote(CharAt(command, 0))) return FirstQuotedWord(command);
    for (size_t at = 0; at < command.size(); ++at) {
        if (IsWordSpace(command[at])) return {command.substr(0, at), true};
        // Steps over the escaped character, so an escaped space does not end the word.
        if (command[at] == '\\') ++at;
    }
    return {command, false};
}

std::string_view SkipCommandWordAndSpace(std::string_view command) {
    // A command that starts with white space has an empty first word, so here just that space
    // goes.
    command.remove_prefix(FirstCommandWord(command).text.size());
    return TrimLeadingSpace(command);
}

std::string UnquoteCommandWord(std::string_view word) {
    if (!IsQuote(CharAt(word, 0))) return std::string(word);
    std::string plain;
    for (size_t at = 1; at < word.size() && word[at] != word.front(); ++at) {
        // A backslash with nothing after it is dropped.
        if (word[at] == '\\' && ++at == word.size()) break;
        plain += word[at];
    }
    return plain;
}

std::string EscapeCommandWord(std::string_view word, WordForm form) {
    const bool keepsEscapes = form == WordForm::kAlreadyEscaped;
    if (keepsEscapes && IsQuote(CharAt(word, 0))) return std::string(word);
    std::string escaped;
    for (size_t at = 0; at < word.size(); ++at) {
        const char c = word[at];
        if (c == '\\' && keepsEscapes) {
            // Copies the backslash together with the character after it, so that a finished escape
            // is not escaped again.
            escaped += word.substr(at++, 2);
        } else if (const size_t control = kControlChars.find(c); control != kControlChars.npos) {
            escaped += {'\\', kControlLetters[control]};
        } else if (IsQuote(c) || c == '\\' || (c == '.' && IndexSuffix(word.substr(at + 1)))) {
            // A dot is escaped only where it would read as an index: "big red.2" becomes
            // "big-red\.2", while "mr.smith" keeps its dot.
            escaped += {'\\', c};
        } else {
            escaped += c == ' ' ? '-' : c;
        }
    }
    return escaped;
}

std::optional<std::string> NameAsRead(std::string_view name) {
    if (name.find('&') == std::string_view::npos) return std::nullopt;
    std::string read = DecodeHtmlEntities(name);
    // A name that decoding leaves unchanged gives nothing, so a result always differs from the
    // name.
    if (read == name) return std::nullopt;
    return read;
}

std::optional<size_t> MatchNamePrefix(std::string_view pattern, std::string_view text) {
    // Catches a name that itself looks like pattern syntax: "model.2" matches "model.2" whole,
    // where the loop would take ".2" for an index and stop after 5 characters.
    if (EqualsNoCase(pattern, text)) return text.size();
    std::string_view rest = text;
    // Takes the pattern up to its next separator and then the separator itself. For "long-sw"
    // against "long sword", "long" matches, the hyphen takes the space, and "sw" ends the pattern
    // with 7 characters matched. "lo-sw" fails, because the hyphen meets the "n".
    while (ConsumeNameWord(rest, ConsumeUntil(pattern, " \t\n.-\\"))) {
        const size_t matched = text.size() - rest.size();
        if (pattern.empty()) return matched;
        char wanted = pattern.front();
        pattern.remove_prefix(1);
        if (wanted == '.' && IndexSuffix(pattern)) return matched;
        // The text is used up. White space or a backslash may follow the name, but a dot or a
        // hyphen still asks for a character and fails below.
        if (rest.empty() && wanted != '.' && wanted != '-') return matched;
        // A hyphen stands for a space here, and otherwise has to match a hyphen.
        if (wanted == '-' && rest.starts_with(' ')) {
            wanted = ' ';
        } else if (wanted == '\\') {
            if (pattern.empty()) return matched;
            wanted = Unescaped(pattern.front());
            pattern.remove_prefix(1);
        }
        if (!ConsumePrefixNoCase(rest, {&wanted, 1})) break;
    }
    return std::nullopt;
}

bool NameMatchesWhole(std::string_view pattern, std::string_view text) {
    // A failed match is an empty optional, which equals no size.
    return MatchNamePrefix(pattern, text) == text.size();
}

std::optional<NameMatchSpan> FindNameMatch(std::string_view pattern, std::string_view text) {
    return AtEachWord(text, [&](size_t start) -> std::optional<NameMatchSpan> {
        const auto length = MatchNamePrefix(pattern, text.substr(start));
        if (!length) return std::nullopt;
        return NameMatchSpan{start, start + *length};
    });
}

bool TextHasName(std::string_view pattern, std::string_view text) {
    // Without this check two empty texts would count as a match.
    if (pattern.empty() || text.empty()) return false;
    return AtEachWord(text, [&](size_t start) { return NameMatchesWhole(pattern, text.substr(start)); });
}

namespace {

/// The line spells all of `name` from its start, and then ends or goes on after white space.
bool LineSpellsName(std::string_view line, std::string_view name) {
    size_t at = 0;
    for (size_t position = 0; position < name.size(); ++position) {
        const char wanted = name[position];
        // A text code is the mark and the character after it, neither of which the player types.
        if (wanted == kTextCodeMark && position + 1 < name.size()) {
            ++position;
            continue;
        }
        // The line ran out before the name did; names are not cut short here.
        if (at >= line.size()) return false;
        char typed = line[at++];
        if (typed == '\\' && at < line.size()) {
            typed = Unescaped(line[at++]);
        } else if (typed == '-' && wanted == ' ') {
            typed = ' ';
        } else if (typed == '.' && IndexSuffix(line.substr(at))) {
            // An unescaped dot before a number is an index even if the name has the same dot, so
            // "model.2" must be typed "model\.2".
            return false;
        }
        if (AsciiToLower(typed) != AsciiToLower(wanted)) return false;
    }
    if (at == line.size() || IsWordSpace(line[at])) return true;
    return line[at] == '.' && IndexSuffix(line.substr(at + 1)).has_value();
}

}  // namespace

bool TextHasNameAt(std::string_view line, std::string_view name) {
    // The words tried are those of the name; the line is read from its start each time.
    return AtEachWord(name, [&](size_t start) { return LineSpellsName(line, name.substr(start)); });
}

bool LineNamesObject(std::string_view line, std::string_view name) {
    if (TextHasNameAt(line, name)) return true;
    const std::string_view word = FirstCommandWord(line).text;
    // Accepts shortened names such as "long-sw", which the test above refuses. An empty word has
    // to be kept out because an empty pattern matches at the first word.
    return !word.empty() && TextContainsName(word, name);
}

int CompareNamedTexts(std::string_view pattern, std::string_view a, std::string_view b) {
    const auto merit = [&](std::string_view text) {
        // Merits count in this order: matching at all, reaching the end of the text, starting at
        // its beginning. For "sword", "long sword" therefore beats "swordfish".
        const auto match = FindNameMatch(pattern, text);
        return std::tuple(match.has_value(), match && match->end == text.size(), match && match->start == 0);
    };
    // Compared with b first, so that the better a gives -1.
    const auto order = merit(b) <=> merit(a);
    return (order > 0) - (order < 0);
}

std::optional<uint32_t> FindNameIndexSuffix(std::string_view word, bool* dotSeen) {
    if (IsQuote(CharAt(word, 0))) return std::nullopt;
    for (size_t at = 0; at < word.size() && word[at] != ' '; ++at) {
        if (word[at] == '\\') {
            ++at;
        } else if (word[at] == '.') {
            if (const auto index = IndexSuffix(word.substr(at + 1))) return index;
            // The search goes on after such a dot, so "mr.smith.2" still gives 2.
            if (dotSeen) *dotSeen = true;
        }
    }
    return std::nullopt;
}

uint32_t ParseNameIndexSuffix(std::string_view word, uint32_t fallback) {
    bool dotSeen = false;
    if (const std::optional<uint32_t> index = FindNameIndexSuffix(word, &dotSeen)) return *index;
    return dotSeen ? 0 : fallback;
}

bool TextMatchesNumber(std::string_view text, std::string_view number) {
    if (number.empty()) return false;
    text = TrimLeadingSpace(text);
    if (ConsumePrefix(number, "-") && !ConsumePrefix(text, "-")) return false;
    for (const char c : number) {
        // The player may escape any of the characters, so "1\.5" spells 1.5.
        ConsumePrefix(text, "\\");
        // A big or a small number is written with an exponent.
        const bool isNumberCharacter = IsAsciiDigit(c) || std::string_view(".e+-").find(c) != std::string_view::npos;
        // A number text that holds other characters, such as "inf", matches nothing.
        if (!isNumberCharacter || !ConsumePrefix(text, {&c, 1})) return false;
    }
    return TrimLeadingSpace(text).empty();
}

std::string CommonStartNoCase(std::span<const std::string> names) {
    std::string common = names.front();
    for (const std::string& name : names) {
        size_t length = 0;
        while (length < common.size() && length < name.size() &&
               AsciiToLower(common[length]) == AsciiToLower(name[length])) {
            ++length;
        }
        // Can only shrink, and keeps the first name's letters: "Sword" and "swore" give "Swor".
        common.resize(length);
    }
    return common;
}

}  // namespace orvak
