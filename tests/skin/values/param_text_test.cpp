/*
 * Checks how StringToParams cuts a text into IParam records, how ParamsToString writes records
 * back, and how a font description is joined and split. Most cases go through ItemsOf, which
 * reduces the records to names and values; the marks for quoting, operator and separator are
 * checked on the records themselves.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "skin/values/param.h"

namespace orvak {
namespace {

struct Item {
    std::string name;
    std::string value;

    // Lets EXPECT_EQ compare whole vectors, so a missing or extra item fails as well as a wrong
    // one.
    bool operator==(const Item&) const = default;
};

std::vector<Item> ItemsOf(std::string_view text) {
    std::vector<Item> items;
    for (const IParam& param : StringToParams(text)) items.push_back({param.name.chars, param.value.chars});
    return items;
}

TEST(ParamText, ItemsEndAtTerminatorsLineBreaksAndBlanks) {
    const std::vector<Item> twoItems{{"a", "1"}, {"b", "2"}};
    // Each spelling must give the same two items. Blanks around the equals sign are skipped, but a
    // blank after a value ends the item, and a // note runs to the end of its line.
    for (const char* text : {"a=1;b=2", "a=1&b=2", "a=1\nb=2", "a = 1\r\n  b = 2\r\n", "a=1 b=2", "a=1?b=2", "a=1:b=2",
                             "// note\na=1 // later\nb=2"}) {
        EXPECT_EQ(ItemsOf(text), twoItems) << text;
    }
    EXPECT_TRUE(StringToParams("").empty());
    EXPECT_TRUE(StringToParams(" ;; \n").empty());
}

TEST(ParamText, NamesAreLoweredAndValuesDecoded) {
    // Bare values are decoded: + becomes a blank and %3B a semicolon, while the malformed %zz and
    // the cut-off %4 stay as they are, and %0d%0a shrinks to one line feed. Quotes protect
    // separators and allow backslash escapes. An unclosed quote runs to the end of the text, and
    // whatever is glued to a closing quote is dropped.
    const struct {
        const char* text;
        std::vector<Item> items;
    } cases[] = {
        {"A=Mixed", {{"a", "Mixed"}}},
        {"v=\"x;y\"", {{"v", "x;y"}}},
        {"v=x%3By", {{"v", "x;y"}}},
        {"v=a+b%zz%4", {{"v", "a b%zz%4"}}},
        {"v=%0d%0a", {{"v", "\n"}}},
        {"v=\"a\\\"b\\n\\tc\\\\\"", {{"v", "a\"b\n\tc\\"}}},
        {"v='unclosed;x", {{"v", "unclosed;x"}}},
        {"v=\"q\"glued w=2", {{"v", "q"}, {"w", "2"}}},
        {"\xc3\xa9=\xe2\x82\xac", {{"\xc3\xa9", "\xe2\x82\xac"}}},
    };
    for (const auto& [text, items] : cases) EXPECT_EQ(ItemsOf(text), items) << text;
}

TEST(ParamText, KeywordsOperatorsAndSeparatorsAreRecorded) {
    const std::vector<IParam> params = StringToParams("elem \"main\"\nis-visible\nflag=\na!b\nc=1 d='f.png'\r\n");
    ASSERT_EQ(params.size(), 6u);
    EXPECT_EQ(params[0].name, "elem");
    // A name with no operator after it is marked as a keyword, with or without a value. An
    // operator makes it kBare, even in flag= where the value is empty.
    EXPECT_EQ(params[0].name.quoting, Quoting::kKeyword);
    EXPECT_EQ(params[0].value, "main");
    EXPECT_EQ(params[0].value.quoting, Quoting::kBare);
    EXPECT_EQ(params[0].sep, '\n');

    EXPECT_EQ(params[1].name.quoting, Quoting::kKeyword);
    EXPECT_TRUE(params[1].value.IsEmpty());

    EXPECT_EQ(params[2].name, "flag");
    EXPECT_EQ(params[2].name.quoting, Quoting::kBare);
    EXPECT_TRUE(params[2].value.IsEmpty());

    EXPECT_EQ(params[3].op, '!');
    EXPECT_EQ(params[3].value, "b");
    EXPECT_EQ(params[4].op, '=');

    const std::vector<IParam> last = StringToParams("c=1 d='f.png'\r\n");
    // sep keeps the character that ended the item. A \r\n counts as a line feed, and an item ended
    // by the end of the text gets a semicolon.
    EXPECT_EQ(last[0].sep, ' ');
    EXPECT_EQ(last[1].value.quoting, Quoting::kFile);
    EXPECT_EQ(last[1].sep, '\n');
    EXPECT_EQ(StringToParams("x=1")[0].sep, ';');

    // A header on the last line, with nothing after it, is still a header.
    EXPECT_EQ(StringToParams("window \"w\"")[0].name.quoting, Quoting::kKeyword);
    EXPECT_EQ(StringToParams("is-visible")[0].name.quoting, Quoting::kKeyword);
}

TEST(ParamText, ParamsToStringReadsBack) {
    // The first value holds a separator, an operator, a line break and a percent sign, all of
    // which must survive the round trip. A record without a name is left out, but one with an
    // empty value is kept.
    std::vector<IParam> params{{"text", "a;b=c\nd %"}, {"", "dropped"}, {"empty", ""}, {"size", "3x4"}};
    const std::string text = ParamsToString(params);
    EXPECT_EQ(text.find("dropped"), std::string::npos);
    EXPECT_EQ(ItemsOf(text), (std::vector<Item>{{"text", "a;b=c\nd %"}, {"empty", ""}, {"size", "3x4"}}));
    EXPECT_EQ(ParamsToString({}), "");
}

TEST(ParamText, FontsJoinAndSplit) {
    EXPECT_EQ(IFontJoin("Arial", 12, "bold"), "Arial|12|bold");
    EXPECT_EQ(IFontJoin("", 0, ""), "|0|");
    const struct {
        const char* text;
        const char* family;
        int size;
        const char* style;
    } cases[] = {{"Arial|12|Bold", "Arial", 12, "bold"},
                 {"Arial|12|Bold|x", "Arial", 12, "bold"},
                 {"Arial|7", "Arial", 7, ""},
                 {"Arial", "Arial", 0, ""},
                 {"", "", 0, ""},
                 {"||", "", 0, ""}};
    for (const auto& [text, family, size, style] : cases) {
        QXString familyText, styleText;
        // Starts at -1, so that a split which left the size untouched would not pass for the
        // expected 0.
        int sizeNumber = -1;
        IFontSplit(text, familyText, sizeNumber, styleText);
        EXPECT_EQ(familyText.View(), family) << text;
        EXPECT_EQ(sizeNumber, size) << text;
        EXPECT_EQ(styleText.View(), style) << text;
    }
    IString family, style;
    // Starts as a fraction to show that the split turns the value back into an integer.
    IValue size(3.5f);
    IFontSplit("Serif|9|Italic", family, size, style);
    EXPECT_EQ(family, "Serif");
    EXPECT_FALSE(size.IsFloat());
    EXPECT_EQ(size.number, 9);
    EXPECT_EQ(style, "italic");
}

}  // namespace
}  // namespace orvak
