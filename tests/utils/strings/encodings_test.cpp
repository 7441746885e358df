/*
 * Checks the conversions between UTF-8, UTF-16 and the Windows-1252 code page, the guess at a
 * text's encoding, and the UTF-8 helpers for stepping, spans and case. Conversions of whole ranges
 * are compared with what iconv gives, and the edge cases with tables of expected results. Several
 * functions also handle internal codes, which are a byte FF and the byte after it; whether such a
 * pair counts as a code or as plain text depends on the TextCodes argument.
 */
#include "utils/strings/unicode/encodings.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include "utils/strings/unicode/ascii.h"
#include "utils/strings/unicode/utf8.h"

namespace orvak {
namespace {

// Gives nothing when iconv meets input it cannot convert. The input is taken by value because
// iconv wants a pointer to bytes that are not const. Four bytes of output for one of input are
// enough for the conversions asked for here, and outLeft tells how many stayed unused.
std::optional<std::string> Iconv(const char* to, const char* from, std::string input) {
    std::string output(4 * input.size(), '\0');
    char* in = input.data();
    char* out = output.data();
    size_t inLeft = input.size();
    size_t outLeft = output.size();
    const iconv_t converter = iconv_open(to, from);
    const bool converted = iconv(converter, &in, &inLeft, &out, &outLeft) != static_cast<size_t>(-1);
    iconv_close(converter);
    if (!converted) return std::nullopt;
    return output.substr(0, output.size() - outLeft);
}

// The bytes are in the order of the machine, so comparing them with iconv's UTF-16LE and UTF-32LE
// needs a little-endian one.
template <typename Text>
std::string BytesOf(const Text& text) {
    return {reinterpret_cast<const char*>(text.data()), text.size() * sizeof text[0]};
}

TEST(Encodings, EveryCodePointConvertsAsIconvDoes) {
    std::u32string all;
    std::string utf8;
    for (char32_t codePoint = 1; codePoint <= kMaxCodePoint; ++codePoint) {
        // Surrogates are not characters on their own, and iconv would refuse the whole text
        // because of one.
        if (IsHighSurrogate(codePoint) || IsLowSurrogate(codePoint)) continue;
        all += codePoint;
        AppendUtf8Char(utf8, codePoint);
    }
    const std::u16string wide = Utf82Wide(utf8);
    // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both texts, of more than four
    // million bytes, on a failure.
    EXPECT_TRUE(utf8 == Iconv("UTF-8", "UTF-32LE", BytesOf(all)));
    EXPECT_TRUE(BytesOf(wide) == Iconv("UTF-16LE", "UTF-8", utf8));
    EXPECT_TRUE(Wide2Utf8(wide) == utf8);
    EXPECT_EQ(Utf8Length(utf8), all.size());
    EXPECT_EQ(DetectEncoding(utf8), TextEncoding::kUtf8);
}

TEST(Encodings, TheCodePageConvertsAsIconvDoes) {
    int undefined = 0;
    for (char32_t value = 1; value < 256; ++value) {
        const std::string byte(1, static_cast<char>(value));
        const std::optional<std::string> expected = Iconv("UTF-8", "WINDOWS-1252", byte);
        // Windows-1252 leaves the bytes 81, 8D, 8F, 90 and 9D without a character. iconv refuses
        // them, while Ansi2Utf8 must give the code point of the same number, so that the way back
        // still returns the byte.
        undefined += !expected;
        EXPECT_EQ(Ansi2Utf8(byte), expected.value_or(Utf8ToChar(value)));
        EXPECT_EQ(Wide2Utf8(Ansi2Wide(byte)), Ansi2Utf8(byte));
        EXPECT_EQ(Utf82Ansi(Ansi2Utf8(byte)), byte);
    }
    EXPECT_EQ(undefined, 5);
    EXPECT_EQ(Utf82Ansi("a\u0100"), std::nullopt);
}

TEST(Encodings, DetectsWhatIsNotUtf8) {
    using enum TextEncoding;
    // Overlong forms such as C0 80 do not count as UTF-8, but an encoded surrogate such as ED A0
    // 80 does. With codes allowed, FF 03 and FF FF are passed over and the rest decides: "a", FF,
    // 03, "b" is then ASCII. An FF at the end or before "z" is no code and still makes the text
    // ANSI.
    const struct {
        const char* text;
        TextEncoding plain;
        TextEncoding withCodes;
    } cases[] = {
        {"abc", kAscii, kAscii},
        {"\xE9", kAnsi, kAnsi},
        {"\xC0\x80", kAnsi, kAnsi},
        {"\xE0\x80\x80", kAnsi, kAnsi},
        {"\xED\xA0\x80", kUtf8, kUtf8},
        {"a\xFF\3b", kAnsi, kAscii},
        {"é\xFF\xFF", kAnsi, kUtf8},
        {"a\xFF", kAnsi, kAnsi},
        {"\xFFz", kAnsi, kAnsi},
        // Past the first words of eight bytes.
        {"abcdefgh\xE9", kAnsi, kAnsi},
        {"abcdefghijklmnop\xC3\xA9xyz", kUtf8, kUtf8},
        {"abcdefghijklmnopq", kAscii, kAscii},
    };
    for (const auto& [text, plain, withCodes] : cases) {
        EXPECT_EQ(DetectEncoding(text), plain) << text;
        EXPECT_EQ(DetectEncoding(text, TextCodes::kAllowed), withCodes) << text;
    }
}

TEST(Encodings, ConvertingWhereTheTextLiesGivesTheConversion) {
    using namespace std::string_literals;
    for (const TextCodes codes : {TextCodes::kNone, TextCodes::kAllowed}) {
        for (const std::string& text : {""s, "plain"s, "\x80"s, "caf\xE9 \x80\x9F!"s, std::string(300, '\xE9') + "z",
                                        "\xFF\3\xE9\xFF\xFF\xFF\xFFz\xFF"s}) {
            const std::string converted = Ansi2Utf8(text, codes);
            ASSERT_EQ(Ansi2Utf8Length(text, codes), converted.size()) << text;
            // The buffer gets exactly the room of the result. "caf\xE9 \x80\x9F!" has 8 bytes and
            // needs 12, since E9 and 9F become two bytes and 80 becomes the three of the euro
            // sign. Text grows as it is converted, so plain writing from the front would run over
            // bytes not yet read.
            std::string buffer = text + std::string(converted.size() - text.size(), '?');
            Ansi2Utf8InPlace(buffer.data(), text.size(), buffer.size(), codes);
            EXPECT_EQ(buffer, converted) << text;
        }
    }
}

TEST(Encodings, InternalCodesAreKeptOrDroppedButNeverConverted) {
    EXPECT_EQ(Ansi2Utf8("\xE9\xFF\3\xFFz", TextCodes::kAllowed), "é\xFF\3ÿz");
    EXPECT_EQ(PartialAnsi2Utf8("é\xE9\xFF\3"), "éé\xFF\3");
    // In wide text the code FF 05 is gone, the pair FF FF stands for one ÿ, the E9 that is not
    // UTF-8 is read as é, and the FF at the end gives nothing.
    EXPECT_EQ(Utf82Wide("\xFF\5a\xFF\xFF\xE9\xFF"), u"aÿé");
    EXPECT_EQ(Wide2Utf8(u"\xD800"), "\xED\xA0\x80");
}

TEST(Encodings, WhatATerminalWouldObeyIsLeftOutOfTypedText) {
    const struct {
        std::string_view typed, kept, keptWithLines;
    } cases[] = {
        {"a\tb\nc\rd\x7F", "a\tbcd", "a\tb\ncd"},
        {"a\u0085b\u009Bc\u00A0d", "abc\u00A0d", "abc\u00A0d"},
        // Direction, the separators of lines and paragraphs and the spaces of no width are obeyed unseen.
        {"report\u202Etxt.sh", "reporttxt.sh", "reporttxt.sh"},
        {"\u202A\u202B\u202C\u202D\u2066\u2067\u2068\u2069\u200E\u200F\u061Cx", "x", "x"},
        {"a\u200Bb\uFEFFc\u2060d", "abcd", "abcd"},
        {"one\u2028two\u2029three", "onetwothree", "onetwothree"},
        // The joiners are letters' business, and emoji are written with them.
        {"\U0001F469\u200D\U0001F52C \u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645",
         "\U0001F469\u200D\U0001F52C \u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645",
         "\U0001F469\u200D\U0001F52C \u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645"},
        // Text that is not UTF-8 is read as ANSI, whose bytes stand as they are.
        {"caf\xE9\x9B\x85", "caf\xE9\x9B\x85", "caf\xE9\x9B\x85"},
    };
    for (const auto& [typed, kept, keptWithLines] : cases) {
        EXPECT_EQ(WithoutTerminalControls(typed), kept) << typed;
        EXPECT_EQ(WithoutTerminalControls(typed, LineFeeds::kKept), keptWithLines) << typed;
    }
}

TEST(Utf8, MalformedBytesReadAsTheReplacementCharacter) {
    const struct {
        const char* text;
        char32_t codePoint;
        size_t length;
    } cases[] = {
        {"", 0, 0},
        {"\xC3Z", kReplacementChar, 1},
        {"\xE2\x82", kReplacementChar, 1},
        {"\xE0\x80\x80", kReplacementChar, 3},
        {"\xF8\x88\x80\x80\x80", kReplacementChar, 1},
        {"\xF4\x90\x80\x80", 0x110000, 4},
    };
    for (const auto& [text, codePoint, length] : cases) {
        const char* cursor = text;
        EXPECT_EQ(Utf8Char(cursor), codePoint);
        EXPECT_EQ(cursor, text + length);
    }
    // Two stray continuation bytes count as malformed, and so does a lead byte with nothing behind
    // it. A U+FFFD properly written in the text does not, although malformed bytes are read as
    // that same character.
    EXPECT_EQ(Utf8MalformedSpan("\x80\x80z"), 2u);
    EXPECT_EQ(Utf8MalformedSpanBack("a\xC3"), 1u);
    EXPECT_EQ(Utf8MalformedSpanBack("a\uFFFD"), 0u);

    char room[2];
    // The euro sign takes three bytes in UTF-8, one more than there is room for.
    EXPECT_EQ(Utf8EncodeChar(room, U'€', sizeof room), nullptr);
}

TEST(Utf8, StepsAndSpansGoByWholeCharacters) {
    EXPECT_EQ(Utf8Advance("éa", 1), 2u);
    EXPECT_EQ(Utf8Advance("éa", 3), std::nullopt);
    EXPECT_EQ(Utf8AdvanceBack("aé", 1), 1u);
    EXPECT_EQ(Utf8AdvanceBack("aé", 3), std::nullopt);
    // è and é are C3 A8 and C3 A9. A search by bytes would stop at the C3 of è and give 1 here,
    // and in the next line it would count that C3 and give 4. By characters both spans are 3
    // bytes.
    EXPECT_EQ(Utf8SpanExcluding("aèéb", "é"), 3u);
    EXPECT_EQ(Utf8SpanIncluding("éaè", "aé"), 3u);
    EXPECT_EQ(Utf8SpaceSpan(" \u200Bx "), 4u);
    // à ends in the byte A0, as the no-break space does, but must not be taken for a space. The
    // span is 2 bytes for U+00A0 and 1 for the tab.
    EXPECT_EQ(Utf8SpaceSpanBack("à\u00A0\t"), 3u);
}

TEST(Utf8, MapsCaseOneToOne) {
    // A character maps to a single character or stays: DF, whose usual capital is "SS", is kept.
    // The mappings are therefore no inverses, as 1E9E goes down to DF but DF does not go back up.
    const struct {
        char32_t codePoint, lower, upper;
    } cases[] = {
        {0x130, 'i', 0x130}, {0x1C5, 0x1C5, 0x1C4},    {0x1C6, 0x1C6, 0x1C4},
        {0xDF, 0xDF, 0xDF},  {0x1E9E, 0xDF, 0x1E9E},   {0x1F80, 0x1F80, 0x1F88},
        {0xFF, 0xFF, 0x178}, {0xA7C7, 0xA7C7, 0xA7C7}, {0x1E900, 0x1E922, 0x1E900},
    };
    for (const auto& [codePoint, lower, upper] : cases) {
        EXPECT_EQ(UnicodeToLower(codePoint), lower);
        EXPECT_EQ(UnicodeToUpper(codePoint), upper);
    }

    // Lengths change on the way: U+023A grows from 2 bytes to 3 and U+2126 shrinks from 3 to 2,
    // while the stray E9 between them is kept. Mapping in place at fixed positions would garble
    // this.
    std::string text = "\u023A\xE9\u2126B";
    EXPECT_TRUE(Utf8MakeLower(text));
    EXPECT_EQ(text, "\u2C65\xE9\u03C9b");
    EXPECT_FALSE(Utf8MakeLower(text));

    // ASCII is mapped in place up to the first other byte, and whether anything changed counts both parts.
    const struct {
        const char* text;
        const char* upper;
        bool changes;
    } kUpperCases[] = {
        {"", "", false},
        {"KNIGHT 12 FOR", "KNIGHT 12 FOR", false},
        {"knight 12", "KNIGHT 12", true},
        {"ab\xC3\x89", "AB\xC3\x89", true},
        {"AB\xC3\xA9", "AB\xC3\x89", true},
        {"AB\xC3\x89x", "AB\xC3\x89X", true},
        {"AB\xC3\x89", "AB\xC3\x89", false},
        {"goblin 12 hits knight \xC3\xA9 at", "GOBLIN 12 HITS KNIGHT \xC3\x89 AT", true},
    };
    for (const auto& example : kUpperCases) {
        std::string upper = example.text;
        EXPECT_EQ(Utf8MakeUpper(upper), example.changes) << example.text;
        EXPECT_EQ(upper, example.upper);
    }

    // Every ASCII byte, in every place of a word of eight.
    for (size_t shift = 0; shift < 8; ++shift) {
        std::string ascii(shift, ' ');
        for (int byte = 1; byte < 0x80; ++byte) ascii += static_cast<char>(byte);
        std::string upper = ascii;
        std::string lower = ascii;
        Utf8MakeUpper(upper);
        Utf8MakeLower(lower);
        // The mapping of single bytes is the reference for the mapping of whole strings.
        for (size_t at = 0; at < ascii.size(); ++at) {
            EXPECT_EQ(upper[at], AsciiToUpper(ascii[at])) << at;
            EXPECT_EQ(lower[at], AsciiToLower(ascii[at])) << at;
        }
    }

    EXPECT_EQ(Utf8CompareNoCaseN("ÉCOLE", "école"), 0);
    EXPECT_EQ(Utf8CompareNoCaseN("Ab", "aX", 1), 0);
    EXPECT_EQ(Utf8CompareNoCaseN("a", "ab"), -1);
}

}  // namespace
}  // namespace orvak
