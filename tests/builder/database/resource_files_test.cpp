/*
 * Checks how a file named in source code is found, packed into the project's resource file and
 * reported when that fails. Each test writes files into a temporary project folder, compiles, and
 * then looks at the packed contents or at the exact messages. Several compile more than once,
 * because what the resource file holds from an earlier build affects the next one.
 */
#include "builder/database/resource_files.h"

#include <gmock/gmock.h>

#include "builder/test_project.h"
#include "support/debug_recorder.h"
#include "utils/files/files.h"
#include "utils/resources/cache.h"
#include "utils/strings/format.h"

namespace orvak::builder {
namespace {

using test::TestProject;
using testing::HasSubstr;

// Follows the type's icon id into the resource table and returns the bytes stored there, or
// "(none)" if nothing can be read.
std::string PackedIcon(TestProject& project, std::string_view type) {
    const auto contents = project.Resources().table.ReadContents(project.Type(type).icon);
    return contents ? std::string(AsText(*contents)) : "(none)";
}

TEST(ResourceFiles, SearchesTheProjectThenNewestFolderThenBesideTheSource) {
    TestProject project;
    for (const char* file : {"a.png", "new/a.png", "old/b.png", "new/b.png", "code/b.png", "old/c.png", "code/d.png",
                             "code/Art/Mixed.PNG"}) {
        // Each file contains its own path, so the packed contents tell which candidate was chosen.
        project.folder.Write(file, file);
    }
    project.folder.Write("code/things.qx",
                         "/obj/a/icon = 'a.png'\n/obj/b/icon = 'b.png'\n/obj/c/icon = 'c.png'\n/obj/d/icon = 'd.png'\n"
                         "/obj/e/icon = 'art/mixed.png'\n");
    // The folder defined last is searched first: b.png exists in new, old and code, and the one in
    // new wins. The project's own a.png still goes before new/a.png.
    project.MustCompile("#define FILE_DIR old\n#define FILE_DIR new\n#include \"code/things.qx\"\n");

    EXPECT_THAT(project.GetResourceDirs(),
                testing::ElementsAre(project.folder.Path("new"), project.folder.Path("old")));
    EXPECT_EQ(PackedIcon(project, "/obj/a"), "a.png");
    EXPECT_EQ(PackedIcon(project, "/obj/b"), "new/b.png");
    EXPECT_EQ(PackedIcon(project, "/obj/c"), "old/c.png");
    EXPECT_EQ(PackedIcon(project, "/obj/d"), "code/d.png");
    EXPECT_EQ(PackedIcon(project, "/obj/e"), "code/Art/Mixed.PNG");
    // The file was found despite its different case, but the resource keeps the name as the source
    // wrote it.
    EXPECT_EQ(project.Resources().NameOf(project.Type("/obj/e").icon), "art/mixed.png");
}

TEST(ResourceFiles, AMissFromOneFileDoesNotHideTheFileFromAnother) {
    TestProject project;
    project.folder.Write("code/near.png", "near");
    project.folder.Write("code/things.qx", "/obj/b/icon = 'near.png'\n");
    EXPECT_FALSE(project.Compile("/obj/a/icon = 'near.png'\n#include \"code/things.qx\"\n"));
    // The full output is compared: a miss remembered by name alone would add a second error for
    // code/things.qx, which has the file beside it.
    EXPECT_EQ(project.output, "game.qxe:1:error: 'near.png': cannot find file\n");
}

TEST(ResourceFiles, RefusesNamesThatLeaveTheProject) {
    TestProject project;
    project.folder.Write("two..dots.png", "fine");
    project.MustCompile("");
    // Covers steps upward with either slash, absolute, drive and home paths, and the empty name.
    // Two dots inside a name, as in two..dots.png, are no step upward and must still resolve.
    for (const char* name : {"../x.png", "a/../../x.png", "a\\..\\x.png", "/etc/passwd", "c:x.png", "~/x.png", ""}) {
        EXPECT_STREQ(project.Resources().Resolve(name).message, "invalid file") << name;
    }
    EXPECT_FALSE(project.Resources().Resolve("two..dots.png").value.IsNull());
}

TEST(ResourceFiles, AFileThatTheResourceFileRefusesIsNotCalledMissing) {
    TestProject project;
    project.folder.Write("first.png", "first");
    project.MustCompile("/obj/a/icon = 'first.png'\n");
    // Keeps game.rsc open, so the project cannot add to it until Close.
    Cache holder;
    holder.Open(project.folder.Path("game.rsc"));
    ASSERT_TRUE(holder.IsOpen());

    const test::DebugRecorder bugs;
    project.folder.Write("second.png", "second");
    EXPECT_STREQ(project.Resources().Resolve("second.png").message, "cannot add file to the resource file");
    EXPECT_STREQ(project.Resources().Resolve("absent.png").message, "cannot find file");
    EXPECT_FALSE(project.Compile("/obj/a/icon = 'second.png'\n"));
    // The cause is reported once for the resource file, not as a missing file at the line of the
    // icon.
    EXPECT_EQ(project.output,
              "error: 'game.rsc' is in use by a running world or another build: stop it, then build again\n");

    holder.Close();
    EXPECT_TRUE(project.Compile("/obj/a/icon = 'second.png'\n")) << project.output;
    EXPECT_EQ(PackedIcon(project, "/obj/a"), "second");
}

TEST(ResourceFiles, WarnsFiveTimesOfFilesThatOnlyTheResourceFileHas) {
    TestProject project;
    std::string source;
    std::vector<std::string> files;
    for (int i = 0; i < 6; ++i) {
        files.push_back(project.folder.Write(StrFormat("%d.png", i), std::to_string(i)));
        StrAppendFormat(source, "/obj/o%d/icon = '%d.png'\n", i, i);
    }
    project.MustCompile(source);
    // The first build packed all six files, so from here on their contents exist in game.rsc
    // alone.
    for (const std::string& file : files) RemoveFile(file);

    EXPECT_TRUE(project.Compile(source));
    EXPECT_EQ(std::ranges::count(project.output, '\n'), 5);
    EXPECT_THAT(project.output, HasSubstr("game.qxe:5:warning (bad_cache_file): '4.png': file found only in .rsc\n"));
    EXPECT_EQ(PackedIcon(project, "/obj/o5"), "5");

    // A clean build does not fall back on the packed copies, so the same source now fails.
    project.SetCleanCompileFlag();
    EXPECT_FALSE(project.Compile(source));
}

}  // namespace
}  // namespace orvak::builder
