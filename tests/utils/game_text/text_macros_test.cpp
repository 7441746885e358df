/*
 * Parses text macros into two-byte codes, turns codes back into source, strips them, and checks
 * the articles and ordinals that such texts use. Parse feeds the parser and Readable makes its
 * output printable, so that a table can state a code as "{23}". Codes written directly as bytes
 * begin with 0xFF, followed by the code's number.
 */
#include "utils/game_text/text_macros.h"

#include <gtest/gtest.h>

#include "support/allocation_faults.h"
#include "support/debug_recorder.h"
#include "utils/game_text/grammar.h"
#include "utils/game_text/text_codes.h"
#include "utils/strings/text_functions.h"

namespace orvak {
namespace {

/// With each code as its number in braces.
std::string Readable(std::string_view text) {
    std::string readable;
    // A code takes two bytes: the i++ in the body steps over the mark and the loop's own ++i over
    // the number. Thus "a\xFF\x17z" reads "a{23}z"; without the extra step the number byte would
    // be printed again as text.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == kTextCodeMark) {
            readable += "{" + std::to_string(static_cast<int>(TextCodeAt(text, i++))) + "}";
        } else {
            readable += text[i];
        }
    }
    return readable;
}

ParsedTextMacros Parse(std::string_view source) {
    // With expressions allowed, "[]" marks the place of a value and becomes a code of its own.
    return ParseTextMacros(source, EmbeddedExpressions::kAllowed);
}

TEST(TextMacros, BecomeCodes) {
    // Using a style or colour again switches it off: the second \blue gives {30}. In the first row
    // the opening \bold takes the space after it, and the closing \b the one before it. A value
    // gets {2} where a sentence starts, even behind a tag and a quote, and {1} elsewhere. The raw
    // bytes 0xE9 and 0x80 are read as in Windows-1252.
    const std::pair<const char*, const char*> cases[] = {
        {R"(a \bold word \b \i!)", "a {23}word{23} {24}!"},
        {R"(\red one \blue two \blue)", "{31}one{33} two{30}"},
        {R"(\green\green)", "{32}{30}"},
        {R"(\c(1,2,3)x \c() \color)", "{28}(1,2,3)x{30} {28}"},
        {R"(\font(Mono)x \f y)", "{27}(Mono)x{29} y"},
        {R"(\font)", "{27}"},
        {R"(\link(a)b \l)", "{40}(a)b{41}"},
        {R"([] > [] hit. <b>"[]" <i>[])", "{2} > {1} hit. <b>\"{2}\" <i>{1}"},
        {R"(\The [] eats \an [] \herself\...)", "{9}{3} eats {6}{3} {17}{18}"},
        {R"(\Roman\ref[][] []\th apple\s)", "{42}{45} {5} apple{20}"},
        {R"(\improper Orc\beep !)", "{22}Orc{39}!"},
        {R"(\[\]\\\"\<\&\ \no\there)", "[]\\\"&lt;&amp;\no\there"},
        {R"(\xe9\u20AC1\U01F600\u x)", "é€1😀{25}x"},
        {"\xE9\\b \x80", "é{23}€"},
    };
    for (const auto& [source, coded] : cases) {
        const ParsedTextMacros parsed = Parse(source);
        EXPECT_EQ(Readable(parsed.text.value()), coded);
        EXPECT_EQ(parsed.error, "") << source;
    }
}

