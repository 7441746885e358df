#include <gmock/gmock.h>

#include "builder/diagnostics/diagnostics.h"
#include "builder/driver/compilation.h"
#include "builder/driver/standard_definitions.h"
#include "builder/parser/parser.h"
#include "builder/test_project.h"

namespace orvak::builder {
namespace {

using test::TestProject;
using testing::Contains;
using testing::HasSubstr;
using testing::Not;

TEST(StandardDefinitions, CompileCleanlyWhenTheirMistakesWouldBeHeard) {
    TestProject project;
    project.folder.Write("standard.qx", StandardDefinitions());
    BeginParse(project.GetCompilation().ParsingState());
    ASSERT_TRUE(project.GetCompilation().lexer.IncludeFile("standard.qx"));
    EXPECT_TRUE(ParseSource(project.GetCompilation().ParsingState()));
    EXPECT_TRUE(project.GenDB("standard.qx"));
    EXPECT_EQ(project.output, "");
    project.ExpectSoundCode();
    EXPECT_NE(project.Proc("/icon/proc/MapColors").code, kNoId);
}

TEST(ZalkBuilder, TheErrorLevelOnlyRisesUntilItIsReset) {
    TestProject project;
    for (const auto& [level, result] : {std::pair{1, 1}, {2, 2}, {1, 2}, {0, 0}}) {
        project.SetErrDB(level);
        EXPECT_EQ(project.GetErrDB(), result);
    }
}

TEST(ZalkBuilder, AHaltFromTheHostEndsTheCompile) {
    struct Impatient : TestProject {
        void OutputError(const char* text) override {
            TestProject::OutputError(text);
            SetHaltDB();
        }
    } project;
    EXPECT_FALSE(project.Compile("/proc/a() return first\n/proc/b() return second\n"));
    EXPECT_TRUE(project.GetHaltDB());
    EXPECT_EQ(project.output, "game.qxe:1:error: first: undefined var\n");
}

TEST(ZalkBuilder, ChecksTheHeadsOfCommandLineMacros) {
    const std::pair<const char*, bool> kHeads[] = {
        {"A", true},    {"A(x,y) ", true}, {"A( x ,...)", true},   {"A()", true}, {"A(x, y)", false},
        {"A(x", false}, {"A B", false},    {"A\n#include", false}, {"", false},
    };
    for (const auto& [head, isValid] : kHeads) {
        TestProject project;
        project.AddCommandLineMacro(head, "1");
        EXPECT_EQ(project.Compile(""), isValid) << head << project.output;
    }
}

TEST(ZalkBuilder, TheReleaseFlagLastsForOneGeneration) {
    TestProject project;
    project.SetReleaseFlag();
    project.MustCompile("#define DEBUG\n/proc/f() return global.vars\n/thing/var/name\n/thing/name = 1");
    const std::vector<uint32_t> release = project.Code("/proc/f");
    project.SaveDB("game.qxe");
    EXPECT_EQ(project.output, "saving game.qxb\n");

    ASSERT_TRUE(project.GenDB("game.qxe")) << project.output;
    EXPECT_GT(project.Code("/proc/f").size(), release.size());
    project.SaveDB("game.qxe");
    EXPECT_THAT(project.output, HasSubstr("saving game.qxb (DEBUG mode)\n"));
}

TEST(ZalkBuilder, AnUpdateSkipsProcsMapsAndUndefinedNames) {
    TestProject project;
    project.folder.Write("broken.qxm", "nonsense");
    project.folder.Write("game.qxe",
                         "#include \"broken.qxm\"\n/obj/lamp/proc/Shine() return missing\n"
                         "/obj/lamp/var/kind = /obj/nowhere\n/obj/lamp/var/list/kinds = list(/mob/none)\n");
    EXPECT_TRUE(project.UpdateDB("game.qxe")) << project.output;
    EXPECT_THAT(project.output, Not(HasSubstr("error"))) << project.output;
    EXPECT_THAT(project.notedPops, Contains(project.StrToMapPop("/obj/lamp")));
    EXPECT_EQ(project.Database().GetIdArray(project.Type("/obj/lamp").procs)[0], kNoId);
}

TEST(ZalkBuilder, NeedsAProjectOrAtLeastAMap) {
    TestProject project;
    EXPECT_FALSE(project.LoadDB("lone.qxm"));
    EXPECT_EQ(project.output, "lone.qxe does not exist.\n");
    project.folder.Write("lone.qxm", "");
    EXPECT_TRUE(project.LoadDB("lone.qxm"));

    project.folder.Write("folder.qxe/inside", "");
    EXPECT_FALSE(project.LoadDB("folder.qxe"));
}

TEST(ZalkBuilder, StacksMapsAndStartsFromAnEmptyOneEachTime) {
    TestProject project;
    project.folder.Write("low.qxm", "\"a\" = /turf\n(1,1,1) = {\"\naa\naa\n\"}");
    project.folder.Write("high.qxm", "\"a\" = /obj\n(1,1,1) = {\"\naaa\n\"}");
    for (int round = 0; round < 2; ++round) {
        project.MustCompile("#include \"low.qxm\"\n#include \"high.qxm\"\n#include \"low.qxm\"\n");
        EXPECT_EQ(project.GetMapSize(), (MapSize{3, 2, 2}));
        EXPECT_EQ(project.CellText(2, 2, 1), "/turf");
        EXPECT_EQ(project.CellText(3, 1, 2), "/obj");
    }
}

}  // namespace
}  // namespace orvak::builder
