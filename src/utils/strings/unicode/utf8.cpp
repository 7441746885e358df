/*
 * Reads, writes, measures and searches UTF-8 held in views, keeping no state between calls. Code
 * that needs a character's value goes through Utf8DecodeChar, which always gives an answer and
 * takes at least one byte of a text that is not empty, so loops over damaged text still end. Code
 * that needs only boundaries splits before each byte that is not a continuation byte, without
 * checking that the pieces are well formed. Validity is judged apart from both, by
 * ValidCharLength, the one place where text codes matter.
 */
#include "utils/strings/unicode/utf8.h"

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <cstring>

#include "utils/strings/unicode/utf8_sequence.h"

namespace orvak {
namespace {

constexpr size_t npos = std::string_view::npos;

/// Takes a byte and the continuation bytes after it, however many, off a text that is not empty.
std::string_view ConsumeCharBytes(std::string_view& text) {
    size_t length = 1;
    while (length < text.size() && IsUtf8Continuation(text[length])) ++length;
    const std::string_view bytes = text.substr(0, length);
    text.remove_prefix(length);
    return bytes;
}

/// The same off its end.
std::string_view ConsumeLastCharBytes(std::string_view& text) {
    // The text must not be empty, or this would wrap. The search stops at the first byte even if
    // that is a continuation byte, so a piece may lack its lead byte.
    size_t start = text.size() - 1;
    while (start > 0 && IsUtf8Continuation(text[start])) --start;
    const std::string_view bytes = text.substr(start);
    text.remove_suffix(bytes.size());
    return bytes;
}

/// The length of the run of characters at the end of a text that pass `test`, which is given their bytes.
template <typename Test>
size_t SpanBack(std::string_view text, Test test) {
    size_t length = 0;
    while (!text.empty()) {
        const std::string_view bytes = ConsumeLastCharBytes(text);
        if (!test(bytes)) break;
        length += bytes.size();
    }
    return length;
}

size_t SpanOfSet(std::string_view text, std::string_view set, bool inSet) {
    std::bitset<256> setBytes;
    for (const char byte : set) setBytes.set(static_cast<uint8_t>(byte));

    size_t length = 0;
    while (!text.empty()) {
        const std::string_view bytes = ConsumeCharBytes(text);
        // The bit table rejects most bytes cheaply and settles pieces of one byte. A longer piece
        // needs the search too, since characters share lead bytes: é (C3 A9) in the set also marks
        // C3, which è (C3 A8) starts with.
        const bool found =
            setBytes[static_cast<uint8_t>(bytes.front())] && (bytes.size() == 1 || set.find(bytes) != npos);
        if (found != inSet) break;
        length += bytes.size();
    }
    return length;
}

bool StartsWithFolded(std::string_view text, std::string_view prefix) {
    while (!prefix.empty()) {
        if (text.empty() || UnicodeToLower(Utf8ReadChar(text)) != UnicodeToLower(Utf8ReadChar(prefix))) return false;
    }
    return true;
}

/// The length of the well-formed character at the start of a text, or 0.
size_t ValidCharLength(std::string_view text, TextCodes codes) {
    if (text.empty()) return 0;
    // Only the mark is measured, so the code byte after it is judged as the next character.
    if (text.front() == kTextCodeMark) return codes == TextCodes::kAllowed ? 1 : 0;
    const Utf8Sequence sequence = ReadUtf8Sequence(text);
    return sequence.IsOverlong() ? 0 : sequence.length;
}

}  // namespace

DecodedChar Utf8DecodeChar(std::string_view text) {
    if (text.empty()) return {0, 0};
    const Utf8Sequence sequence = ReadUtf8Sequence(text);
    // A length of 0 is kept for empty text; a malformed byte counts as one, so that callers move
    // on.
    if (sequence.length == 0) return {kReplacementChar, 1};
    return {sequence.IsOverlong() ? kReplacementChar : sequence.value, sequence.length};
}

char32_t Utf8ReadChar(std::string_view& text) {
    const DecodedChar decoded = Utf8DecodeChar(text);
    text.remove_prefix(decoded.length);
    return decoded.codePoint;
}

char32_t Utf8Char(const char*& cursor) {
    // The string must end in a zero byte. The bounded strnlen stops there, so nothing past it is
    // read, and at the end the cursor stays put and 0 comes back.
    const DecodedChar decoded = Utf8DecodeChar({cursor, strnlen(cursor, kMaxUtf8CharLength)});
    cursor += decoded.length;
    return decoded.codePoint;
}

size_t Utf8EncodedLength(char32_t codePoint) {
    return ShortestUtf8Length(codePoint > kMaxCodePoint ? kReplacementChar : codePoint);
}

char* Utf8EncodeChar(char* out, char32_t codePoint, size_t room) {
    // Nothing is written when the room is too small. The length is that of the replacement
    // character when the code point is out of range, matching what is written below.
    if (room < Utf8EncodedLength(codePoint)) return nullptr;
    return WriteUtf8Sequence(out, codePoint > kMaxCodePoint ? kReplacementChar : codePoint);
}

void AppendUtf8Char(std::string& text, char32_t codePoint) {
    char bytes[kMaxUtf8CharLength];
    text.append(bytes, Utf8EncodeChar(bytes, codePoint, sizeof bytes));
}

std::string Utf8ToChar(char32_t codePoint) {
    std::string text;
    // Zero and out-of-range values give an empty string here, where AppendUtf8Char would write a
    // character.
    if (codePoint != 0 && codePoint <= kMaxCodePoint) AppendUtf8Char(text, codePoint);
    return text;
}

size_t Utf8Length(std::string_view text) {
    // Each character has one byte that is not a continuation: "a€" is 4 bytes, 2 of them
    // continuations, so 2 characters.
    return text.size() - static_cast<size_t>(std::ranges::count_if(text, IsUtf8Continuation));
}

std::optional<size_t> Utf8Advance(std::string_view text, size_t count) {
    size_t offset = 0;
    for (; count > 0; --count) {
        if (text.empty()) return std::nullopt;
        offset += ConsumeCharBytes(text).size();
    }
    return offset;
}

std::optional<size_t> Utf8AdvanceBack(std::string_view text, size_t count) {
    for (; count > 0; --count) {
        // A piece that begins with a continuation byte means the start of the text was reached
        // inside a character. What remains of the text ends where the last piece began, so its
        // size is the offset.
        if (text.empty() || IsUtf8Continuation(ConsumeLastCharBytes(text).front())) return std::nullopt;
    }
    return text.size();
}

size_t Utf8FindChar(std::string_view text, char32_t codePoint) {
    // Zero finds the end of the text, as strchr finds the terminator; another character that is
    // absent gives npos.
    if (codePoint == 0) return text.size();
    std::string bytes;
    AppendUtf8Char(bytes, codePoint);
    return text.find(bytes);
}

size_t Utf8FindNoCase(std::string_view text, std::string_view needle) {
    for (std::string_view rest = text;; Utf8ReadChar(rest)) {
        // Testing before the check for an empty rest lets an empty needle match at 0 even in an
        // empty text.
        if (StartsWithFolded(rest, needle)) return text.size() - rest.size();
        if (rest.empty()) return npos;
    }
}

int Utf8CompareNoCaseN(std::string_view a, std::string_view b, size_t limit) {
    // The limit counts bytes of `a`, not characters, and a character begun below it is compared
    // whole: with a limit of 1, a two-byte é is still read in full.
    for (const size_t length = a.size(); length - a.size() < limit;) {
        if (a.empty() || b.empty()) return !a.empty() - !b.empty();
        const char32_t fromA = Utf8ReadChar(a);
        const char32_t fromB = Utf8ReadChar(b);
        if (UnicodeToLower(fromA) != UnicodeToLower(fromB)) return fromA < fromB ? -1 : 1;
    }
    return 0;
}

size_t Utf8SpanIncluding(std::string_view text, std::string_view set) {
    return SpanOfSet(text, set, true);
}

size_t Utf8SpanExcluding(std::string_view text, std::string_view set) {
    return SpanOfSet(text, set, false);
}

bool IsUnicodeSpace(char32_t codePoint) {
    // Must stay in ascending order for the binary search.
    static constexpr char32_t kLoneSpaces[] = {0x85,   0xA0,   0x1680, 0x180E, 0x2028, 0x2029,
                                               0x202F, 0x205F, 0x2060, 0x3000, 0xFEFF};
    if (codePoint < 0x80) return codePoint <= ' ';
    return (codePoint >= 0x2000 && codePoint <= 0x200D) || std::ranges::binary_search(kLoneSpaces, codePoint);
}

size_t Utf8SpaceSpan(std::string_view text) {
    size_t length = 0;
    for (std::string_view rest = text; !rest.empty() && IsUnicodeSpace(Utf8ReadChar(rest));) {
        // Set only after a space has passed, because the test has already taken the failing
        // character off `rest`.
        length = text.size() - rest.size();
    }
    return length;
}

size_t Utf8SpaceSpanBack(std::string_view text) {
    // The piece must be used up by one read: a space followed by a stray continuation byte leaves
    // a byte over and ends the run.
    return SpanBack(text, [](std::string_view bytes) { return IsUnicodeSpace(Utf8ReadChar(bytes)) && bytes.empty(); });
}

bool IsValidUtf8Char(std::string_view text, TextCodes codes) {
    return ValidCharLength(text, codes) != 0;
}

size_t FindInvalidUtf8(std::string_view text, TextCodes codes) {
    for (size_t offset = 0; offset < text.size();) {
        const size_t length = ValidCharLength(text.substr(offset), codes);
        if (length == 0) return offset;
        offset += length;
    }
    return npos;
}

size_t Utf8MalformedSpan(std::string_view text) {
    std::string_view rest = text;
    while (!rest.empty() && !IsValidUtf8Char(rest, TextCodes::kAllowed)) Utf8ReadChar(rest);
    return text.size() - rest.size();
}

size_t Utf8MalformedSpanBack(std::string_view text) {
    return SpanBack(text,
                    [](std::string_view bytes) { return ValidCharLength(bytes, TextCodes::kAllowed) != bytes.size(); });
}

}  // namespace orvak
