/*
 * Asks for user, key, help, web and skin paths in a home made fresh for each test, then checks the
 * path returned and what lies on the disk. The stored values "userpath" and "installpath" steer
 * the choice, so a test sets them before its first look-up. Callbacks given to SetSearchPrompts
 * play the part of the person who answers a question or picks a folder.
 */
#include "utils/files/locations.h"

#include <gmock/gmock.h>

#include "platform/files/stored_values.h"
#include "platform/processes/process.h"
#include "support/fresh_user.h"
#include "utils/files/files.h"
#include "utils/files/folder_listing.h"
#include "utils/files/paths.h"
#include "utils/files/search_path.h"

namespace orvak {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

struct Locations : testing::Test {
    test::FreshUser user;
};

// The order matters: GetUserPath alone yields "" and settles nothing, while asking for a config
// file picks the folder, makes it and stores it for later runs. Hence the empty result has to be
// checked first.
TEST_F(Locations, ANewUserGetsAPrivateFolderThatIsRemembered) {
    EXPECT_EQ(GetUserPath(), "");
    EXPECT_EQ(GetUserConfigFile("a.txt"), user.Path("data/ORVAK/cfg/a.txt"));
    EXPECT_EQ(platform::GetStoredValue("userpath"), user.Path("data/ORVAK/"));
    // The mask leaves the nine permission bits, so 0700 means that the owner alone may read, write
    // or enter.
    EXPECT_EQ(FileStat("data/ORVAK")->mode & 0777, 0700u);
    EXPECT_THAT(ListDir("data/"), ElementsAre("ORVAK/"));
}

TEST_F(Locations, AnOldFolderOnTheNetworkIsOnlyCopiedFrom) {
    user.Write("share/key.txt", "key");
    user.Write("share/other", "");
    // The stored path gets one more slash in front, which sets it apart from an ordinary local
    // path.
    ASSERT_TRUE(platform::SetStoredValue("userpath", "/" + user.Path("share")));
    SetSearchPrompts({.askYesNo = [](std::string_view, std::string_view question) {
        EXPECT_THAT(question, HasSubstr("share/ to "));
        // A second start from inside the prompt is refused, while the outer call that is waiting
        // for the answer still succeeds.
        EXPECT_FALSE(InitSearchPath());
        return true;
    }});
    ASSERT_TRUE(InitSearchPath());
    // The file "other" is not taken along, and the source keeps its key.
    EXPECT_THAT(ListDir("data/ORVAK/"), ElementsAre("key.txt"));
    EXPECT_TRUE(user.Has("share/key.txt"));
}

TEST_F(Locations, TheUserIsAskedAgainAfterCancelling) {
    // A plain file named "data" stops the default folder from being made there, so the prompt is
    // needed.
    user.Write("data", "in the way");
    std::string answer;
    // The answer is captured by reference: empty counts as cancelling, and setting it below
    // changes the reply without new prompts.
    SetSearchPrompts({.askFolder = [&](std::string_view) { return answer; }});
    EXPECT_EQ(GetKeyFile("key.txt"), "");
    EXPECT_EQ(GetInstanceRscFile("a"), "");
    // Help does not depend on a user folder, so it is found even after the cancelled prompt.
    EXPECT_NE(GetHelpFile("a"), "");

    answer = user.Path();
    EXPECT_EQ(GetKeyFile("key.txt"), user.Path("key.txt"));
}

TEST_F(Locations, MovingTheUserFolderTakesOnlyItsOwnItems) {
    for (const char* name : {"cfg/a.txt", "key.txt", "stray"}) user.Write(std::string("data/ORVAK/") + name, "");
    // The target already has a cfg folder, so the move has to merge the two and keep b.txt.
    user.Write("new/cfg/b.txt", "");
    ASSERT_TRUE(SetUserPath("new", /*transfer=*/true));
    EXPECT_THAT(ListDir(GetUserConfigFile("")), ElementsAre("a.txt", "b.txt"));
    EXPECT_THAT(ListDir("data/ORVAK/"), ElementsAre("stray"));
}

TEST_F(Locations, TheRegisteredInstallationFillsTheGapsOfTheProgramsOwn) {
    user.Write("install/help/only-here.html", "");
    ASSERT_TRUE(platform::SetStoredValue("installpath", user.Path("install")));
    EXPECT_EQ(GetHelpFile("ONLY-here.html"), user.Path("install/help/only-here.html"));
    // With no match in either place, the answer is the path under the program's own folder, not
    // the registered one.
    EXPECT_EQ(GetHelpFile("nowhere.html"), CurrentSearchFolders().parent + "help/nowhere.html");
}

TEST_F(Locations, ATestKeepsOffTheInstallationThatItRunsFrom) {
    const std::string programs(GetFolderPart(GetPathPart(platform::ProgramPath())));
    EXPECT_NE(CurrentSearchFolders().parent, programs);
    EXPECT_FALSE(GetWebFile("a.js").starts_with(programs));
    EXPECT_FALSE(GetSystemConfigFile("a.txt").starts_with(programs));
}

TEST_F(Locations, OutsideNamesStayInTheirFolders) {
    const std::string web = GetSystemFile("web", "");
    // Parts named ".." are dropped, not resolved: resolving "a/../b" would give "b", but the
    // result is "a/b".
    EXPECT_EQ(GetWebFile("..\\..\\a\\..\\b"), web + "a/b");
    EXPECT_EQ(GetWebFile("/a/.."), web + "a");
    EXPECT_EQ(GetWebFile(".."), web);
    EXPECT_EQ(GetMyHubFile("a.qxb", "game", "One.Two.Three"), user.Path("data/ORVAK/MyHub/one/two/three/a.qxb"));
    // Each dot of a hub name turns into a slash and letters become lower case: "../Up" gives
    // "///up", which after "lib/" makes the four slashes.
    EXPECT_EQ(GetMyHubFile("", "lib", "../Up"), user.Path("data/ORVAK/lib////up/"));
    EXPECT_EQ(GetSkinFile("a"), user.Path("data/ORVAK/Skins/ORVAK/a"));
}

}  // namespace
}  // namespace orvak
