#include <gtest/gtest.h>

#include <string>

#include "server/builtins/texts/text_pieces.h"
#include "server/model/values/strings.h"
#include "support/test_world.h"

// A copy of a valid text that cuts no character is interned as it stands; any other goes through the conversion of
// stray bytes. Either way the copy must come out with the bytes and the encoding that the string table would give it.

namespace orvak::server {
namespace {

using test::TestWorld;

struct CopyCase {
    const char* name;
    std::string text;
    Positions positions;
    std::string expected;
    TextEncoding encoding;
};

class TextCopies : public testing::TestWithParam<CopyCase> {};

TEST_P(TextCopies, GiveTheTextAndEncodingOfTheirBytes) {
    const TestWorld world;
    const CopyCase& copy = GetParam();
    const OwnedValue made = CopyText(ScriptText(TestWorld::Text(copy.text)), copy.positions);
    ASSERT_TRUE(made->IsString());
    const StringRecord& record = GetStringEntry(made->datum);
    EXPECT_EQ(record.View(), copy.expected);
    EXPECT_EQ(record.encoding, copy.encoding);
    EXPECT_EQ(made->datum, FindStringId(copy.expected));
}

// a, é in two bytes, b, c.
const std::string kWide =
    "a\xC3\xA9"
    "bc";
// é, the mark and the number of an internal code, b.
const std::string kWideWithCode =
    "\xC3\xA9\xFF\x01"
    "b";
// Read as ANSI, as no code follows the mark: it becomes "Ã©" and the mark alone at the end.
const std::string kEndingInAMark = "\xC3\xA9\xFF";
const std::string kAsciiWithCode =
    "a\xFF\x01"
    "bc";

INSTANTIATE_TEST_SUITE_P(
    Pieces, TextCopies,
    testing::Values(CopyCase{"AsciiPieceOfAWideText", kWide, {4, 0}, "bc", TextEncoding::kAscii},
                    CopyCase{"WidePiece", kWide, {1, 4}, "a\xC3\xA9", TextEncoding::kUtf8},
                    CopyCase{"CutCharacter",
                             kWide,
                             {3, 0},
                             "\xEF\xBF\xBD"
                             "bc",
                             TextEncoding::kUtf8},
                    CopyCase{"WholeCodeInAWideText",
                             kWideWithCode,
                             {3, 0},
                             "\xFF\x01"
                             "b",
                             TextEncoding::kAscii},
                    // What is left reads as ANSI, as a copy has always read it.
                    CopyCase{"CodeCutAfterItsMark", kWideWithCode, {1, 4}, "\xC3\x83\xC2\xA9\xFF", TextEncoding::kUtf8},
                    CopyCase{"MarkAtTheEnd", kEndingInAMark, {3, 0}, "\xC3\x82\xC2\xA9\xFF", TextEncoding::kUtf8},
                    CopyCase{"CodeInAnAsciiText",
                             kAsciiWithCode,
                             {2, -1},
                             "\xFF\x01"
                             "b",
                             TextEncoding::kAscii}),
    [](const testing::TestParamInfo<CopyCase>& info) { return info.param.name; });

}  // namespace
}  // namespace orvak::server
