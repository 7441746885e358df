/*
 * Cuts style text into tokens and holds one at a time. NextToken skips white space and comments,
 * picks a kind by the first character and lets a Scan function fill the text or number. The Skip
 * and Take functions test the current token and move on if it fits. ReportError records a fault
 * without stopping the scanning, while Fail records it and then throws.
 */
#include "utils/markup/style_scanner.h"

#include <algorithm>
#include <utility>

#include "utils/strings/number_text.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak {
namespace {

using Type = StyleValue::Type;

constexpr std::string_view kPunctuation = "!{}:;.,()/";
constexpr double kPointsPerInch = 72;

struct Unit {
    std::string_view name;
    Type type;
    double factor = 1;
};

constexpr Unit kUnits[] = {
    {"", Type::kNumber},
    {"%", Type::kPercent},
    {"em", Type::kEm},
    {"ex", Type::kEx},
    {"px", Type::kPixels},
    {"pt", Type::kPoints},
    {"in", Type::kPoints, kPointsPerInch},
    {"pc", Type::kPoints, 12},
    {"cm", Type::kPoints, kPointsPerInch / 2.54},
    {"mm", Type::kPoints, kPointsPerInch / 25.4},
};

bool StartsIdentifier(char c) {
    return IsAsciiAlpha(c) || c == '_' || c == '\\';
}

}  // namespace

char StyleScanner::Peek(size_t ahead) const {
    return CharAt(source, position + ahead);
}

void StyleScanner::NextToken() {
    // Both are reset ahead of the scanning, so that a report about a comment does not quote the
    // token before it, and a number that cannot be read leaves an error token.
    text.clear();
    kind = Kind::kError;
    tokenStart = position;
    SkipSpaceAndComments();

    const char c = Peek();
    if (position >= source.size()) {
        kind = Kind::kEnd;
    } else if (kPunctuation.find(c) != kPunctuation.npos) {
        kind = Kind::kPunctuation;
        text = source[position++];
    } else if (c == '"' || c == '\'') {
        ScanString();
    } else if (c == '#' || StartsIdentifier(c) || (c == '-' && StartsIdentifier(Peek(1)))) {
        kind = c == '#' ? Kind::kHash : Kind::kName;
        if (c == '#') text = source[position++];
        ScanIdentifier();
    } else if (IsAsciiDigit(c) || c == '+' || (c == '-' && IsAsciiDigit(Peek(1)))) {
        ScanNumber();
    } else {
        // The position stays on the character, so another NextToken gives the same error;
        // SkipError is what steps over it. After a "-", the character behind it is the one
        // reported.
        ReportError(StrCat("unexpected character '", source.substr(position + (c == '-'), 1), "'"));
    }
}

void StyleScanner::SkipSpaceAndComments() {
    for (;;) {
        while (IsAsciiSpace(Peek())) ++position;
        if (Peek() != '/' || Peek(1) != '*') return;
        const size_t end = source.find("*/", position + 2);
        if (end == source.npos) ReportError("unterminated comment");
        position = end == source.npos ? source.size() : end + 2;
    }
}

void StyleScanner::ScanIdentifier() {
    while (StartsIdentifier(Peek()) || IsAsciiDigit(Peek()) || Peek() == '-') {
        // Drops the backslash and takes the next character as it is: "a\:b" reads as "a:b".
        if (Peek() == '\\' && ++position == source.size()) return;
        text += source[position++];
    }
}

void StyleScanner::ScanString() {
    // An unterminated string stays a name token: the fault is reported, and the text runs to the
    // end of the source.
    kind = Kind::kName;
    const char quote = source[position++];
    for (; position < source.size() && Peek() != quote; ++position) {
        if (Peek() == '\\' && ++position == source.size()) break;
        text += Peek();
    }
    if (position == source.size()) return ReportError("quoted value incorrectly terminated");
    ++position;
}

void StyleScanner::ScanNumber() {
    text = source[position++];
    while (IsAsciiDigit(Peek()) || Peek() == '.') text += source[position++];
    const auto amount = ParseDouble(text);
    while (IsAsciiAlpha(Peek()) || Peek() == '%') text += source[position++];

    // What ParseDouble did not use is the unit, matched in lower case only. For "1.5in" that is
    // "in", which gives 1.5 * 72 = 108 points.
    const auto* unit = std::ranges::find(kUnits, std::string_view(text).substr(amount.length), &Unit::name);
    if (unit == std::end(kUnits)) return ReportError(StrCat("invalid number: '", text, "'"));
    kind = Kind::kNumber;
    number = {unit->type, static_cast<float>(amount.value * unit->factor)};
}

bool StyleScanner::Skip(char punctuation) {
    if (!Is(punctuation)) return false;
    NextToken();
    return true;
}

bool StyleScanner::SkipName(std::string_view name) {
    return IsName(name) && TakeName();
}

std::optional<std::string> StyleScanner::TakeName() {
    if (!Is(Kind::kName)) return std::nullopt;
    std::string name = text;
    NextToken();
    return name;
}

std::optional<StyleValue> StyleScanner::TakeNumber() {
    if (!Is(Kind::kNumber)) return std::nullopt;
    StyleValue value = number;
    NextToken();
    return value;
}

void StyleScanner::SkipError() {
    // An unexpected character leaves the text empty and is still to be passed; a number with an
    // unknown unit has been passed already.
    if (text.empty()) ++position;
    NextToken();
}

void StyleScanner::ReportError(std::string_view message) {
    // An empty message counts as no fault, which lets ReadUrl hand on the validator's answer
    // without a test.
    if (error || message.empty()) return;
    std::string_view near = text;
    if (near.empty() && Is(Kind::kEnd)) near = "EOF";
    if (near.empty() && Is(Kind::kError)) near = "ERROR";
    error = {StrCat("near ", near, ": ", message), tokenStart};
}

void StyleScanner::Fail(std::string_view message) {
    ReportError(message);
    throw StyleFailure();
}

}  // namespace orvak
