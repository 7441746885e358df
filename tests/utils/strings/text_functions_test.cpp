/*
 * Pins down exact results of the text, formatting and number helpers, mostly on edge cases: null
 * texts, bytes above 0x7F, embedded zero bytes, overflow and input that is cut short. The number
 * readers report how many characters they took along with the value, so trailing text is not an
 * error. Writers are checked against literal text, against printf formatting or by reading the
 * text back. The sort is checked against a stable sort that uses the same case-blind comparison.
 */
#include "utils/strings/text_functions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "utils/strings/format.h"
#include "utils/strings/number_text.h"

namespace orvak {
namespace {

// StrCmpSafe takes bytes as unsigned, so 0x61 is below 0xE9, while StrNCmpSafe takes them as
// signed, where 0xE9 is -23. StrICmpSafe folds to upper case: '_' (0x5F) is above 'A' (0x41) but
// would be below 'a' (0x61).
TEST(TextFunctions, EachComparisonHasItsOwnOrder) {
    EXPECT_EQ(StrCmpSafe(nullptr, ""), -1);
    EXPECT_EQ(StrICmpSafe(nullptr, nullptr), 0);
    EXPECT_EQ(StrCmpSafe("a", "\xE9"), -1);
    EXPECT_EQ(StrNCmpSafe("a", "\xE9", 1), 1);
    EXPECT_EQ(StrICmpSafe("_", "a"), 1);
    // The end of a text comes before any further byte, even 0xE9, which this order puts before the
    // letters.
    EXPECT_EQ(StrICmpSafe("a", "A\xE9"), -1);
    EXPECT_EQ(StrNICmpSafe("abX", "ABy", 2), 0);
    EXPECT_EQ(StrCmpKey("Red Dragon", "red_dragon"), 0);
    EXPECT_EQ(StrCmpKey("a1", "a@"), -1);
}

TEST(TextFunctions, RemovesOnlyWholeRepeatedLines) {
    std::string text = "abc\nab\nabc\n\n\nab";
    // "ab" is kept although "abc" begins with it, and both empty lines stay. The last "ab" goes,
    // but the line feed before it remains.
    RemoveDuplicateLines(text);
    EXPECT_EQ(text, "abc\nab\n\n\n");
}

TEST(TextFunctions, ConsumesUpToTheFirstOfAnyStop) {
    struct Case {
        std::string_view text, stops, piece, rest;
    };
    // The stops are a set of characters: the earliest one in the text ends the piece, whatever its
    // place in the set, and it stays in the rest. Without a stop the whole text is taken.
    constexpr Case kCases[] = {
        {"ab[c\\d", "\\[", "ab", "[c\\d"},
        {"ab\\c[d", "\\[", "ab", "\\c[d"},
        {"[ab", "\\[", "", "[ab"},
        {"abc", "\\[", "abc", ""},
        {"abc", "", "abc", ""},
        {"", "x", "", ""},
        {std::string_view("a\0b", 3), std::string_view("\0", 1), "a", std::string_view("\0b", 2)},
    };
    for (const Case& c : kCases) {
        std::string_view text = c.text;
        EXPECT_EQ(ConsumeUntil(text, c.stops), c.piece) << c.text;
        EXPECT_EQ(text, c.rest) << c.text;
    }
}

TEST(TextFunctions, OnlyAnEscapedLineFeedSwallowsACarriageReturn) {
    std::string decoded;
    // Ends only if each call takes something off the text, so the unfinished "%4" has to come out
    // as it stands.
    for (std::string_view text = "%0D%0a+%0D\n%4"; !text.empty();) UrlDecodeChar(text, decoded);
    EXPECT_EQ(decoded, "\n \r\n%4");
}

TEST(Format, HandlesEveryLengthAroundItsFirstBuffer) {
    // A result has width + 1 characters, so the lengths run from 506 to 520, across 512.
    for (int width = 505; width < 520; ++width) {
        EXPECT_EQ(StrFormat("%*d%s", width, 7, "!"), std::string(width - 1, ' ') + "7!");
    }
}

TEST(NumberText, WritesWholeNumbersInFullAsFarAsTheyAreExact) {
    EXPECT_EQ(NumberText(16777216.0f), "16777216");
    // Past 2^24 = 16777216 a float no longer holds every whole number, so six significant digits
    // are written, even though 16777218 itself is exact.
    EXPECT_EQ(NumberText(16777218.0f), "1.67772e+07");
    EXPECT_EQ(NumberText(1e15), "1000000000000000");
    EXPECT_EQ(NumberText(0.1f), "0.1");
    EXPECT_EQ(NumberText(-0.0f), "0");
    EXPECT_EQ(NumberText(-NAN), "nan");
    EXPECT_EQ(NumberText(-INFINITY), "-inf");
    // %g takes a precision of 0 as 1, and 900 digits are more than any double has.
    for (const int digits : {0, 1, 8, 17, 900}) {
        EXPECT_EQ(GeneralNumberText(-1.0 / 3e300, digits), StrFormat("%.*g", digits, -1.0 / 3e300));
    }
}

TEST(NumberText, WritesAFloatSoThatItReadsBackTheSameThroughADouble) {
    EXPECT_EQ(RoundTripNumberText(1234567.5f), "1234567.5");
    EXPECT_EQ(RoundTripNumberText(3.14159274f), "3.1415927");
    EXPECT_EQ(RoundTripNumberText(0.1f), "0.1");
    // Floats spread over every exponent, the smallest and largest among them.
    for (uint64_t bits = 1; bits < 0x7F800000; bits += 997) {
        const float number = std::bit_cast<float>(static_cast<uint32_t>(bits));
        const std::string text = RoundTripNumberText(-number);
        ASSERT_EQ(static_cast<float>(ParseDouble(text).value), -number) << text;
        ASSERT_LE(text.size(), 16u) << text;
    }
}

TEST(NumberText, ReadsIntegersAndClampsThem) {
    const struct {
        const char* text;
        int base;
        int32_t value;
        size_t length;
    } cases[] = {
        {" -12x", 10, -12, 4},
        {"+-1", 10, 0, 0},
        {"2147483648", 10, INT32_MAX, 10},
        {"-2147483648", 10, INT32_MIN, 11},
        {"-99999999999999999999", 10, INT32_MIN, 21},
        {"0x1F", kBaseFromPrefix, 31, 4},
        {"017", kBaseFromPrefix, 15, 3},
        {"0x", 16, 0, 1},
    };
    for (const auto& [text, base, value, length] : cases) {
        EXPECT_EQ(ParseInt32(text, base).value, value) << text;
        EXPECT_EQ(ParseInt32(text, base).length, length) << text;
    }
    EXPECT_EQ(ParseU32("-1").value, UINT32_MAX);
    EXPECT_EQ(ParseU32("4294967296").value, UINT32_MAX);
}

TEST(NumberText, ReadsOnlyDecimalFloats) {
    EXPECT_EQ(ParseDouble(" -.5e1x").value, -5);
    // An exponent without digits is left unread, so the number is the "2" alone.
    EXPECT_EQ(ParseDouble("2e+").length, 1u);
    EXPECT_EQ(ParseDouble("0x10").length, 1u);
    EXPECT_EQ(ParseDouble("1e999").value, INFINITY);
    EXPECT_FALSE(ParseDouble("inf") || ParseDouble(".") || ParseDouble(""));
}

TEST(NumberText, GroupsDigitsAndScalesSizes) {
    EXPECT_EQ(GroupDigits("abc1234567.8901e+1234, 12345"), "abc1,234,567.8901e+1234, 12,345");
    const std::pair<uint32_t, const char*> sizes[] = {
        {1023, "1,023 B"}, {1536, "1.5 KB"}, {1023700, "1,000 KB"}, {1048575, "1,024 KB"}, {UINT32_MAX, "4 GB"}};
    for (const auto& [bytes, text] : sizes) EXPECT_EQ(FormatByteSize(bytes), text);
}

TEST(TextFunctions, SortsWithoutRegardToCase) {
    const char* const given[] = {"b", "A", nullptr, "a", "\xE9", "B"};
    std::vector<const char*> texts(std::begin(given), std::end(given));
    SortTextsNoCase(texts);
    EXPECT_EQ(texts, (std::vector{given[2], given[4], given[1], given[3], given[0], given[5]}));
}

TEST(TextFunctions, SortsAnyNumberOfTextsAndKeepsTheOrderOfEqualOnesInShortRanges) {
    static const char* const kWords[] = {nullptr, "a", "A", "ab", "Ab", "b", "B", "ba", "\xE9", "", "c"};
    std::mt19937 random(5);
    for (size_t count = 0; count < 300; count += 1 + count / 8) {
        std::vector<const char*> texts(count);
        for (const char*& text : texts) text = kWords[random() % std::size(kWords)];
        std::vector<const char*> expected = texts;
        std::ranges::stable_sort(expected, [](const char* a, const char* b) { return StrICmpSafe(a, b) < 0; });

        SortTextsNoCase(texts);
        const auto isBefore = [](const char* a, const char* b) { return StrICmpSafe(a, b) < 0; };
        ASSERT_TRUE(std::ranges::is_sorted(texts, isBefore)) << count;
        ASSERT_TRUE(std::ranges::is_permutation(texts, expected)) << count;
        // Vectors of pointers compare by address, so this tells "a" from "A". Longer ranges may
        // reorder equal texts and are held only to sorted order and the same contents.
        if (count <= 32) {
            EXPECT_EQ(texts, expected) << count;
        }
    }
}

// A long range of equal texts is done after one pass, which has only moved the two pivots to the ends.
TEST(TextFunctions, ALongRangeOfEqualTextsTakesOnePass) {
    // 33 is one more than the longest range that keeps equal texts in order. The vector gets its
    // full size before any c_str() is taken, since growing it could move the short texts and leave
    // the pointers dangling.
    std::vector<std::string> words(33);
    for (size_t index = 0; index < words.size(); ++index) words[index] = index % 2 ? "a" : "A";
    std::vector<const char*> texts;
    for (const std::string& word : words) texts.push_back(word.c_str());
    std::vector<const char*> expected = texts;
    std::swap(expected[0], expected[10]);
    std::swap(expected[32], expected[22]);
    SortTextsNoCase(texts);
    EXPECT_EQ(texts, expected);
}

}  // namespace
}  // namespace orvak
