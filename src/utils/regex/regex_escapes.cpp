/*
 * Reads the parts of a pattern that name characters and turns them into code points or sets.
 * `ReadClass` runs the small readers in a loop until the closing bracket, while the compiler calls
 * the escape readers directly outside a class. Readers that look ahead work on a copy of the view,
 * so that text they do not use stays in the pattern. Faults are thrown as `RegexError`.
 */
#include "utils/regex/regex_escapes.h"

#include <algorithm>

#include "utils/strings/number_text.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"
#include "utils/strings/unicode/utf8.h"

namespace orvak {
namespace {

/// No character beyond this has another case.
constexpr char32_t kLastCasedChar = 0x1E943;

struct ClassEscape {
    char letter;              ///< Its capital stands for the complement.
    std::string_view bounds;  ///< In pairs.
};

// Both ends of a pair are members, so the lone "_" is written twice.
constexpr ClassEscape kClassEscapes[] = {
    {'d', "09"},
    {'s', "\x01\x09\x0B\x0C\x0E\x20"},
    {'l', "AZaz"},
    {'w', "09AZ__az"},
};

CharSet ComplementWithinLine(CharSet set) {
    // Adding the line breaks before the complement is what keeps "\D" or "." from matching one.
    set.Add('\n');
    set.Add('\r');
    return set.Complement();
}

char32_t ReadHexEscape(std::string_view& pattern, size_t digitCount, bool inClass) {
    const std::string_view escape = pattern.substr(0, 1 + digitCount);
    const auto number = ParseHexDigits(escape.substr(1), digitCount);
    if (number.length < digitCount) throw RegexError{StrCat("bad escape ", escape.substr(0, 2 + number.length))};
    if (number.value > CharSet::kHighest)
        throw RegexError{StrCat("character 0x", AsciiUppered(escape.substr(1)), " is not valid")};
    pattern.remove_prefix(escape.size());
    // NUL is in no set. As the low end of a class range it is read as 1, so "[\x00-\x1F]" starts
    // at 1; elsewhere it is an error.
    if (number.value != 0) return number.value;
    if (inClass && pattern.starts_with('-')) return 1;
    throw RegexError{StrCat("bad character ", escape)};
}

void AddOtherCases(CharSet& set, CharSet::Range range) {
    // The cap keeps a range up to `kHighest` from being walked in full.
    for (char32_t c = range.low; c <= std::min(range.high, kLastCasedChar); ++c) {
        const char32_t lower = UnicodeToLower(c);
        for (const char32_t form : {lower, UnicodeToUpper(lower)}) {
            if (!set.Contains(form)) set.Add(form);
        }
    }
}

char32_t ReadClassChar(std::string_view& pattern) {
    return ConsumePrefix(pattern, "\\") ? ReadCharEscape(pattern, true) : Utf8ReadChar(pattern);
}

std::optional<CharSet> ReadEscapedSet(std::string_view& pattern) {
    std::string_view rest = pattern;
    if (!ConsumePrefix(rest, "\\")) return std::nullopt;
    std::optional<CharSet> set = ReadClassEscape(rest);
    if (set) pattern = rest;
    return set;
}

CharSet::Range ReadClassRange(std::string_view& pattern) {
    const char32_t low = ReadClassChar(pattern);
    // A "-" right before the "]" is a member itself, as in "[a-]".
    if (pattern.size() < 2 || pattern[0] != '-' || pattern[1] == ']') return {low, low};
    std::string_view rest = pattern.substr(1);
    // A set cannot end a range, so in "[a-\d]" the "a" stands alone and the "-" is read next as a
    // member.
    if (ReadEscapedSet(rest)) return {low, low};
    const char32_t high = ReadClassChar(rest);
    if (low > high) throw RegexError{"invalid [] range"};
    pattern = rest;
    return {low, high};
}

}  // namespace

std::optional<CharSet> ReadClassEscape(std::string_view& pattern) {
    const char letter = CharAt(pattern, 0);
    const auto* escape = std::ranges::find(kClassEscapes, AsciiToLower(letter), &ClassEscape::letter);
    if (escape == std::end(kClassEscapes)) return std::nullopt;
    pattern.remove_prefix(1);

    CharSet set;
    for (size_t at = 0; at < escape->bounds.size(); at += 2) {
        set.Add({static_cast<char32_t>(escape->bounds[at]), static_cast<char32_t>(escape->bounds[at + 1])});
    }
    return IsAsciiUpper(letter) ? ComplementWithinLine(set) : set;
}

char32_t ReadCharEscape(std::string_view& pattern, bool inClass) {
    if (pattern.empty()) throw RegexError{"trailing \\"};
    switch (pattern.front()) {
        case 'x': return ReadHexEscape(pattern, 2, inClass);
        case 'u': return ReadHexEscape(pattern, 4, inClass);
        case 'U': return ReadHexEscape(pattern, 6, inClass);
    }
    switch (const char32_t c = Utf8ReadChar(pattern)) {
        case 'n': return '\n';
        case 'r': return '\r';
        case 't': return '\t';
        default: return c;
    }
}

CharSet ReadClass(std::string_view& pattern, Flags<RegexFlag> flags) {
    const bool isNegated = ConsumePrefix(pattern, "^");
    CharSet set;
    // A "]" that comes first is a member.
    do {
        if (pattern.empty()) throw RegexError{"unmatched []"};
        if (const auto escaped = ReadEscapedSet(pattern)) {
            set.Add(*escaped);
            // In a do-while loop this goes to the condition, so the "]" is still looked for.
            continue;
        }
        const CharSet::Range range = ReadClassRange(pattern);
        set.Add(range);
        if (flags.Has(RegexFlag::kIgnoreCase)) AddOtherCases(set, range);
    } while (!ConsumePrefix(pattern, "]"));

    // A NUL character in the pattern is dropped by `Add`, and can leave nothing.
    if (set.Ranges().empty()) throw RegexError{"empty []"};
    if (!isNegated) return set;
    // The other cases are in the set by now, so "[^a]" without regard to case keeps out "A" too.
    return flags.Has(RegexFlag::kMultiLine) ? ComplementWithinLine(set) : set.Complement();
}

CharSet SetOfChar(char32_t c, Flags<RegexFlag> flags) {
    CharSet set;
    set.Add(c);
    if (flags.Has(RegexFlag::kIgnoreCase)) AddOtherCases(set, {c, c});
    return set;
}

CharSet SetOfAny() {
    return ComplementWithinLine({});
}

}  // namespace orvak
