#include "utils/strings/unicode/encodings.h"

#include <algorithm>
#include <cstring>

#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"
#include "utils/strings/unicode/utf8_sequence.h"

namespace orvak {
namespace {

/// Windows-1252 differs from Latin-1 only in the 32 bytes from here.
constexpr uint8_t kFirstSpecialByte = 0x80;
constexpr std::u16string_view kSpecialBytes =
    u"\u20AC\x81\u201A\u0192\u201E\u2026\u2020\u2021\u02C6\u2030\u0160\u2039\u0152\x8D\u017D\x8F"
    u"\x90\u2018\u2019\u201C\u201D\u2022\u2013\u2014\u02DC\u2122\u0161\u203A\u0153\x9D\u017E\u0178";

/// The highest code byte that has a meaning, apart from the mark itself.
constexpr uint8_t kLastTextCode = 45;

/// In ANSI text the mark is also a letter, so it counts as a mark only before a byte that could be its code.
bool StartsWithMark(std::string_view text) {
    const char next = CharAt(text, 1);
    return text.starts_with(kTextCodeMark) && (next == kTextCodeMark || static_cast<uint8_t>(next) <= kLastTextCode);
}

/// Hands `put` the UTF-8 of each character of the ANSI text in turn, or an internal code's mark as it stands. Each byte
/// is read before anything is put for it.
template <typename Put>
void ConvertAnsi(std::string_view text, TextCodes codes, Put put) {
    // Any other code byte is ASCII, and so comes through unchanged by itself.
    for (; !text.empty(); text.remove_prefix(1)) {
        if (codes == TextCodes::kNone || !StartsWithMark(text)) {
            char bytes[kMaxUtf8CharLength];
            const char* end = Utf8EncodeChar(bytes, AnsiToCodePoint(text.front()), sizeof bytes);
            put(std::string_view(bytes, static_cast<size_t>(end - bytes)));
            continue;
        }
        constexpr std::string_view kMarks = "\xFF\xFF";
        const bool doubled = CharAt(text, 1) == kTextCodeMark;
        if (doubled) text.remove_prefix(1);
        put(kMarks.substr(0, doubled ? 2 : 1));
    }
}

constexpr char32_t kFirstPrinted = 0x20;
constexpr char32_t kDelete = 0x7F;
constexpr char32_t kLastControl = 0x9F;

struct CodePointRange {
    char32_t first;
    char32_t last;
};

/// The format characters that change how the text around them reads while nothing of them is seen: the marks,
/// embeddings, overrides and isolates of direction, which show a name backwards from them on; the line and paragraph
/// separators; and the characters of no width. The joiners of no width, U+200C and U+200D, are kept: the letters of
/// some scripts, and many emoji, are written with them.
constexpr CodePointRange kUnseenFormats[] = {
    {0x061C, 0x061C},  // the Arabic letter mark
    {0x200B, 0x200B},  // the space of no width
    {0x200E, 0x200F},  // the marks of direction
    {0x2028, 0x2029},  // the line and paragraph separators
    {0x202A, 0x202E},  // the embeddings and overrides of direction
    {0x2060, 0x2064},  // the word joiner and the invisible operators
    {0x2066, 0x2069},  // the isolates of direction
    {0xFEFF, 0xFEFF},  // the no-break space of no width, which also marks a byte order
};

bool IsUnseenFormat(char32_t character) {
    return std::ranges::any_of(kUnseenFormats, [character](const CodePointRange& range) {
        return character >= range.first && character <= range.last;
    });
}

}  // namespace

bool IsTerminalControl(char32_t character, LineFeeds lineFeeds) {
    if (character == '\t' || (character == '\n' && lineFeeds == LineFeeds::kKept)) return false;
    return character < kFirstPrinted || (character >= kDelete && character <= kLastControl) ||
           IsUnseenFormat(character);
}

namespace {

/// Takes off one character, or an internal code with its mark, and tells whether a terminal would obey it.
bool ConsumeTerminalControl(std::string_view& text, TextEncoding encoding, LineFeeds lineFeeds) {
    if (text.size() > 1 && StartsWithMark(text)) {
        const char code = text[1];
        text.remove_prefix(2);
        return code != kTextCodeMark && IsTerminalControl(static_cast<uint8_t>(code), LineFeeds::kDropped);
    }
    if (encoding != TextEncoding::kAnsi) return IsTerminalControl(Utf8ReadChar(text), lineFeeds);
    const char byte = text.front();
    text.remove_prefix(1);
    return IsTerminalControl(AnsiToCodePoint(byte), lineFeeds);
}

}  // namespace

TextEncoding DetectEncoding(std::string_view text, TextCodes codes) {
    TextEncoding encoding = TextEncoding::kAscii;
    for (text.remove_prefix(AsciiPrefixLength(text)); !text.empty(); text.remove_prefix(AsciiPrefixLength(text))) {
        if (codes == TextCodes::kAllowed && text.size() > 1 && StartsWithMark(text)) {
            text.remove_prefix(2);
        } else if (IsValidUtf8Char(text)) {
            Utf8ReadChar(text);
            encoding = TextEncoding::kUtf8;
        } else {
            return TextEncoding::kAnsi;
        }
    }
    return encoding;
}

std::string SanitizeUtf8(std::string_view text) {
    return DetectEncoding(text) == TextEncoding::kAnsi ? Ansi2Utf8(text) : std::string(text);
}

std::string Ansi2Utf8(std::string_view text, TextCodes codes) {
    std::string converted;
    converted.reserve(text.size());
    ConvertAnsi(text, codes, [&](std::string_view bytes) { converted += bytes; });
    return converted;
}

size_t Ansi2Utf8Length(std::string_view text, TextCodes codes) {
    size_t length = 0;
    ConvertAnsi(text, codes, [&](std::string_view bytes) { length += bytes.size(); });
    return length;
}

void Ansi2Utf8InPlace(char* buffer, size_t length, size_t convertedLength, TextCodes codes) {
    // The text moves to the end of the buffer, and its conversion is written from the start: no character is longer
    // in ANSI than in UTF-8, so the writing never overtakes the reading.
    char* const text = buffer + convertedLength - length;
    std::memmove(text, buffer, length);
    char* out = buffer;
    ConvertAnsi({text, length}, codes, [&](std::string_view bytes) {
        std::memcpy(out, bytes.data(), bytes.size());
        out += bytes.size();
    });
}

std::string WithoutTerminalControls(std::string_view text, LineFeeds lineFeeds) {
    const TextEncoding encoding = DetectEncoding(text, TextCodes::kAllowed);
    std::string kept;
    kept.reserve(text.size());
    while (!text.empty()) {
        const std::string_view character = text;
        if (!ConsumeTerminalControl(text, encoding, lineFeeds))
            kept += character.substr(0, character.size() - text.size());
    }
    return kept;
}

std::string PartialAnsi2Utf8(std::string_view text) {
    std::string converted;
    for (size_t stray; (stray = FindInvalidUtf8(text, TextCodes::kAllowed)) != std::string_view::npos;) {
        converted += text.substr(0, stray);
        AppendUtf8Char(converted, AnsiToCodePoint(text[stray]));
        text.remove_prefix(stray + 1);
    }
    return converted.append(text);
}

std::optional<std::string> Utf82Ansi(std::string_view text) {
    std::string converted;
    for (const char16_t unit : Utf82Wide(text)) {
        const std::optional<char> byte = CodePointToAnsi(unit);
        if (!byte) return std::nullopt;
        converted += *byte;
    }
    return converted;
}

char32_t AnsiToCodePoint(char byte) {
    const auto value = static_cast<uint8_t>(byte);
    const size_t special = static_cast<size_t>(value) - kFirstSpecialByte;
    return special < kSpecialBytes.size() ? kSpecialBytes[special] : value;
}

std::optional<char> CodePointToAnsi(char32_t codePoint) {
    const auto lowByte = static_cast<char>(codePoint);
    if (AnsiToCodePoint(lowByte) == codePoint) return lowByte;
    const auto place = std::ranges::find(kSpecialBytes, codePoint);
    if (place == kSpecialBytes.end()) return std::nullopt;
    return static_cast<char>(kFirstSpecialByte + (place - kSpecialBytes.begin()));
}

std::u16string Utf82Wide(std::string_view text) {
    std::u16string wide;
    wide.reserve(text.size());
    while (!text.empty()) {
        const auto first = static_cast<uint8_t>(text.front());
        if (text.front() == kTextCodeMark) {
            if (CharAt(text, 1) == kTextCodeMark) wide += first;
            text.remove_prefix(std::min<size_t>(2, text.size()));
            continue;
        }
        Utf8Sequence sequence = ReadUtf8Sequence(text);
        if (sequence.length == 0) sequence = {first, 1};
        if (sequence.value < kFirstPairedCodePoint) {
            wide += static_cast<char16_t>(sequence.value);
        } else {
            wide += {HighSurrogateOf(sequence.value), LowSurrogateOf(sequence.value)};
        }
        text.remove_prefix(sequence.length);
    }
    return wide;
}

std::u16string Ansi2Wide(std::string_view text) {
    std::u16string wide;
    wide.reserve(text.size());
    for (const char byte : text) wide += static_cast<char16_t>(AnsiToCodePoint(byte));
    return wide;
}

std::string Wide2Utf8(std::u16string_view text) {
    std::string converted;
    AppendWideAsUtf8(converted, text);
    return converted;
}

void AppendWideAsUtf8(std::string& out, std::u16string_view text) {
    while (!text.empty()) {
        const bool paired = text.size() > 1 && IsHighSurrogate(text[0]) && IsLowSurrogate(text[1]);
        AppendUtf8Char(out, paired ? JoinSurrogates(text[0], text[1]) : text[0]);
        text.remove_prefix(paired ? 2 : 1);
    }
}

}  // namespace orvak
