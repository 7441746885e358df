/*
 * Checks the conversions between HTML color text and ColRGBA in both directions. Tables of
 * accepted and refused spellings go through ParseHtmlColor, and the writers are compared with
 * exact strings.
 */
#include "utils/markup/color_text.h"

#include <gtest/gtest.h>

namespace orvak {
namespace {

TEST(ColorText, ReadsNamesAndHexDigits) {
    const struct {
        const char* text;
        ColRGBA color;
        bool hasAlpha;
    } kCases[] = {
        {"rEd", {255, 0, 0, 255}, false},         {"green", {0, 192, 0, 255}, false},
        {"#1aF", {0x11, 0xAA, 0xFF, 255}, false}, {"#1234", {0x11, 0x22, 0x33, 0x44}, true},
        {"#010203", {1, 2, 3, 255}, false},       {"#010203ff", {1, 2, 3, 255}, true},
        {"transparent", {0, 0, 0, 0}, true},
    };
    for (const auto& [text, color, hasAlpha] : kCases) {
        const auto parsed = ParseHtmlColor(text);
        ASSERT_TRUE(parsed) << text;
        EXPECT_EQ(parsed->color, color) << text;
        EXPECT_EQ(parsed->hasAlpha, hasAlpha) << text;
        EXPECT_EQ(parsed->isNone, color == kTransparentBlack) << text;
    }
}

TEST(ColorText, RefusesEverythingElse) {
    for (const char* text : {"", "#", "#12", "#12345", "#1234567", "#123456789", "#12g", "#-12", "None", "reddish"}) {
        EXPECT_FALSE(ParseHtmlColor(text)) << text;
    }
}

TEST(ColorText, Writes) {
    EXPECT_EQ(RGBToString({1, 2, 3, 255}), "#010203");
    // An alpha of 255 is left out by RGBToString, which writes any other; RGBAToString writes
    // both.
    EXPECT_EQ(RGBToString({1, 2, 3, 4}), "#01020304");
    EXPECT_EQ(RGBAToString({1, 2, 3, 255}), "#010203ff");
    // The float writer clamps and truncates: 300 becomes ff, -5 becomes 00 and 12.9 becomes 0c.
    // The next check shows the integer writer doing no clamping, as 256 takes three digits.
    EXPECT_EQ(RGBAFloatToString(300, -5, 12.9f, 255), "#ff000cff");
    EXPECT_EQ(RGBAToString(256, 0, 0, 0), "#100000000");
}

}  // namespace
}  // namespace orvak
