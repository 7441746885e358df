#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

/// Byte classes and case folding that know only ASCII, whatever the locale. The tests take an `int`, so a `char` of
/// either sign, a code point or an end-of-input mark may be passed as it is.
namespace orvak {

constexpr bool IsAsciiDigit(int c) {
    return c >= '0' && c <= '9';
}
constexpr bool IsAsciiUpper(int c) {
    return c >= 'A' && c <= 'Z';
}
constexpr bool IsAsciiLower(int c) {
    return c >= 'a' && c <= 'z';
}
constexpr bool IsAsciiAlpha(int c) {
    return IsAsciiUpper(c) || IsAsciiLower(c);
}
constexpr bool IsAsciiAlnum(int c) {
    return IsAsciiAlpha(c) || IsAsciiDigit(c);
}
constexpr bool IsAsciiSpace(int c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
constexpr bool IsAsciiPrint(int c) {
    return c >= ' ' && c <= '~';
}
constexpr bool IsAsciiPunct(int c) {
    return IsAsciiPrint(c) && c != ' ' && !IsAsciiAlnum(c);
}

constexpr char AsciiToLower(char c) {
    return IsAsciiUpper(c) ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr char AsciiToUpper(char c) {
    return IsAsciiLower(c) ? static_cast<char>(c - 'a' + 'A') : c;
}

/// 0 to 15, or -1 for anything that is not a hexadecimal digit.
constexpr int HexDigitValue(int c) {
    if (IsAsciiDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
constexpr bool IsHexDigit(int c) {
    return HexDigitValue(c) >= 0;
}

/// The lower-case digit for the low four bits of `value`.
constexpr char HexDigit(unsigned value) {
    return "0123456789abcdef"[value & 0xF];
}

/// How many bytes at the start of the text are ASCII. It looks at eight at a time.
inline size_t AsciiPrefixLength(std::string_view text) {
    constexpr uint64_t kHighBits = 0x8080808080808080;
    size_t length = 0;
    for (uint64_t word = 0; length + sizeof word <= text.size(); length += sizeof word) {
        std::memcpy(&word, text.data() + length, sizeof word);
        if (word & kHighBits) break;
    }
    while (length < text.size() && static_cast<uint8_t>(text[length]) < 0x80) ++length;
    return length;
}

std::string AsciiLowered(std::string_view text);
std::string AsciiUppered(std::string_view text);

bool EqualsNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);
bool EndsWithNoCase(std::string_view text, std::string_view suffix);
/// The offset of the first match, or `npos`.
size_t FindNoCase(std::string_view text, std::string_view needle);

/// Hash and equality of texts that ignore ASCII case, so that a map finds a key by any of its cases without making a
/// lowered copy of the text looked for.
struct NoCaseHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const;
};
struct NoCaseEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return EqualsNoCase(a, b); }
};

}  // namespace orvak
