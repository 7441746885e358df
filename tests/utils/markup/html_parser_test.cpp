/*
 * Checks how HtmlParser takes style sheets and errors given to it apart from a text. CanvasOutput
 * joins text and canvas colors in one record, so their order counts too.
 */
#include "utils/markup/html_parser.h"

#include <gtest/gtest.h>

#include <string>

#include "utils/markup/color_text.h"

namespace orvak {
namespace {

/// Writes down the text and the canvas colors.
class CanvasOutput : public TextOutput {
public:
    void Puts(std::string_view text) override { record += text; }
    void SetCanvasColor(ColRGBA color) override { record += "[canvas " + RGBToString(color) + "]"; }

    std::string record;
};

TEST(HtmlParser, AnAddedStyleSheetSendsTheBodysRulesAtOnce) {
    CanvasOutput output;
    HtmlParser parser(output);
    EXPECT_TRUE(parser.AddStyleSheet("body{background-color:#123456}"));
    EXPECT_EQ(output.record, "[canvas #123456]");
    EXPECT_TRUE(parser.Parse("a"));
    // The canvas color is not sent again when the text opens its body.
    EXPECT_EQ(output.record, "[canvas #123456]a");

    EXPECT_FALSE(parser.AddStyleSheet("b{font-size:big}"));
}

TEST(HtmlParser, AnErrorRecordedAtAnOffsetKeepsTheFirst) {
    CanvasOutput output;
    HtmlParser parser(output);
    parser.RecordErrorAt("", 3);
    EXPECT_FALSE(parser.GetError()) << "an empty message is no error";
    parser.RecordErrorAt("no such file", 7);
    parser.RecordErrorAt("later", 9);
    ASSERT_TRUE(parser.GetError());
    EXPECT_EQ(parser.GetError()->message, "no such file");
    EXPECT_EQ(parser.GetError()->offset, 7u);
    // A recorded error makes even plain text fail to parse, so callers have to record errors with
    // that in mind.
    EXPECT_FALSE(parser.Parse("a"));
}

}  // namespace
}  // namespace orvak
