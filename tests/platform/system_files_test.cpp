/*
 * Checks that ReadSystemFile and ReadSystemLink give the content or the target, and nullopt where
 * there is none to give. An empty file gives an empty string, which callers can tell from a
 * missing one.
 */
#include "platform/system_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "support/temp_folder.h"

namespace orvak::platform {
namespace {

TEST(SystemFiles, AFileIsReadWholeWhateverItsLength) {
    const test::TempFolder folder;
    std::string text;
    // Numbered lines make a lost, repeated or swapped piece show in the comparison.
    for (int line = 0; text.size() < 40000; ++line) text += "line " + std::to_string(line) + "\n";
    EXPECT_EQ(ReadSystemFile(folder.Write("long", text)), text);
    EXPECT_EQ(ReadSystemFile(folder.Write("empty", "")), "");
    // The system's own files give no size, and are read until they end all the same.
    EXPECT_NE(ReadSystemFile("/proc/self/stat").value_or("").find(") "), std::string::npos);
    EXPECT_EQ(ReadSystemFile(folder.Path("missing")), std::nullopt);
    EXPECT_EQ(ReadSystemFile(folder.Path("")), std::nullopt);
}

TEST(SystemFiles, ALinkGivesWhereItPointsAndAFileNothing) {
    const test::TempFolder folder;
    const std::string file = folder.Write("file", "x");
    // The target does not exist, so the link must be read itself, not followed.
    ASSERT_EQ(symlink("somewhere/else", folder.Path("link").c_str()), 0);
    EXPECT_EQ(ReadSystemLink(folder.Path("link")), "somewhere/else");
    EXPECT_EQ(ReadSystemLink(file), std::nullopt);
    EXPECT_EQ(ReadSystemLink(folder.Path("missing")), std::nullopt);
}

}  // namespace
}  // namespace orvak::platform
