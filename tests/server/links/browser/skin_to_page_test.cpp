/*
 * Checks how skin positions become CSS lengths and how escapes in macro commands are undone.
 */
#include "server/links/browser/skin_to_page.h"

#include <gmock/gmock.h>

#include "server/links/browser/flash_script_parser.h"

namespace orvak::server {
namespace {

TEST(CssLength, GivesPixelsPercentagesOrBoth) {
    EXPECT_EQ(CssLength(10, 0, 200), "10px");
    // At a width of 200, 50% is 100 pixels, so 90 must come off to reach 10.
    EXPECT_EQ(CssLength(10, 50, 200), "calc(50% - 90px)");
    EXPECT_EQ(CssLength(100, 50, 200), "50%");
    EXPECT_EQ(CssLength(120, 50, 200), "calc(50% + 20px)");
}

TEST(UnescapeMacroCommand, TurnsEscapesIntoWhatTheBrowserTypes) {
    EXPECT_EQ(UnescapeMacroCommand("say \\\"hi\\\"\\nnext"), "say \"hi\"\nnext");
    EXPECT_EQ(UnescapeMacroCommand("wait\\..."), "wait\\...");
    EXPECT_EQ(UnescapeMacroCommand("end\\"), "end");
}

}  // namespace
}  // namespace orvak::server
