#pragma once

#include <optional>
#include <string>
#include <string_view>

/// From a text as it is written in a program, with macros such as \the and \bold, to its coded form (text_codes.h).
namespace orvak {

/// Whether "[]" marks the place of an embedded expression, or is ordinary text.
enum class EmbeddedExpressions : bool { kNone, kAllowed };

struct ParsedTextMacros {
    std::optional<std::string> text;  ///< Always UTF-8. None after the one fatal mistake, a "[" without its "]".
    std::string error;                ///< The last mistake; empty when there was none.
};

ParsedTextMacros ParseTextMacros(std::string_view source, EmbeddedExpressions expressions);

/// Replaces the text by its coded form, if it has one, and returns the error text.
std::string ApplyTextMacros(std::string& text, EmbeddedExpressions expressions);

inline std::string ApplyTextMacrosExpr(std::string& text) {
    return ApplyTextMacros(text, EmbeddedExpressions::kAllowed);
}

inline void ApplyTextMacrosPlain(std::string& text) {
    ApplyTextMacros(text, EmbeddedExpressions::kNone);
}

/// Takes `word` off the front of `text` if it stands there whole: before the end, white space or punctuation, or
/// itself ending in a space.
bool MatchMacroWord(std::string_view& text, std::string_view word);

}  // namespace orvak
