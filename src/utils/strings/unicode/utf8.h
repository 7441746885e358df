#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

/// UTF-8 text, character by character. Malformed bytes never fail: they read as U+FFFD. Surrogates and values up to
/// U+1FFFFF are let through. Offsets and lengths count bytes.
namespace orvak {

inline constexpr char32_t kReplacementChar = 0xFFFD;
inline constexpr char32_t kMaxCodePoint = 0x10FFFF;
inline constexpr size_t kMaxUtf8CharLength = 4;

/// The byte that begins a two-byte internal code in formatted text. It never occurs in UTF-8 proper.
inline constexpr char kTextCodeMark = '\xFF';

/// Whether a text may hold internal codes, so that `kTextCodeMark` is not a fault in it.
enum class TextCodes : bool { kNone, kAllowed };

constexpr bool IsUtf8Continuation(char byte) {
    return (byte & 0xC0) == 0x80;
}

struct DecodedChar {
    char32_t codePoint;
    size_t length;
};

/// The first character of a text; {0, 0} for an empty one.
DecodedChar Utf8DecodeChar(std::string_view text);
/// Takes the first character off a text; 0 at its end.
char32_t Utf8ReadChar(std::string_view& text);
/// The same for a NUL-terminated text, where the cursor stays on the terminator.
char32_t Utf8Char(const char*& cursor);

// A code point beyond `kMaxCodePoint` is encoded as U+FFFD.
size_t Utf8EncodedLength(char32_t codePoint);
/// Returns the end of what was written; null, with nothing written, when `room` is too small.
char* Utf8EncodeChar(char* out, char32_t codePoint, size_t room);
void AppendUtf8Char(std::string& text, char32_t codePoint);
/// One character as a text; empty for 0 and beyond `kMaxCodePoint`.
std::string Utf8ToChar(char32_t codePoint);

/// The number of characters.
size_t Utf8Length(std::string_view text);
/// The offset after the first `count` characters; none when the text has fewer.
std::optional<size_t> Utf8Advance(std::string_view text, size_t count);
/// The offset before the last `count` characters; none when the text has fewer.
std::optional<size_t> Utf8AdvanceBack(std::string_view text, size_t count);

/// The offset of the first match, or `npos`. The code point 0 is found at the end of the text.
size_t Utf8FindChar(std::string_view text, char32_t codePoint);
size_t Utf8FindNoCase(std::string_view text, std::string_view needle);
/// -1, 0 or 1, looking at the characters that begin in the first `limit` bytes of `a`.
int Utf8CompareNoCaseN(std::string_view a, std::string_view b, size_t limit = std::string_view::npos);

/// The length of the leading run of characters that are in `set`, or are not.
size_t Utf8SpanIncluding(std::string_view text, std::string_view set);
size_t Utf8SpanExcluding(std::string_view text, std::string_view set);

/// Control characters and zero-width characters count as white space.
bool IsUnicodeSpace(char32_t codePoint);
/// The length of the white space at the start of a text, or at its end.
size_t Utf8SpaceSpan(std::string_view text);
size_t Utf8SpaceSpanBack(std::string_view text);

/// Whether a well-formed character begins the text.
bool IsValidUtf8Char(std::string_view text, TextCodes codes = TextCodes::kNone);
/// The offset of the first byte that begins no well-formed character, or `npos`.
size_t FindInvalidUtf8(std::string_view text, TextCodes codes = TextCodes::kNone);
/// The length of the malformed bytes at the start of a text, or at its end.
size_t Utf8MalformedSpan(std::string_view text);
size_t Utf8MalformedSpanBack(std::string_view text);

/// The one-to-one case mappings of Unicode 12.1.
char32_t UnicodeToLower(char32_t codePoint);
char32_t UnicodeToUpper(char32_t codePoint);
inline bool IsUnicodeLower(char32_t codePoint) {
    return UnicodeToUpper(codePoint) != codePoint;
}

/// Maps every character, leaving malformed bytes alone; the length may change. True when anything did.
bool Utf8MakeLower(std::string& text);
bool Utf8MakeUpper(std::string& text);

}  // namespace orvak
