#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

/// Numbers to text and back, the same in every locale.
namespace orvak {

/// As "%.*g" writes it, except that every NaN is "nan".
std::string GeneralNumberText(double number, int significantDigits = 6);

/// A whole number in full, as far as the type counts exactly (2^24, 2^53); anything else as `GeneralNumberText`.
std::string NumberText(float number);
std::string NumberText(double number);

/// The fewest digits that read back as this very float, also when they are read as a double first and that is then
/// made a float, as a database that keeps its numbers as doubles does. Never more than nine.
std::string RoundTripNumberText(float number);

/// A number read from the start of a text. When there is none, both fields are 0.
template <typename Number>
struct ParsedNumber {
    Number value = 0;
    size_t length = 0;  ///< Bytes used, leading white space included.

    explicit operator bool() const { return length != 0; }
    Number ValueOr(Number fallback) const { return length != 0 ? value : fallback; }
};

/// As a base: "0x" means hexadecimal, a leading 0 octal, anything else decimal.
inline constexpr int kBaseFromPrefix = 0;

// These read as `strtol`, `strtoul` and `strtod` do, stopping at the first byte that is no part of the number. A number
// too large for the type gives the nearest limit; the unsigned forms wrap a negative one.
ParsedNumber<int32_t> ParseInt32(std::string_view text, int base = 10);
ParsedNumber<uint32_t> ParseU32(std::string_view text, int base = 10);
ParsedNumber<int64_t> ParseInt64(std::string_view text, int base = 10);
ParsedNumber<uint64_t> ParseU64(std::string_view text, int base = 10);
/// Decimal notation only: "inf", "nan" and hexadecimal floats are not numbers here.
ParsedNumber<double> ParseDouble(std::string_view text);

/// Up to `maxDigits` (at most 8) hexadecimal digits at the very start of the text, with no sign or prefix.
ParsedNumber<uint32_t> ParseHexDigits(std::string_view text, size_t maxDigits);

/// Puts commas between the thousands of every whole number in the text.
std::string GroupDigits(std::string_view text);
/// "1,234,567".
std::string FormatCount(uint32_t count);
/// "1,023 B", "1.5 KB".
std::string FormatByteSize(uint32_t bytes);

}  // namespace orvak
