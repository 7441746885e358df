/*
 * Checks which quoted names the compiling of a skin file hands to a callback, and how the
 * callback's answers and a failed open reach the caller's error pointer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "skin/documents/iface.h"
#include "support/temp_folder.h"

namespace orvak {
namespace {

TEST(SkinCompile, EverySingleQuotedValueIsResolvedAndTheLastMessageStays) {
    const test::TempFolder folder;
    const std::string path = folder.Write("game.qxf",
                                          "stray = 'before.png'\n"
                                          "window \"w\"\n\telem \"l\"\n\t\ttype = LABEL\n\t\timage = 'found.png'\n"
                                          "\t\ttext = \"not 'a file'\"\n\t\tanything = 'missing.png'\n"
                                          "\t\tempty = ''\n");
    std::vector<std::string> asked;
    const char* error = "untouched";
    // A null answer leaves the error pointer alone, so the message given for missing.png outlives
    // the later call for the empty name. Quotes inside a double-quoted text do not count: 'a file'
    // is not asked about.
    const bool opened = IFace::Compile(path, error, [&asked](std::string_view name) -> const char* {
        asked.emplace_back(name);
        if (name == "missing.png") return "cannot find file";
        return nullptr;
    });
    EXPECT_TRUE(opened);
    EXPECT_EQ(asked, (std::vector<std::string>{"before.png", "found.png", "missing.png", ""}));
    EXPECT_STREQ(error, "cannot find file");
}

TEST(SkinCompile, AFileThatCannotBeOpenedChangesNothing) {
    const test::TempFolder folder;
    const char* error = "untouched";
    bool asked = false;
    // With no file to read, the callback must not run and the pointer must keep its old value.
    EXPECT_FALSE(IFace::Compile(folder.Path("absent.qxf"), error, [&asked](std::string_view) -> const char* {
        asked = true;
        return "called";
    }));
    EXPECT_FALSE(asked);
    EXPECT_STREQ(error, "untouched");
}

}  // namespace
}  // namespace orvak
