/*
 * Decodes HTML entities one at a time, into single-byte text and into UTF-8, and checks that
 * column layout measures text before it is escaped.
 */
#include "utils/game_text/html_entities.h"

#include <gtest/gtest.h>

#include "utils/game_text/columns.h"

namespace orvak {
namespace {

// Length 0 means that no entity was read. A well-formed but unknown name has code point 0 and its
// full length, so a caller can step over it.
TEST(HtmlEntities, AreReadOneAtATime) {
    const struct {
        const char* text;
        char32_t codePoint;
        size_t length;
    } cases[] = {
        {"&euro;x", 8364, 6}, {"&sup2;", 178, 6}, {"&nbsp;", ' ', 6}, {"&#160;", ' ', 6}, {"&#x1F600;", 0x1F600, 9},
        {"&unknown;", 0, 9},  {"&amp", 0, 0},     {"&#X41;", 0, 0},   {"&#127;", 0, 0},   {"&#;", 0, 0},
    };
    for (const auto& [text, codePoint, length] : cases) {
        EXPECT_EQ(ParseHtmlEntity(text).codePoint, codePoint) << text;
        EXPECT_EQ(ParseHtmlEntity(text).length, length) << text;
    }
}

TEST(HtmlEntities, OnlyThoseThatFitAByteAreDecodedInAText) {
    // Decoding runs once: "&amp;lt;" ends as "&lt;", not "<". The euro sign is 8364, too large for
    // a byte, and stays as written.
    EXPECT_EQ(GetHtmlDecodedStr("&amp;lt;&#65;&#x42;&eacute;&euro;&bogus;&#1;&"), "&lt;AB\xE9&euro;&bogus;&#1;&");
}

TEST(HtmlEntities, AreAllDecodedAsUtf8ForATerminal) {
    // Here the unknown "&bogus;" vanishes, while the control character "&#1;" stays as source.
    EXPECT_EQ(DecodeHtmlEntities("&#34;dec&#34; &#x41;hex &eacute;&euro;&bogus;&#1;&amp &"),
              "\"dec\" Ahex \xC3\xA9\xE2\x82\xAC&#1;&amp &");
}

TEST(Columns, ArePaddedByTheUnescapedLength) {
    const std::string texts[] = {"<", "bb", "ccc", "d", "e"};
    // "<" is written as five characters but padded as one: five spaces follow it to fill a column
    // six wide.
    EXPECT_EQ(FormatColumns(texts, 13), "&#60;     bb\nccc   d\ne     \n");
    EXPECT_EQ(FormatColumns({}, 0), "\n");
}

}  // namespace
}  // namespace orvak
