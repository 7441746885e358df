#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>

#include "builder/test_project.h"
#include "support/project_paths.h"
#include "utils/files/files.h"

namespace orvak::test {
namespace {

std::string Repeat(std::string_view text, size_t count) {
    std::string repeated;
    while (count-- > 0) repeated += text;
    return repeated;
}

std::string ReadSample(const char* name) {
    return ReadWholeFile(SourcePath(std::string("tests/language/") + name)).value();
}

TEST(BadSource, StopsTheParseWithAMessageOnTheRightLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"x = \n\n\n\tx = 1", "2:error: missing expression"},
        {"x = a ? b", "2:error: expected ':'"},
        {"x = + 1", "2:error: missing left-hand argument to +."},
        {"x = a ! b", "2:error: unrecognized token"},
        {"x = 09", "2:error: bad number"},
        {"x = f().", "2:error: expected var or proc name after . operator"},
        {"x = call(a)", "2:error: expected syntax: call([Object,]Proc)(Args)"},
        {"x = as num", "2:error: expected as(...)"},
        {"x = a[1)", "2:error: ): expected ]"},
        {"x = \"[a b]\"", "2:error: bad embedded expression [a b]"},
        {"x = input() as thing", "2:error: Bad input type: thing"},
        {"x = input() as obj/item", "2:error: input type (obj/item) must be atomic (area, turf, obj, or mob)."},
        {"f(a,\n\n\n\n\n\n\n b c)",
         "9:error: c: missing comma ',' or right-paren ')'\ngame.qxe:2:error: list started here"},
        {"var/x?[1]", "2:error: ?[] operator not allowed here"},
        {"catch(e)", "2:error: catch without try"},
        {"5", "2:error: expected expression"},
        {"g()\n\t\treturn", "2:error: proc definition not allowed inside another proc"},
        {"x = 1]", "2:error: ]: expected }\ngame.qxe:1:error: location of top-most unmatched {"},
        {"return\n)", "3:error: unbalanced )"},
        {"return\n/obj/New() as num", "3:error: proc return type cannot be redefined from parent"},
        {"#frob", "2:error: unknown directive frob"},
    };
    TestProject project;
    for (const auto& [body, message] : cases) {
        EXPECT_FALSE(project.Compile("/proc/f()\n\t" + std::string(body) + "\n"));
        EXPECT_EQ(project.output, "game.qxe:" + std::string(message) + "\n") << body;
    }
}

TEST(BadSource, NestedWithoutEndIsRefused) {
    TestProject project;
    // Each piece opens another level without closing it. At 100000 levels, a parser that recursed
    // without a limit would exhaust the stack, so what counts is that an error comes back at all.
    for (const char* piece : {"(", "a[", "f(", "list(", "- ", "a ? ", "a ? b : ", "a = ", "a - ", "a[1].", "a?.",
                              "return ", "new /obj{a = ", "\"[", "{", "if(1) ", "a:", "spawn ", "a."}) {
        EXPECT_FALSE(project.Compile("/proc/f(a)\n\t" + Repeat(piece, 100000) + "a\n")) << piece;
        EXPECT_NE(project.output.find("error"), std::string::npos) << piece;
    }
    for (const char* piece : {"/a", "a{", "/a{", "a/b/c{"})
        EXPECT_FALSE(project.Compile(Repeat(piece, 100000))) << piece;
    EXPECT_FALSE(project.Compile("var/x = " + Repeat("\"[", 5000) + "1" + Repeat("]\"", 5000)));

    // Without any recursion of the parser's: a - a - ... nests to the left, one level at each step.
    EXPECT_FALSE(project.Compile("/proc/f(a)\n\treturn a" + Repeat(" - a", 1000)));
    EXPECT_EQ(project.output, "game.qxe:2:error: expression is nested too deeply\n");

    // Sixty nested calls are already too many, and they are reported with the message for macros
    // although `f` is a proc.
    EXPECT_FALSE(project.Compile("/proc/f(a)\n\treturn " + Repeat("f(", 60) + Repeat(")", 60)));
    EXPECT_EQ(project.output, "game.qxe:2:error: infinite macro recursion suspected\n");
    // This source is wide instead of deep: 65536 elements in one list go over the number of
    // children that a node can have.
    EXPECT_FALSE(project.Compile("var/x = list(" + Repeat("1,", 65536) + ")"));
    EXPECT_EQ(project.output, "game.qxe:1:error: Maximum number of child nodes exceeded!\n");
}

TEST(BadSource, LongChainsThatRealGamesHaveAreAccepted) {
    // The sum is five times as long as the chain of minus signs refused above. It passes because
    // the operands of a chain of `+` are gathered in one node, so the tree does not grow deeper
    // with each term.
    TestProject project;
    project.MustCompile("/proc/f(a)\n\tif(a == 0) return\n" + Repeat("\telse if(a == 1) return\n", 400) + "\treturn a" +
                        Repeat(" + a", 5000));
}

TEST(BadSource, CutOrDamagedAnywhereEndsInSoundCodeOrAnError) {
    const std::string sample = ReadSample("syntax/forms.qx");
    TestProject project;
    // The fixed seed gives the same sequence in each run, so a failure can be repeated.
    std::mt19937 random(1);
    // A source that still compiles must give code that passes the stack check, and one that does
    // not must say why. Either is fine for damaged input, but silence is not.
    const auto compile = [&](const std::string& source) {
        if (project.Compile(source)) return project.ExpectSoundCode();
        EXPECT_NE(project.output.find("error"), std::string::npos) << source;
    };
    for (size_t length = 0; length < sample.size(); length += 23) compile(sample.substr(0, length));
    for (int round = 0; round < 100; ++round) {
        std::string damaged = sample;
        // The new byte is taken from the sample itself, so the damage consists of characters that
        // the language uses and gets further into the parser than random bytes would.
        damaged[random() % damaged.size()] = sample[random() % sample.size()];
        compile(damaged);
    }
    for (int round = 0; round < 20; ++round) {
        std::string garbage(2000, '\0');
        for (char& byte : garbage) byte = static_cast<char>(random());
        compile(garbage);
    }
}

TEST(Warnings, FollowThePragmasAtTheirPlaceInTheSource) {
    TestProject project;
    project.folder.Write("library.qxe", "/proc/g()\n\tvar/inLibrary\n#pragma error unused_var\n");
    EXPECT_FALSE(project.Compile(R"(#pragma ignore 3001-3012
#include "library.qxe"
/proc/f()
	var/quiet
#pragma push
#pragma error 3007 - 3006, unused_label
	var/fatal
#pragma pop
	var/quietAgain
)"));
    EXPECT_EQ(project.output,
              "library.qxe:2:warning (unused_var): inLibrary: variable defined but not used\n"
              "game.qxe:7:error (unused_var): fatal: variable defined but not used\n");

    EXPECT_FALSE(project.Compile("#pragma pop\n#pragma warn nonsense\n"));
    EXPECT_EQ(
        project.output,
        "game.qxe:1:error: '#pragma pop' without a preceding push\ngame.qxe:2:error: unrecognized warning nonsense\n");
}

}  // namespace
}  // namespace orvak::test
