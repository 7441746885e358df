#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "utils/strings/unicode/utf8.h"

/// Conversions at the library's borders, between UTF-8, UTF-16 and "ANSI" text, which is always Windows-1252.
namespace orvak {

enum class TextEncoding : uint8_t {
    kAscii = 0,
    kAnsi = 1,  ///< Anything that is not valid UTF-8.
    kUtf8 = 2,  ///< Valid, with at least one character beyond ASCII.
};

TextEncoding DetectEncoding(std::string_view text, TextCodes codes = TextCodes::kNone);

/// The text itself when it is valid UTF-8, else its conversion from ANSI.
std::string SanitizeUtf8(std::string_view text);

/// With codes allowed, the internal codes are kept as they are instead of being read as letters.
std::string Ansi2Utf8(std::string_view text, TextCodes codes = TextCodes::kNone);
/// The length of `Ansi2Utf8(text, codes)`.
size_t Ansi2Utf8Length(std::string_view text, TextCodes codes = TextCodes::kNone);
/// The `length` bytes at the start of a buffer of `convertedLength`, their `Ansi2Utf8Length`, become their conversion
/// there, so that a long text is never held beside it.
void Ansi2Utf8InPlace(char* buffer, size_t length, size_t convertedLength, TextCodes codes = TextCodes::kNone);
/// For a mixture: keeps what is valid UTF-8, and internal codes, and converts each other byte.
std::string PartialAnsi2Utf8(std::string_view text);
/// None when a character has no ANSI form. Internal codes are dropped.
std::optional<std::string> Utf82Ansi(std::string_view text);

enum class LineFeeds : bool { kDropped, kKept };

/// Whether a terminal that shows the character would obey it instead: the controls but the tab (and the line feed where
/// line feeds are kept), DEL, the controls from U+0080 on, and the format characters that reorder, break or hide the
/// text around them unseen (the controls of direction, the line and paragraph separators, the spaces of no width).
bool IsTerminalControl(char32_t character, LineFeeds lineFeeds);

/// Typed text without what a terminal that shows it would obey (`IsTerminalControl`), read as the text's encoding gives
/// it. An internal code whose code is a control goes with its mark.
std::string WithoutTerminalControls(std::string_view text, LineFeeds lineFeeds = LineFeeds::kDropped);

/// The five bytes that the code page leaves undefined stand for the code points of the same value.
char32_t AnsiToCodePoint(char byte);
std::optional<char> CodePointToAnsi(char32_t codePoint);

/// Internal codes are dropped, and a malformed byte becomes the unit of the same value.
std::u16string Utf82Wide(std::string_view text);
std::u16string Ansi2Wide(std::string_view text);
std::string Wide2Utf8(std::u16string_view text);
void AppendWideAsUtf8(std::string& out, std::u16string_view text);

constexpr bool IsHighSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
constexpr bool IsLowSurrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}
inline constexpr char32_t kFirstPairedCodePoint = 0x10000;

constexpr char16_t HighSurrogateOf(char32_t codePoint) {
    return static_cast<char16_t>(0xD800 + ((codePoint - kFirstPairedCodePoint) >> 10));
}
constexpr char16_t LowSurrogateOf(char32_t codePoint) {
    return static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF));
}
constexpr char32_t JoinSurrogates(char32_t high, char32_t low) {
    return kFirstPairedCodePoint + ((high & 0x3FF) << 10) + (low & 0x3FF);
}

}  // namespace orvak
