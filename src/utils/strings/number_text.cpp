/*
 * Turns numbers into text and text into numbers without regard to the current locale. The integer
 * parsers share one template that reads an unsigned magnitude and applies sign and limits
 * afterwards, while ParseDouble marks out the decimal number itself before it converts it. The
 * parsers work on views that small helpers shorten from the front, and the length of a result is
 * what was taken off. The grouping and size functions build on the same helpers.
 */
#include "utils/strings/number_text.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak {
namespace {

// Up to 2^24 = 16,777,216 a float holds every whole number; beyond that there are gaps, and the
// digits would claim more than the type knows.
constexpr double kLargestCountedFloat = 0x1p24;
constexpr double kLargestCountedDouble = 0x1p53;

std::string WholeOrGeneralText(double number, double largestWhole) {
    // NaN and the infinities fail the first comparison, so the cast below gets a value that fits
    // in 64 bits. Negative zero counts as whole and is written "0".
    const bool whole = std::fabs(number) <= largestWhole && number == std::trunc(number);
    return whole ? std::to_string(static_cast<int64_t>(number)) : GeneralNumberText(number);
}

/// True for a minus.
bool ConsumeSign(std::string_view& text) {
    if (ConsumePrefix(text, "-")) return true;
    ConsumePrefix(text, "+");
    return false;
}

/// Passes over a "0x" where the base allows one, and returns the base of the digits.
int ConsumeBasePrefix(std::string_view& text, int base) {
    const bool mayBeHex = base == 16 || base == kBaseFromPrefix;
    // The digit after "0x" is checked before anything is taken off, so "0xg" reads as the number 0
    // with a length of 1.
    if (mayBeHex && IsHexDigit(CharAt(text, 2)) && ConsumePrefixNoCase(text, "0x")) return 16;
    if (base != kBaseFromPrefix) return base;
    // The leading 0 stays in the text, since it may be the only digit: "0" is still a number, and
    // "017" gives 15.
    return text.starts_with('0') ? 8 : 10;
}

template <typename Integer>
ParsedNumber<Integer> ParseInteger(std::string_view text, int base) {
    using Limits = std::numeric_limits<Integer>;
    using Magnitude = std::make_unsigned_t<Integer>;

    std::string_view digits = TrimLeadingSpace(text);
    const bool negative = ConsumeSign(digits);
    base = ConsumeBasePrefix(digits, base);
    // from_chars requires a base from 2 to 36; any other counts as no number.
    if (base < 2 || base > 36) return {};

    Magnitude magnitude = 0;
    // The sign is already gone and the magnitude is unsigned, so from_chars accepts no second one:
    // "--5" is no number.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
    if (error == std::errc::invalid_argument) return {};

    // Measured from the start of the original text, so white space, sign and prefix count too. On
    // overflow, from_chars still passes over all the digits.
    const auto length = static_cast<size_t>(end - text.data());
    // The second test matters for signed types. "-2147483648" has a magnitude one above the
    // largest int32_t and comes out here as the minimum, which is its exact value.
    if (error == std::errc::result_out_of_range || magnitude > Magnitude{Limits::max()}) {
        return {negative && Limits::is_signed ? Limits::min() : Limits::max(), length};
    }
    // Negating in unsigned arithmetic is defined for every magnitude; for uint32_t, "-1" gives
    // 4,294,967,295.
    return {static_cast<Integer>(negative ? 0 - magnitude : magnitude), length};
}

/// Takes an exponent such as "e+12" off the text, if a whole one is there.
void ConsumeExponent(std::string_view& text) {
    // Works on a copy and gives it back only once a digit was found, so "5e" and "5e+" leave the
    // "e" in the text.
    std::string_view rest = text;
    if (!ConsumePrefixNoCase(rest, "e")) return;
    ConsumeSign(rest);
    if (!ConsumeWhile(rest, IsAsciiDigit).empty()) text = rest;
}

void AppendGrouped(std::string& out, std::string_view digits) {
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before a digit when the digits from there on make whole groups of three:
        // "1234567" gets one with 6 digits left and one with 3.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
}

/// A point, its digits and their exponent; empty when the text does not begin with a point.
std::string_view ConsumeFraction(std::string_view& text) {
    const std::string_view start = text;
    if (ConsumePrefix(text, ".")) {
        ConsumeWhile(text, IsAsciiDigit);
        ConsumeExponent(text);
    }
    return start.substr(0, start.size() - text.size());
}

}  // namespace

