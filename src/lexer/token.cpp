#include "lexer/token.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "utils/strings/number_text.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak {
namespace {

/// A double holds every whole number of up to this many digits exactly, as the general reading would give it.
constexpr size_t kExactDigits = 15;

bool HasBasePrefix(std::string_view text) {
    ConsumePrefix(text, "-");
    return text.starts_with('0') && CharAt(text, 1) != '.';
}

/// The value of a short decimal integer without a leading zero, such as nearly every number of a program is; nothing
/// for any other text.
std::optional<double> ReadShortInteger(std::string_view text) {
    const bool isNegative = ConsumePrefix(text, "-");
    if (text.empty() || text.size() > kExactDigits || text[0] == '0') return std::nullopt;
    int64_t value = 0;
    for (const char digit : text) {
        if (!IsAsciiDigit(digit)) return std::nullopt;
        value = value * 10 + (digit - '0');
    }
    return static_cast<double>(isNegative ? -value : value);
}

}  // namespace

TokenKind MatchingBracket(TokenKind kind) {
    using enum TokenKind;
    switch (kind) {
        case kLeftParen: return kRightParen;
        case kRightParen: return kLeftParen;
        case kLeftBrace: return kRightBrace;
        case kRightBrace: return kLeftBrace;
        case kLeftBracket:
        case kNullSafeBracket: return kRightBracket;
        case kRightBracket: return kLeftBracket;
        default: return kind;
    }
}

const char* TokenKindText(TokenKind kind) {
    using enum TokenKind;
    switch (kind) {
        case kComma: return ",";
        case kDot: return ".";
        case kLeftParen: return "(";
        case kRightParen: return ")";
        case kLeftBrace: return "{";
        case kRightBrace: return "}";
        case kLeftBracket: return "[";
        case kRightBracket: return "]";
        case kStatementEnd: return ";";
        case kColon: return ":";
        case kBlank: return " ";
        case kHash: return "#";
        case kNullSafeBracket: return "?[";
        default: return "end of file";
    }
}

NumberLiteral ParseNumberText(std::string_view text) {
    if (const std::optional<double> integer = ReadShortInteger(text)) return {*integer};
    if (HasBasePrefix(text)) return ParseIntegerText(text);
    const auto [value, length] = ParseDouble(text);
    const std::string_view rest = text.substr(length);
    if (rest == "#INF") return {std::copysign(std::numeric_limits<double>::infinity(), value)};
    if (rest == "#IND") return {std::numeric_limits<double>::quiet_NaN()};
    return {value, rest.empty()};
}

NumberLiteral ParseIntegerText(std::string_view text) {
    const auto [value, length] = ParseInt64(text, kBaseFromPrefix);
    const bool isValid = length == text.size();
    // A decimal number may be longer than any integer type.
    if (isValid && !HasBasePrefix(text)) return {ParseDouble(text).value};
    return {static_cast<double>(value), isValid};
}

}  // namespace orvak
