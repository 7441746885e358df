/*
 * Feeds literal strings to the path helpers and compares the results, without touching the disk.
 * Slash and backslash both count as separators when a path is split.
 */
#include "utils/files/paths.h"

#include <gtest/gtest.h>

namespace orvak {
namespace {

using namespace std::string_view_literals;

TEST(Paths, SplitAndJoinAtEitherSeparator) {
    EXPECT_EQ(GetFileName("a/b\\c.txt"), "c.txt");
    EXPECT_EQ(GetPathPart("a/b\\c.txt"), "a/b");
    // The dot belongs to the folder, so the file has no extension.
    EXPECT_EQ(GetFileExt("dir.old/file"), "");
    EXPECT_EQ(GetFileExt("a.tar.gz"), ".gz");
    EXPECT_EQ(AddPath("games\\", "x"), "games\\x");
    EXPECT_EQ(AddPath("games", "x"), "games/x");
    EXPECT_EQ(AddPath("", "x"), "x");
    // A second part that starts at the root replaces the first one.
    EXPECT_EQ(AddPath("games", "/x"), "/x");
}

TEST(Paths, CompareAndReplaceExtensions) {
    EXPECT_TRUE(ExtCmp("map.QXM", ".qxs|.qxm"));
    EXPECT_FALSE(ExtCmp("map.qx", ".qxs|.qxm"));
    EXPECT_TRUE(ExtCmp("map", ""));
    EXPECT_FALSE(ExtCmp("map", ".qxm"));
    // An empty list matches just a name without an extension; it is no wildcard.
    EXPECT_FALSE(ExtCmp("map.qxm", ""));
    EXPECT_EQ(ExtReplace("a.qx", ".qx", ".qxb"), "a.qxb");
    // An extension other than the one to be replaced is kept, and the new one goes after it.
    EXPECT_EQ(ExtReplace("a.txt", ".qx", ".qxb"), "a.txt.qxb");
    EXPECT_EQ(ExtCat("a.qxb", ".qxb", ".qxb"), "a.qxb");
    EXPECT_EQ(ExtCat("a", ".qxb", ".qxb"), "a.qxb");
}

TEST(Paths, SafetyIsJudgedByTheNameThatTheSystemWouldGet) {
    EXPECT_TRUE(IsSafePath("sub/file.txt"));
    // A 0xFF byte and the one after it drop out of the name: ".\xFFz./up" is judged as "../up".
    // The sv suffix keeps the length of "\0a", which would otherwise end at its zero byte.
    for (const auto path : {""sv, "/etc"sv, "\\etc"sv, "a..b"sv, ".\xFFz./up"sv, "\xFFz/etc"sv, "\0a"sv}) {
        EXPECT_FALSE(IsSafePath(path)) << path;
    }
}

TEST(Paths, OnlyWholeNamesCountAsBeingUnderAFolder) {
    EXPECT_TRUE(PathIsUnder("/game/save", "/game/"));
    EXPECT_TRUE(PathIsUnder("/game", "/game/"));
    EXPECT_TRUE(PathIsUnder("/game", "/"));
    // Sharing leading characters is not enough: after "/game" the path must end or go on with a
    // separator.
    EXPECT_FALSE(PathIsUnder("/game2/save", "/game"));
    EXPECT_FALSE(PathIsUnder("/Game/save", "/game"));
    EXPECT_FALSE(PathIsUnder("", "/game"));
}

TEST(Paths, AFileMatchesItsFolderByLettersAndDigits) {
    // Case, spaces and punctuation are ignored, so "My Game!" and "mygame" compare equal.
    EXPECT_TRUE(FileNameMatchesFolder("hub/My Game!/mygame.qxb"));
    EXPECT_TRUE(FileNameMatchesFolder("mygame/my-game!.qxb"));
    EXPECT_FALSE(FileNameMatchesFolder("mygame/mygame2.qxb"));
    EXPECT_FALSE(FileNameMatchesFolder("mygame/mygame"));
}

}  // namespace
}  // namespace orvak
