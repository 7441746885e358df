#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "utils/strings/qx_string.h"
#include "utils/strings/unicode/utf8.h"

namespace orvak {

/// Game text carries its formatting and grammar inside it: `kTextCodeMark`, then one of these bytes.
enum class TextCode : uint8_t {
    kEnd = 0,  ///< A mark that is the text's last byte.

    // Places for embedded expressions.
    kExpression = 1,
    kSentenceExpression = 2,  ///< At the start of a sentence.
    kArticleExpression = 3,   ///< After an article.
    kBareExpression = 4,
    kOrdinalExpression = 5,

    // Articles of the next expression.
    kIndefiniteArticle = 6,
    kUpperIndefiniteArticle = 7,
    kDefiniteArticle = 8,
    kUpperDefiniteArticle = 9,

    // Pronouns of the last expression.
    kSubject = 10,
    kUpperSubject = 11,
    kDeterminer = 12,
    kUpperDeterminer = 13,
    kPossessive = 14,
    kUpperPossessive = 15,
    kObject = 16,
    kReflexive = 17,

    kContinueLine = 18,  ///< The output line goes on in the next text.
    kLineBreak = 19,
    kPluralSuffix = 20,
    kProper = 21,
    kImproper = 22,

    // Styles, each switching itself on or off.
    kBold = 23,
    kItalic = 24,
    kUnderline = 25,
    kOverstrike = 26,

    kFont = 27,   ///< "(face)" follows as plain text.
    kColor = 28,  ///< "(r,g,b)" follows as plain text.
    kFontEnd = 29,
    kColorEnd = 30,
    kRed = 31,
    kGreen = 32,
    kBlue = 33,
    kBlack = 34,
    kWhite = 35,
    kYellow = 36,
    kCyan = 37,
    kMagenta = 38,

    kBeep = 39,
    kLink = 40,  ///< "(address)" follows as plain text.
    kLinkEnd = 41,

    // Embedded expressions that are shown in a special way.
    kRefExpression = 42,
    kIconExpression = 43,
    kLowerRomanExpression = 44,
    kUpperRomanExpression = 45,

    kLiteralMark = 255,  ///< The byte 0xFF itself.
};

/// The mark and the code byte.
inline constexpr size_t kTextCodeLength = 2;

/// Whether the code is the place of an embedded expression.
constexpr bool IsExpressionCode(TextCode code) {
    return (code >= TextCode::kExpression && code <= TextCode::kOrdinalExpression) ||
           (code >= TextCode::kRefExpression && code <= TextCode::kUpperRomanExpression);
}
constexpr bool IsArticleCode(TextCode code) {
    return code >= TextCode::kIndefiniteArticle && code <= TextCode::kUpperDefiniteArticle;
}
constexpr bool IsPronounCode(TextCode code) {
    return code >= TextCode::kSubject && code <= TextCode::kReflexive;
}
constexpr bool IsStyleCode(TextCode code) {
    return code >= TextCode::kBold && code <= TextCode::kOverstrike;
}
constexpr bool IsNamedColorCode(TextCode code) {
    return code >= TextCode::kRed && code <= TextCode::kMagenta;
}

/// The code whose mark stands at `markOffset`.
constexpr TextCode TextCodeAt(std::string_view text, size_t markOffset) {
    return markOffset + 1 < text.size() ? static_cast<TextCode>(text[markOffset + 1]) : TextCode::kEnd;
}

constexpr bool StartsWithTextCode(std::string_view text, TextCode code) {
    return text.starts_with(kTextCodeMark) && TextCodeAt(text, 0) == code;
}

inline void AppendTextCode(std::string& text, TextCode code) {
    text += {kTextCodeMark, static_cast<char>(code)};
}

/// The word of the macro that stands for a code, such as "his" or "red"; empty when there is none.
std::string_view TextCodeMacroWord(TextCode code);

/// The text less every code. The arguments of fonts, colours and links are plain text, and stay.
[[nodiscard]] std::string WithoutTextCodes(std::string_view text);
/// The same in place.
void StripTextCodes(std::string& text);
void StripTextCodes(QXString& text);

/// A coded text as it would be written between `quote`s in a program, with `expressions` filled into its brackets.
/// With NUL for `quote`, both kinds of quote are escaped.
std::string TextCodesToSource(std::string_view text, char quote = '\0', std::span<const std::string> expressions = {});

}  // namespace orvak
