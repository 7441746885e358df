/*
 * Checks that a key bound twice in one set stays one macro however it is spelled, and that names
 * are reduced to usable element ids.
 */
#include "server/players/browser/browser_macros.h"

#include <gmock/gmock.h>

namespace orvak::server {
namespace {

TEST(BrowserMacros, AKeyWithAndWithoutOldStyleIsOneMacro) {
    std::vector<BrowserMacro> macros;
    AddClientMacro(macros, {"North+REP+OLDSTYLE", ".north"}, false);
    // With false as the last argument the first binding stays; with true, the new command takes
    // the place of the old one.
    AddClientMacro(macros, {"north+rep", ".up"}, false);
    ASSERT_EQ(macros.size(), 1u);
    EXPECT_EQ(macros[0].command, ".north");
    AddClientMacro(macros, {"NORTH+REP", ".up"}, true);
    ASSERT_EQ(macros.size(), 1u);
    EXPECT_EQ(macros[0].command, ".up");
    // Another set may bind the same key.
    AddClientMacro(macros, {"North+REP", ".other", "set"}, false);
    EXPECT_EQ(macros.size(), 2u);
}

TEST(BrowserMacros, ElementIdsKeepOnlyWhatAnIdMayHold) {
    EXPECT_EQ(WebElementId("Main.Map-1 x_y!"), "main.map1x_y");
    EXPECT_EQ(WebElementId(""), "");
}

}  // namespace
}  // namespace orvak::server
