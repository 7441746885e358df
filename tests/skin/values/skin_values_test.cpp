/*
 * Checks the value types behind skin parameters: booleans, numbers, colours, pairs, enums and
 * quoted texts. Most cases read a value from text and compare its fields or what Format() gives
 * back, which pins down both directions of the conversion. The last test assigns such values to an
 * IParam, which takes their text and a tag for their kind.
 */
#include <gtest/gtest.h>

#include <vector>

#include "skin/values/param.h"

namespace orvak {
namespace {

TEST(SkinValues, BooleansReadOnlyTheirOwnWordsOrANumber) {
    // Words are case-sensitive, so TRUE is false; a number is true unless it is zero, hence -3 is
    // true.
    const struct {
        const char* text;
        bool value;
    } cases[] = {{"true", true}, {"on", true}, {"1", true},  {"-3", true},    {"TRUE", false},
                 {"yes", false}, {"", false},  {"0", false}, {"false", false}};
    for (const auto& [text, value] : cases) EXPECT_EQ(IBool(text) == value, true) << text;
    EXPECT_EQ(IBool(true).Format(), "true");
}

TEST(SkinValues, NumbersStayIntegersWhenWhole) {
    const IValue twelve("12.0");
    EXPECT_FALSE(twelve.IsFloat());
    EXPECT_EQ(twelve.number, 12);
    const IValue half("0.5");
    EXPECT_TRUE(half.IsFloat());
    EXPECT_EQ(half.Format(), "0.500000");
    EXPECT_EQ(IValue(3.0f).Format(), "3");
    EXPECT_FALSE(IValue(3.0).IsFloat());

    // Equality with an integer allows a small margin: a difference of 0.0000005 is ignored, one of
    // 0.00001 is not. The test for truth below treats 0.0000001 as zero in the same way.
    EXPECT_TRUE(IValue(2.0000005f) == 2);
    EXPECT_FALSE(IValue(2.00001f) == 2);
    EXPECT_EQ(static_cast<int>(IValue(2.5f)), 3);
    EXPECT_EQ(static_cast<int>(IValue(-2.5f)), -2);
    EXPECT_FALSE(static_cast<bool>(IValue(0.0000001f)));
    EXPECT_TRUE(static_cast<bool>(IValue(0.5f)));
}

TEST(SkinValues, NumbersOutsideTheRangeOfAnIntSaturate) {
    // Converting a double that does not fit into an int is undefined in C++, so the value has to
    // be limited before the conversion.
    EXPECT_EQ(IValue("1e300").number, 2147483647);
    // The lowest int is written as a subtraction because 2147483648 does not fit into an int, and
    // the minus sign is applied only after the literal has its type.
    EXPECT_EQ(IValue("-1e300").number, -2147483647 - 1);
    EXPECT_EQ(IValue("garbage").number, 0);
}

TEST(SkinValues, NumberComparisonsAllowAMarginForFloats) {
    const IValue two(2);
    const IValue nearlyTwo(2.0000005f);
    // Within the margin the two numbers count as equal, so both strict comparisons fail and both
    // of the others hold.
    EXPECT_FALSE(nearlyTwo < two);
    EXPECT_TRUE(nearlyTwo <= two);
    EXPECT_FALSE(nearlyTwo > two);
    EXPECT_TRUE(nearlyTwo >= two);
    EXPECT_TRUE(IValue(1.5f) < two);
    // An integer against a float argument is compared as a float, without margin.
    EXPECT_TRUE(two < 2.0000005f);
    EXPECT_TRUE(IValue(3) > 2);
    EXPECT_TRUE(IValue::Null().IsNull());
    EXPECT_EQ(IValue::Null().Format(), "0");
}

TEST(SkinValues, ColorsReadNoneTransparentAndHexadecimal) {
    const IColor none("NONE");
    EXPECT_TRUE(none.isNone);
    EXPECT_EQ(none.Format(), "none");
    // none and transparent are different values: none is a flag of its own, whereas transparent is
    // an ordinary colour with zero alpha.
    const IColor clear("Transparent");
    EXPECT_FALSE(clear.isNone);
    EXPECT_EQ(clear.color, (ColRGBA{0, 0, 0, 0}));
    EXPECT_EQ(clear.Format(), "transparent");
    // Short colours have each digit doubled, f00 giving ff0000, and alpha is written only when it
    // is not full; FormatRgba writes it for opaque white too.
    EXPECT_EQ(IColor("#f00").Format(), "#ff0000");
    EXPECT_EQ(IColor("#11223380").Format(), "#11223380");
    EXPECT_EQ(IColor("white").FormatRgba(), "#ffffffff");
    // Text that cannot be read as a colour falls back to opaque black and does not become none.
    const IColor unreadable("#zz");
    EXPECT_FALSE(unreadable.isNone);
    EXPECT_EQ(unreadable.color, kOpaqueBlack);
}

TEST(SkinValues, PairsReadNoneTheirSeparatorsAndHalves) {
    const struct {
        // A lone number goes to the second half, so 5 reads as 0,5; a trailing separator, as in
        // 3x, puts it in the first. An empty text reads like none.
        const char* text;
        int x;
        int y;
    } positions[] = {{"none", -1, -1}, {"NONE", -1, -1}, {"", -1, -1}, {"5", 0, 5},
                     {"3x", 3, 0},     {"-4,7", -4, 7},  {"2X9", 2, 9}};
    for (const auto& [text, x, y] : positions) {
        const IPosition position(text);
        EXPECT_EQ(position.x, x) << text;
        EXPECT_EQ(position.y, y) << text;
    }
    // A size keeps the -1 that stands for none, although negative numbers read from text or
    // assigned from a position are raised to 0.
    EXPECT_EQ(ISize("none").x, -1);
    EXPECT_EQ(ISize("-4,7").Format(), "0x7");
    EXPECT_EQ(IPosition(3, -2).Format(), "3,-2");

    ISize size(10, 10);
    size = IPosition(-3, 4);
    EXPECT_EQ(size.Format(), "0x4");
    EXPECT_EQ(IPositionFloat(IPosition(1, 2)).Format(), "1,2");
    EXPECT_EQ(IPositionFloat("1.5,none").Format(), "1.5,0");
    EXPECT_TRUE(IPositionFloat(3, 4) == IPosition(3, 4));
}

// The empty row ends the table and is not counted, so rowCount is 3. Two names share the value 2,
// and formatting picks the earlier one, sunken.
constexpr IEnumTable kSampleTable[] = {{"none", 0, "None"}, {"sunken", 2, "Sunken"}, {"true", 2}, {}};

TEST(SkinValues, EnumsHoldOnlyTheValuesOfTheirTable) {
    IEnum choice(kSampleTable);
    EXPECT_EQ(choice.rowCount, 3);
    choice = std::string_view("Sunken");
    EXPECT_EQ(choice.value, 2);
    EXPECT_TRUE(choice == "SUNKEN");
    EXPECT_FALSE(choice == "none");
    EXPECT_FALSE(choice == "missing");
    // A number given as text is accepted only if the table has it: 7 falls back to 0, while 2 is
    // taken.
    choice = std::string_view("7");
    EXPECT_EQ(choice.value, 0);
    choice = std::string_view("2");
    EXPECT_EQ(choice.value, 2);
    choice = std::string_view("odd");
    EXPECT_EQ(choice.value, 0);
    choice = 2;
    EXPECT_EQ(choice.Format(), "sunken");
    choice = 5;
    EXPECT_EQ(choice.value, 0);

    // Without a table there are no names to look up, so assigning text changes nothing and the
    // number is formatted as it is.
    IEnum unbound(42);
    unbound = std::string_view("none");
    EXPECT_EQ(unbound.value, 42);
    EXPECT_EQ(unbound.Format(), "42");
}

TEST(SkinValues, TextsFormatWithTheirQuotes) {
    IString text("say \"hi\"\tnow\n");
    EXPECT_EQ(text.Format(), R"("say \"hi\"\tnow\n")");
    text.quoting = Quoting::kFile;
    // Only the quote that encloses the text is escaped: double quotes stay plain inside single
    // ones, and the apostrophe in it's gets the backslash.
    EXPECT_EQ(text.Format(), R"('say "hi"\tnow\n')");
    IString file("it's.png");
    file.quoting = Quoting::kFile;
    EXPECT_EQ(file.Format(), R"('it\'s.png')");
    IString empty;
    empty.quoting = Quoting::kFile;
    EXPECT_EQ(empty.Format(), "\"\"");
    text.quoting = Quoting::kBare;
    EXPECT_EQ(text.Format(), "say \"hi\"\tnow\n");

    // Reading stops at the closing quote, so the tail is lost. In the next case a backslash with
    // nothing after it is dropped, and text without quotes comes back unchanged.
    EXPECT_EQ(IString::Unescape(R"("a\"b\nc" tail)"), "a\"b\nc");
    EXPECT_EQ(IString::Unescape("'x\\"), "x");
    EXPECT_EQ(IString::Unescape("bare"), "bare");
}

TEST(SkinValues, TextCopiesKeepFileQuotesOnlyByAssignmentAndAllQuotesByMoving) {
    IString file("a.png");
    file.quoting = Quoting::kFile;
    // Copy construction resets the mark to kDouble, whereas assignment from another IString keeps
    // kFile and moving keeps a keyword mark.
    EXPECT_EQ(IString(file).quoting, Quoting::kDouble);
    IString assigned;
    assigned = file;
    EXPECT_EQ(assigned.quoting, Quoting::kFile);
    assigned = "a.png";
    EXPECT_EQ(assigned.quoting, Quoting::kDouble);

    IString keyword("macro");
    keyword.quoting = Quoting::kKeyword;
    IString moved(std::move(keyword));
    EXPECT_EQ(moved.quoting, Quoting::kKeyword);

    // A growing array moves its records, and their marks go with them.
    std::vector<IParam> params;
    // A hundred records force the vector to grow repeatedly. It moves copyable elements only if
    // their move constructor is noexcept; otherwise it copies them, and copying an IString by
    // construction loses its kFile mark.
    for (int i = 0; i < 100; ++i) {
        params.emplace_back();
        params.back().name.quoting = Quoting::kKeyword;
        params.back().value.quoting = Quoting::kFile;
    }
    for (const IParam& param : params) {
        EXPECT_EQ(param.name.quoting, Quoting::kKeyword);
        EXPECT_EQ(param.value.quoting, Quoting::kFile);
    }
}

TEST(SkinValues, ParamsTakeTheTextAndTagOfAValue) {
    IParam param("name", "old");
    param = IColor(1, 2, 3, 255);
    EXPECT_EQ(param.value, "#010203");
    EXPECT_EQ(param.rgbaValue, "#010203ff");
    EXPECT_EQ(param.paramType, IParamType::ParamColor);
    param = IEnum(kSampleTable);
    EXPECT_EQ(param.value, "none");
    EXPECT_EQ(param.paramType, IParamType::ParamString);
    // The colour text left by the earlier assignment must be cleared, or the record would describe
    // two values at once.
    EXPECT_TRUE(param.rgbaValue.IsEmpty());
    param = ISize(3, 4);
    EXPECT_EQ(param.value, "3x4");
    EXPECT_EQ(param.paramType, IParamType::ParamPosition);
    EXPECT_EQ(param.name, "name");
}

}  // namespace
}  // namespace orvak