TEST(TextMacros, MistakesAreReportedAndTheParseGoesOn) {
    const struct {
        const char *source, *coded, *error;
    } cases[] = {
        {R"(\she ran)", "{10} ran", R"(macro \he requires preceding expression)"},
        {R"([] \her!)", "{2} !", R"(\her is ambiguous; use \his or \him instead)"},
        {R"(a\proper b)", "a{21}b", R"(\proper must be at beginning of word)"},
        {R"(a\improper b)", "a{22}b", R"(\improper must be at beginning of word)"},
        {R"(\He ran)", "{11} ran", R"(macro \He requires preceding expression)"},
        {R"(4\th)", "4", R"(\th must follow a substituted expression)"},
        {R"(\color x)", " x", R"-(expected rgb values (example: "\color(255,0,10)"))-"},
        {R"(\font(x)", "(x", "missing end parenthesis"},
        {R"(\link x)", "{40} x", R"-(expected link address (example: "\link(orvak://wendax)"))-"},
        {R"(\u12z)", "z", R"(undefined text macro or escape sequence: \u12)"},
        {R"(\x00\what? no)", R"(\what? no)", R"(undefined text macro or escape sequence: \what?)"},
        {R"(a\)", R"(a\)", R"(undefined text macro or escape sequence: \)"},
    };
    for (const auto& [source, coded, error] : cases) {
        const ParsedTextMacros parsed = Parse(source);
        EXPECT_EQ(parsed.error, error);
        EXPECT_EQ(Readable(parsed.text.value()), coded);
    }
}

TEST(TextMacros, RunningOutOfMemoryEndsTheParseWithoutAText) {
    if (!test::FailingAllocation::kAvailable) GTEST_SKIP() << "allocations cannot be made to fail in this build";
    // Built before allocations start to fail, so that the parse is what runs into the failure.
    const std::string source = std::string(100, 'a') + R"( \the [])";
    ParsedTextMacros parsed;
    {
        // The failure lasts as long as this object; the block ends it before the checks below,
        // which may need memory themselves.
        const test::FailingAllocation failing;
        parsed = Parse(source);
        EXPECT_TRUE(failing.Happened());
    }
    EXPECT_EQ(parsed.error, "Out of memory parsing text!");
    EXPECT_FALSE(parsed.text.has_value());
    EXPECT_TRUE(Parse(source).text.has_value()) << "the next parse has its memory";
}

TEST(TextMacros, ALoneBracketIsFatalOnlyWhereExpressionsAreAllowed) {
    std::string text = R"(\b [x])";
    EXPECT_EQ(ApplyTextMacrosExpr(text), R"('[' should be escaped (\[) or followed by ']')");
    // The text is left wholly as it was, even the valid \b ahead of the bracket.
    EXPECT_EQ(text, R"(\b [x])");
    // Without expressions the same bracket is ordinary text, and \b becomes its code.
    ApplyTextMacrosPlain(text);
    EXPECT_EQ(Readable(text), "{23}[x]");
}

TEST(TextCodes, TurnBackIntoTheirSource) {
    const std::string expressions[] = {"x", "y"};
    for (const char* source : {
             R"(\The [x] hits \himself with \ref[y] and []\th\s\...)",
             R"(\proper \bold a \bold\red b \red\color(1,2,3)c \color)",
             R"(\font(F)a \font\link(u)b \link\beep 'q' \"\[\\\n\t)",
             R"(\the thing, \a  gap, \A \bold cup \bold and \the )",
         }) {
        // The parser takes only empty brackets, so "[x]" is cut down to "[]" first and the names
        // are handed back to TextCodesToSource in order. The first source has three brackets for
        // two names, so its last one stays "[]".
        std::string emptied = source;
        for (const std::string& expression : expressions) ReplaceAll(emptied, "[" + expression + "]", "[]");
        EXPECT_EQ(TextCodesToSource(Parse(emptied).text.value(), '"', expressions), source);
    }

    test::DebugRecorder reports;
    // The plain quote gains a backslash, a doubled mark stays a pair, the unknown code (z is 122)
    // is reported and left out, and the lone mark at the end is dropped.
    EXPECT_EQ(TextCodesToSource("'\xFF\x1A\xFF\xFF\xFFz!\xFF"), "\\'\\strike \xFF\xFF!");
    EXPECT_EQ(reports.Take(), "BUG: Unexpected FMT code 122\n");
}

TEST(TextCodes, AreStrippedWithoutTheirArguments) {
    // The doubled mark goes as one pair, which leaves the z after it as text. Of code 28 just the
    // two bytes go; its "(1,2,3)" remains.
    QXString text = "a\xFF\xFFz\xFF\x1C(1,2,3)c\xFF";
    StripTextCodes(text);
    EXPECT_EQ(text.View(), "az(1,2,3)c");
}

TEST(Grammar, OnlyImproperNamesTakeArticles) {
    EXPECT_STREQ(LowerIndefiniteArticle("apple", Gender::kNeuter), "an ");
    // Code 0x16 marks the name as improper, so "Orc" takes an article in spite of its capital;
    // 0x15 below does the reverse for "lower".
    EXPECT_STREQ(UpperIndefiniteArticle("\xFF\x16Orc", Gender::kMale), "An ");
    EXPECT_STREQ(LowerIndefiniteArticle("oats", Gender::kPlural), "some ");
    EXPECT_STREQ(LowerDefiniteArticle("épée"), "the ");
    for (const char* name : {"", "Bob", "7 keys", "\xFF\x15lower"})
        EXPECT_STREQ(UpperDefiniteArticle(name), "") << name;
}

TEST(Grammar, SpellsOrdinals) {
    std::string all;
    // The last two digits decide before the last one: 11, 13 and 112 take "th", yet 21 takes "st".
    // The largest int32_t has a word of its own.
    for (const int32_t number : {1, 2, 3, 4, 11, 13, 21, 112, -1, INT32_MAX}) all += OrdinalText(number) + " ";
    EXPECT_EQ(all, "1st 2nd 3rd 4th 11th 13th 21st 112th -1th umpteenth ");
}

}  // namespace
}  // namespace orvak
