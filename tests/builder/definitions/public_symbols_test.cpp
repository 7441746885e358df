/*
 * Checks that ids of symbols marked public stay the same from build to build by way of game.sym,
 * which SaveDB writes and the next compile reads. The first test changes the source around
 * unchanged public symbols; the second starts from hand-written symbol files that do not fit the
 * source.
 */
#include <gmock/gmock.h>

#include "builder/test_project.h"

namespace orvak::builder {
namespace {

using test::TestProject;
using testing::HasSubstr;
using testing::MatchesRegex;

constexpr std::string_view kPublic = R"(
/obj/sword/public = 1
/mob/knight/public = 1
/ledger/public = 1
/ledger/proc/operator/(x)
	set public = 1
)";

// Collects the ids in a fixed order, sword, knight, then the operator proc, so two builds can be
// compared as lists. The proc is searched for by path, since its id is what may move.
std::vector<uint32_t> PublicIds(TestProject& project) {
    std::vector<uint32_t> ids;
    for (const char* path : {"/obj/sword", "/mob/knight"})
        ids.push_back(project.GetMapPopType(project.StrToMapPop(path)).datum);
    for (ProcId id = 0; id < project.Database().procs.Size(); ++id) {
        if (project.Text(project.Database().procs[id].path) == "/ledger/proc/operator/") ids.push_back(id);
    }
    return ids;
}

TEST(PublicSymbols, KeepTheirIdsWhenOthersComeBeforeThem) {
    TestProject project;
    project.MustCompile(kPublic);
    ASSERT_TRUE(project.SaveDB("game.qxe"));
    EXPECT_THAT(project.output, HasSubstr("saving game.sym (4 new symbols)\n"));
    const std::string file = project.folder.Read("game.sym");
    EXPECT_THAT(file,
                MatchesRegex("//public objs\n\\{\n/obj/sword [0-9]+\n\\}\n//public mobs\n\\{\n/mob/knight 0\n\\}\n.*"));
    const std::vector<uint32_t> ids = PublicIds(project);

    // The new definitions come first and would push the later ids up if these were simply counted
    // out again.
    ASSERT_TRUE(project.Compile("/obj/a\n/obj/b\n/mob/c\n/proc/d()\n" + std::string(kPublic)));
    EXPECT_EQ(project.output, "reading game.sym\n");
    EXPECT_EQ(PublicIds(project), ids);
    ASSERT_TRUE(project.SaveDB("game.qxe"));
    // With no new symbols, saving must reproduce the file exactly.
    EXPECT_EQ(project.folder.Read("game.sym"), file);
}

TEST(PublicSymbols, TheFileMayBeOutOfDateOrDamaged) {
    // The objs section comes first; the five behind it are empty but must be there for the file to
    // parse.
    const std::string otherSections = "{ } { } { } { } { }";
    struct Case {
        std::string objs;
        const char* source;
        const char* says;
    };
    for (const Case& test : {
             Case{"/obj/x 70000", "/obj/x", "warning: undefined public symbol /obj/x\n"},
             Case{"/obj/x 3", "/obj/x/parent_type = /mob\n/obj/x/public = 1", "(1 new symbols)"},
             Case{"/obj/gone 3", "", "game.sym:1:error: /obj/gone undefinied\n"},
             Case{"/obj/x", "/obj/x", "game.sym:1:error: expected id\n"},
             Case{"junk", "", "game.sym:1:error: expected }\n"},
         }) {
        TestProject project;
        project.folder.Write("game.sym", "{ " + test.objs + " } " + otherSections);
        // Some rows fail while reading, and saving makes sense just for a source that compiled.
        // The "(1 new symbols)" row needs the save: /obj/x now descends from /mob, so its old
        // entry does not count.
        if (project.Compile(test.source)) project.SaveDB("game.qxe");
        EXPECT_THAT(project.output, HasSubstr(test.says)) << test.objs;
    }
}

}  // namespace
}  // namespace orvak::builder
