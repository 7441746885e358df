#include <gmock/gmock.h>

#include "builder/database/resource_files.h"
#include "builder/test_project.h"
#include "utils/resources/cache.h"
#include "utils/strings/text_functions.h"

namespace orvak::builder {
namespace {

using test::TestProject;
using testing::ElementsAre;
using testing::HasSubstr;

/// Fit to stand between double quotes in QX.
std::string QuoteLess(std::string_view text) {
    std::string kept;
    for (const char c : text) {
        if (c == '"' || c == '\\' || c == '[' || c == '\n') continue;
        kept += c;
    }
    return kept;
}

std::vector<std::string> PackedNames(TestProject& project) {
    std::vector<std::string> names;
    for (uint32_t id = 0; id < project.Resources().table.MainCount(); ++id)
        names.emplace_back(project.Resources().NameOf(id));
    return names;
}

TEST(ProjectFiles, ScriptsAreCheckedAndPackedWithWhatTheirHtmlNames) {
    TestProject project;
    project.folder.Write(
        "a.qxs", "macro\n\tF1 return \"attack\"\n<p><img src=\"logo.png\"><img src=\"https://x.org/y.png\"></p>\n");
    project.folder.Write("b.qxs", "alias\n\tshout(words) return words\n");
    project.folder.Write("logo.png", "picture");
    const test::TempFolder elsewhere;
    elsewhere.Write("far.qxs", "alias\n\tfar() return 1\n");
    EXPECT_TRUE(project.Compile(
        StrCat("#include \"b.qxs\"\n#include \"", elsewhere.Path("far.qxs"), "\"\n#include \"a.qxs\"\n/obj/thing\n")));
    EXPECT_EQ(project.output, StrCat(elsewhere.Path("far.qxs"), ": invalid file\n"));
    const std::vector<ResourceId>& scripts = project.Database().settings.scriptFiles;
    ASSERT_EQ(scripts.size(), 2u);
    EXPECT_EQ(project.Resources().NameOf(scripts[0]), "b.qxs");
    EXPECT_EQ(project.Resources().NameOf(scripts[1]), "a.qxs");
    EXPECT_THAT(PackedNames(project), testing::Contains("logo.png"));
    EXPECT_THAT(PackedNames(project), testing::Not(testing::Contains(HasSubstr("x.org"))));
}

TEST(ProjectFiles, FaultsOfScriptsAreTheCompilersAtTheirLines) {
    TestProject project;
    project.folder.Write("a.qxs", "macro\n\tF1 return \"attack\"\n}\n");
    project.folder.Write("b.qxs", "<p>\n\n<img src=\"missing.png\">\n</p>\n");
    EXPECT_FALSE(project.Compile("#include \"a.qxs\"\n#include \"b.qxs\"\n"));
    EXPECT_THAT(project.output, HasSubstr("a.qxs:3:error: inconsistent indentation or extra '}'\n"));
    EXPECT_THAT(project.output, HasSubstr("b.qxs:3:error: cannot find file\n"));
    EXPECT_EQ(project.GetErrDB(), ZalkBuilder::kErrors);

    EXPECT_FALSE(project.Compile("\n/client/script = \"macro\\n\\tF1 return \\\"a\\\"\\n}\\n\"\n"));
    EXPECT_EQ(project.output, "game.qxe:4:error: inconsistent indentation or extra '}'\n");
}

TEST(ProjectFiles, TheLastInterfaceIsTheWorldsAndEveryFileThatSkinsNameIsPacked) {
    TestProject project;
    project.folder.Write("one.qxf", "window \"w\"\n\telem \"l\"\n\t\ttype = LABEL\n\t\timage = 'face.png'\n");
    project.folder.Write("two.qxf", "window \"v\"\n\telem \"m\"\n\t\ttype = LABEL\n\t\timage = 'lost.png'\n");
    project.folder.Write("face.png", "face");
    EXPECT_TRUE(project.Compile("#include \"one.qxf\"\n#include \"two.qxf\"\n"));
    EXPECT_EQ(project.output, "two.qxf: cannot find file\n");
    EXPECT_EQ(project.Resources().NameOf(project.Database().settings.interfaceFile), "two.qxf");
    EXPECT_THAT(PackedNames(project), testing::IsSupersetOf({"face.png", "one.qxf", "two.qxf"}));
}

TEST(ProjectFiles, ResourceFilesOfTheProjectAreCopiedIn) {
    TestProject project;
    {
        Cache art;
        art.Open(project.folder.Path("art.rsc"));
        ASSERT_TRUE(art.AddBytes(AsBytes(std::string_view("old picture")), "old.png", RscType::kPng));
    }
    const char* kSource = "#include \"art.rsc\"\n/obj/thing/icon = 'old.png'\n";
    EXPECT_TRUE(project.Compile(kSource));
    EXPECT_EQ(project.output, "game.qxe:2:warning (bad_cache_file): 'old.png': file found only in .rsc\n");
    const uint32_t entries = project.Resources().table.MainCache().GetEntryCount();
    EXPECT_TRUE(project.Compile(kSource));
    EXPECT_EQ(project.Resources().table.MainCache().GetEntryCount(), entries);
}

// Getting through is the test.
TEST(ProjectFiles, ScriptsAndSkinsCutShortOrGarbledNeverCrash) {
    TestProject project;
    const std::string script =
        "macro \"m\"\n\tF1 return \"a [b]\"\nalias\n\tgo(where as text) return where\n"
        "config\n\tcolor = \"x\"\n<p><img src=\"a.png\"></p>\n";
    const std::string skin =
        "macro \"m\"\n\telem\n\t\tname = \"F1\"\nwindow \"w\"\n\telem \"e\"\n\t\ttype = LABEL\n"
        "\t\timage = 'a.png'\n";
    std::string nested;
    for (int i = 0; i < 300; ++i) nested += "{";
    for (const std::string& whole : {script, skin, nested}) {
        for (size_t at = 0; at < whole.size(); at += whole.size() / 20) {
            for (const std::string& text : {whole.substr(0, at), whole.substr(0, at) + "\x01\"'<" + whole.substr(at)}) {
                project.folder.Write("s.qxs", text);
                project.folder.Write("s.qxf", text);
                project.Compile("#include \"s.qxs\"\n#include \"s.qxf\"\n/client/script = \"" + QuoteLess(text) +
                                "\"\n");
            }
        }
    }
}

}  // namespace
}  // namespace orvak::builder
