/*
 * Moves the project's probe through the compiled object tree and checks what it reports at each
 * stop. The probe is one position shared by all the Probe calls: the Cd calls move it and the Get
 * calls read the node it stands on, so their order matters. The fixture compiles one fixed source
 * and adds helpers that move by path or by child name.
 */
#include <gmock/gmock.h>

#include "builder/driver/compilation.h"
#include "builder/parser/token_stream.h"
#include "builder/syntax/type_path.h"
#include "builder/test_project.h"

namespace orvak::builder {
namespace {

class ObjectProbe : public testing::Test, public test::TestProject {
protected:
    ObjectProbe() {
        MustCompile(
            "/obj/lamp\n\tvar/shine = \"bright\\n\"\n\tdesc = {\"raw\"}\n\tproc/Light() return\n"
            "/obj/lamp/brass\n/turf/floor\n/mob/guard\n/area/hall\n/datum/plan\n\tvar/kind = /obj/lamp\n");
    }

    bool CdPath(const char* path) { return ProbeCd(ParsePathText(GetCompilation().ParsingState(), path).id); }

    uint32_t Flags() {
        const NodeInfo* info = ProbeGetInfo();
        // Without a node the answer has every bit set, which matches none of the expected values
        // and avoids a null dereference.
        return info ? info->flags.Bits() : ~0u;
    }

    /// Down the last children to the first node that has a value of its own.
    const char* RhsBelow() {
        while (!ProbeGetRhs() && ProbeGetChildCount() > 0) ProbeCdChild(ProbeGetChildCount() - 1);
        // The probe stays on the node it found, so a caller has to move it again before looking
        // elsewhere. The result is null if the last children run out first.
        return ProbeGetRhs();
    }

    // On a match the probe is left on the child; otherwise it steps back up each time and ends
    // where it began. Names can be null, hence the check before the string_view.
    bool CdChildNamed(const char* name) {
        for (uint16_t i = 0; i < ProbeGetChildCount(); ++i) {
            ProbeCdChild(i);
            if (ProbeGetName() && std::string_view(ProbeGetName()) == name) return true;
            ProbeCdParent();
        }
        return false;
    }
};

TEST_F(ObjectProbe, WalksTheTree) {
    EXPECT_FALSE(ProbeGetInfo());
    EXPECT_TRUE(ProbeCdRoot());
    EXPECT_EQ(ProbeGetPath(), "/");
    EXPECT_EQ(ProbeGetPathId(), GotoRoot());
    ASSERT_TRUE(CdChildNamed("obj"));
    ASSERT_TRUE(CdChildNamed("lamp"));
    EXPECT_EQ(ProbeGetPath(), "/obj/lamp");
    const NodeInfo* info = ProbeGetInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->line, 1u);
    EXPECT_STREQ(info->file, "game.qxe");
    // Bit 1 is set here and for /datum/plan, which have members, and is absent from the childless
    // types in the next test.
    EXPECT_EQ(info->flags.Bits(), 1u + 8 + 64 + 128);

    // The count is one past the last index; the refused move leaves the probe on the lamp.
    EXPECT_FALSE(ProbeCdChild(ProbeGetChildCount()));
    EXPECT_STREQ(ProbeGetName(), "lamp");
    ASSERT_TRUE(ProbeCdParent());
    EXPECT_STREQ(ProbeGetName(), "obj");
    ProbeCdRoot();
    // Going up from the root succeeds once and leaves the probe on no node, so only the second
    // attempt fails.
    EXPECT_TRUE(ProbeCdParent());
    EXPECT_EQ(ProbeGetName(), nullptr);
    EXPECT_EQ(ProbeGetChildCount(), 0);
    EXPECT_FALSE(ProbeCdParent());
}

TEST_F(ObjectProbe, TellsTheKindsOfNodes) {
    const std::pair<const char*, uint32_t> kKinds[] = {
        {"/obj/lamp/brass", 8 + 64 + 128}, {"/turf/floor", 16 + 64 + 128}, {"/mob/guard", 196}, {"/area/hall", 224},
        {"/datum/plan", 1 + 128},
    };
    for (const auto& [path, flags] : kKinds) {
        ASSERT_TRUE(CdPath(path)) << path;
        EXPECT_EQ(Flags(), flags) << path;
    }
    // An unknown path does not leave the probe at its old place: it has no node afterwards.
    EXPECT_FALSE(CdPath("/obj/nothing"));
    EXPECT_EQ(ProbeGetName(), nullptr);
    EXPECT_EQ(ProbeGetChildCount(), 0);
}

TEST_F(ObjectProbe, ShowsWhatANodeIsSetTo) {
    ASSERT_TRUE(CdPath("/datum/plan"));
    ASSERT_TRUE(CdChildNamed("var"));
    ASSERT_TRUE(CdChildNamed("kind"));
    EXPECT_EQ(Flags(), 512u + 1);
    EXPECT_STREQ(RhsBelow(), "/obj/lamp");
    EXPECT_EQ(PathIdToText(GetCompilation().lexer, GetCompilation().tree.paths, ProbeGetLink()), "/obj/lamp");

    // Text to be converted shows as it was written; raw text escaped.
    ASSERT_TRUE(CdPath("/obj/lamp"));
    ASSERT_TRUE(CdChildNamed("var"));
    ASSERT_TRUE(CdChildNamed("shine"));
    EXPECT_STREQ(RhsBelow(), "\"bright\\n\"");
    ASSERT_TRUE(CdPath("/obj/lamp"));
    // The desc set in the type body lies below a child named "=", not below "var".
    ASSERT_TRUE(CdChildNamed("="));
    EXPECT_STREQ(RhsBelow(), "\"raw\"");
    EXPECT_EQ(ProbeGetLink(), 0u);
}

}  // namespace
}  // namespace orvak::builder
