/*
 * Compiles a verb with given arguments and settings and checks what its ProcRecord holds: where
 * src may come from, the flags and texts, and the packed arguments. Every test gets its record
 * from Verb and decodes ids and argument words through the project's database.
 */
#include <gtest/gtest.h>

#include <string>

#include "builder/test_project.h"
#include "utils/strings/text_functions.h"

namespace orvak::builder {
namespace {

class ProcSettings : public testing::Test {
protected:
    // Compiles the verb afresh under the same path on each call, so finish with the returned
    // record before calling again.
    const ProcRecord& Verb(const std::string& arguments, const std::string& body) {
        project.MustCompile(StrCat("/obj/verb/use(", arguments, ")\n\t", body, "\n"));
        return project.Proc("/obj/verb/use");
    }

    test::TestProject project;
};

TEST_F(ProcSettings, Src) {
    // A range left out becomes that of the world view, and usr.client as the argument selects that
    // of the client view; a written number is kept as it is.
    const struct {
        std::string setting;
        SourceKind kind;
        uint8_t range;
    } cases[] = {
        {"in view(5)", SourceKind::kView, 5},
        {"in oview()", SourceKind::kOview, kRangeOfWorldView},
        {"in view(usr.client)", SourceKind::kView, kRangeOfClientView},
        {"in orange(usr, 2)", SourceKind::kOrange, 2},
        {"= usr", SourceKind::kUsr, kRangeOfUsr},
        {"in usr", SourceKind::kUsrContents, kRangeUnlimited},
        {"= usr.loc", SourceKind::kUsrLoc, kRangeOfUsr},
        {"in usr.client.screen", SourceKind::kUsrClientScreen, kRangeUnlimited},
        {"in world.contents", SourceKind::kWorld, kRangeUnlimited},
    };
    for (const auto& [setting, kind, range] : cases) {
        const ProcRecord& verb = Verb("", "set src " + setting);
        EXPECT_EQ(verb.srcKind, kind) << setting;
        EXPECT_EQ(verb.range, range) << setting;
        // "= usr" and "in usr" also differ in kind, but for the flag just the sign counts.
        EXPECT_EQ(verb.flags.Has(ProcFlag::kSrcAssigned), setting.starts_with('=')) << setting;
    }
}

TEST_F(ProcSettings, FlagsAndTexts) {
    const ProcRecord& verb =
        Verb("", "set { name = \"Try\"; category = null; hidden = 1; waitfor = 0; invisibility = 0 }");
    EXPECT_EQ(project.Database().strings.WrittenText(verb.name), "Try");
    // The whole set is compared, so waitfor = 0 must add no flag here. Invisibility 0 is stored as
    // -1, with kInvisibilityGiven telling that it was set.
    EXPECT_EQ(verb.flags, (ProcFlags{ProcFlag::kNullCategory, ProcFlag::kHidden, ProcFlag::kInvisibilityGiven}));
    EXPECT_EQ(verb.invisibility, -1);
}

TEST_F(ProcSettings, ArgumentSources) {
    const ProcRecord& verb = Verb("a in usr.contents, b in oview(2), c = 1 as num, obj/d in a:contents", "return");
    const std::span<const uint32_t> words = project.Database().GetIdArray(verb.arguments);
    ASSERT_EQ(CountProcArguments(words), 4u);
    // Compares types, source and range as one tuple, so a failure shows all three.
    const auto expectArgument = [&](size_t index, InputTypes types, SourceKind source, uint8_t range) {
        const ProcArgument argument = DecodeProcArgument(words, index);
        EXPECT_EQ(std::tuple(argument.types.Bits(), argument.source, argument.range),
                  std::tuple(types.Bits(), source, range));
    };
    expectArgument(0, InputType::kObj, SourceKind::kUsrContents, kRangeUnlimited);
    expectArgument(1, kAtomInputTypes, SourceKind::kOview, 2);
    // The default value makes null acceptable beside a number, and without an `in` the source is
    // the world view.
    expectArgument(2, {InputType::kNum, InputType::kNull}, SourceKind::kView, kRangeOfWorldView);
    expectArgument(3, InputType::kObj, SourceKind::kList, 0);

    // The list for d is an expression that uses a, so it is compiled into a proc of its own, which
    // takes the three arguments that stand before d.
    const ProcRecord* choices = project.Database().GetProc(*project.Database().argProcs.Get(0));
    EXPECT_EQ(CountProcArguments(project.Database().GetIdArray(choices->arguments)), 3u);
}

}  // namespace
}  // namespace orvak::builder
