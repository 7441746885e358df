#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "utils/containers/flags.h"
#include "utils/regex/regex_program.h"

// The pieces of a pattern that stand for characters. Each reader takes its piece off the front of `pattern`.

namespace orvak {

/// Thrown while a pattern is compiled, and caught by `regcomp`.
struct RegexError {
    std::string message;
};

/// After a backslash: the set of "\d", "\W" and their kin. Nothing is taken for any other escape.
std::optional<CharSet> ReadClassEscape(std::string_view& pattern);

/// After a backslash: the one character that the escape stands for.
char32_t ReadCharEscape(std::string_view& pattern, bool inClass);

/// After "[": the characters that the class matches.
CharSet ReadClass(std::string_view& pattern, Flags<RegexFlag> flags);

/// The character and, when case is ignored, its other forms.
CharSet SetOfChar(char32_t c, Flags<RegexFlag> flags);

/// Everything but a line break.
CharSet SetOfAny();

}  // namespace orvak