std::string GeneralNumberText(double number, int significantDigits) {
    if (std::isnan(number)) return "nan";
    // No double has more digits than this, and the rest is room for the sign, the point and the exponent.
    constexpr int kMostDigits = 767;
    char text[kMostDigits + 16];
    const int precision = std::min(significantDigits, kMostDigits);
    return {text, std::to_chars(text, std::end(text), number, std::chars_format::general, precision).ptr};
}

std::string NumberText(float number) {
    return WholeOrGeneralText(number, kLargestCountedFloat);
}

std::string NumberText(double number) {
    return WholeOrGeneralText(number, kLargestCountedDouble);
}

std::string RoundTripNumberText(float number) {
    // Nine digits bring back every float; fewer may fail only through the double in between.
    constexpr int kFloatRoundTripDigits = 9;
    char text[32];
    std::string shortest(text, std::to_chars(text, std::end(text), number).ptr);
    // Reading the shortest text as a double and then rounding to a float rounds twice, which can
    // end on a neighbour. "nan" and "inf" fail this test too, as ParseDouble does not read them,
    // and are written by the line below.
    if (static_cast<float>(ParseDouble(shortest).value) == number) return shortest;
    return GeneralNumberText(number, kFloatRoundTripDigits);
}

ParsedNumber<int32_t> ParseInt32(std::string_view text, int base) {
    return ParseInteger<int32_t>(text, base);
}

ParsedNumber<uint32_t> ParseU32(std::string_view text, int base) {
    return ParseInteger<uint32_t>(text, base);
}

ParsedNumber<int64_t> ParseInt64(std::string_view text, int base) {
    return ParseInteger<int64_t>(text, base);
}

ParsedNumber<uint64_t> ParseU64(std::string_view text, int base) {
    return ParseInteger<uint64_t>(text, base);
}

ParsedNumber<double> ParseDouble(std::string_view text) {
    std::string_view rest = TrimLeadingSpace(text);
    ConsumeSign(rest);
    size_t digitCount = ConsumeWhile(rest, IsAsciiDigit).size();
    if (ConsumePrefix(rest, ".")) digitCount += ConsumeWhile(rest, IsAsciiDigit).size();
    // Digits on either side of the point will do: ".5" and "5." are numbers, "." and "-" are not.
    if (digitCount == 0) return {};
    ConsumeExponent(rest);

    // A front end may have chosen a locale with a decimal comma.
    static const locale_t plainLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    // strtod_l needs a terminated text, and it gets just the bytes accepted above, so it cannot
    // read on into a hexadecimal float.
    const std::string number(text.substr(0, text.size() - rest.size()));
    return {strtod_l(number.c_str(), nullptr, plainLocale), number.size()};
}

ParsedNumber<uint32_t> ParseHexDigits(std::string_view text, size_t maxDigits) {
    ParsedNumber<uint32_t> number;
    while (number.length < maxDigits && IsHexDigit(CharAt(text, number.length))) {
        // Each digit moves the earlier ones up by four bits: "1F" gives 1, then 16 + 15 = 31.
        number.value = number.value << 4 | static_cast<uint32_t>(HexDigitValue(text[number.length++]));
    }
    return number;
}

std::string GroupDigits(std::string_view text) {
    std::string grouped;
    // Each turn takes a run of other bytes, a run of digits and the fraction behind it. The
    // fraction is copied without commas, so "12345.67891" becomes "12,345.67891".
    while (!text.empty()) {
        grouped += ConsumeWhile(text, [](char c) { return !IsAsciiDigit(c); });
        AppendGrouped(grouped, ConsumeWhile(text, IsAsciiDigit));
        grouped += ConsumeFraction(text);
    }
    return grouped;
}

std::string FormatCount(uint32_t count) {
    return GroupDigits(std::to_string(count));
}

std::string FormatByteSize(uint32_t bytes) {
    static constexpr const char* kUnits[] = {"B", "KB", "MB", "GB", "TB"};
    constexpr double kUnitStep = 1024;
    // From here on, three significant digits would need an exponent.
    constexpr double kFirstOfFourDigits = 999.5;

    double amount = bytes;
    size_t unit = 0;
    // 1536 is divided once and gives "1.5 KB". 1023 is not divided and, being above 999.5, is
    // written in full as "1,023 B".
    for (; amount >= kUnitStep && unit + 1 < std::size(kUnits); ++unit) amount /= kUnitStep;
    const std::string number =
        amount >= kFirstOfFourDigits ? NumberText(std::nearbyint(amount)) : GeneralNumberText(amount, 3);
    return StrCat(GroupDigits(number), " ", kUnits[unit]);
}

}  // namespace orvak
