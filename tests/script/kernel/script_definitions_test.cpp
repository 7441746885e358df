/*
 * Feeds definition text to the parser and checks the resulting code tree through its export, its
 * stored procs and the objects made from it. Each kernel starts empty, so a test that needs
 * definitions parses them first. The later tests cover error messages, includes, and input that is
 * cut off, garbled or nested too deep.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "script/kernel/kernel_fixture.h"
#include "support/temp_folder.h"

namespace orvak::test {
namespace {

using testing::HasSubstr;

TEST(ScriptDefinitions, ExportTheTreeByDepthAndName) {
    KernelFixture fixture;
    QXSCodeTree& root = fixture.kernel.Definitions();
    // AddChild returns the new child, so the chain goes one level down with each call. "area" is
    // added after "obj" but exported before it, since the export sorts by name.
    root.AddChild("obj")->AddChild("thing")->AddChild("var")->AddChild("x")->value = QXSValue::Number(5);
    root.AddChild("area");
    EXPECT_EQ(fixture.Export(), "\narea\nobj\n\tthing\n\t\tvar\n\t\t\tx = 5\n");
}

// The first export is not the input again but a settled form: names are sorted, the raw text
// becomes an ordinary quoted one, "= null" is dropped, and braces become indentation. Parsing that
// form and exporting it must change nothing more.
TEST(ScriptDefinitions, ReadAndExportToTheSameText) {
    KernelFixture fixture;
    EXPECT_EQ(fixture.Parse("obj\n"
                            "\tthing\n"
                            "\t\tvar\n"
                            "\t\t\tx = 5\n"
                            "\t\t\tname = \"a \\\"big\\\" thing\\nnext\"\n"
                            "\t\t\tkind = /obj/thing.part:x\n"
                            "\t\t\traw = @\"as written\"\n"
                            "\t\t\tnothing = null\n"
                            "\t\t\tsum = 1 + 2\n"
                            "\t\tdescribe()\n"
                            "\t\t\tvar n = 1\n"
                            "\t\t\treturn n + 1\n"
                            "mob/player { var { hp = 10; mp = 2.5 } }\n"),
              "");
    const std::string exported = fixture.Export();
    EXPECT_EQ(exported,
              "\n"
              "mob\n"
              "\tplayer\n"
              "\t\tvar\n"
              "\t\t\thp = 10\n"
              "\t\t\tmp = 2.5\n"
              "obj\n"
              "\tthing\n"
              "\t\tdescribe()\n"
              "\t\t\tvar n = 1\n"
              "\t\t\treturn n + 1\n"
              "\t\tvar\n"
              "\t\t\tkind = /obj/thing.part:x\n"
              "\t\t\tname = \"a \\\"big\\\" thing\\nnext\"\n"
              "\t\t\tnothing\n"
              "\t\t\traw = \"as written\"\n"
              "\t\t\tsum = 1 + 2\n\n"
              "\t\t\tx = 5\n");

    KernelFixture again;
    EXPECT_EQ(again.Parse(exported), "");
    EXPECT_EQ(again.Export(), exported);
}

// An expression that must be computed, such as 1 + 2, is stored as a proc that keeps its result,
// while a proc with a body gives one only through "return". The source of f begins at its
// parameter list, so the name is not part of it.
TEST(ScriptDefinitions, KeepProcsAsTheirSource) {
    KernelFixture fixture;
    EXPECT_EQ(fixture.Parse("sum = 1 + 2\nf() { return 3 }\n"), "");
    const QXSCodeTree& root = fixture.kernel.Definitions();
    const auto* sum = root.FindChild("sum")->value.As<QXSProcData>();
    ASSERT_NE(sum, nullptr);
    EXPECT_EQ(sum->Source().CStr(), "1 + 2");
    EXPECT_TRUE(sum->KeepsResult());
    const auto* f = root.FindChild("f")->value.As<QXSProcData>();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Source().CStr(), "() { return 3 }");
    EXPECT_FALSE(f->KeepsResult());
    EXPECT_EQ(f->Clone().As<QXSProcData>()->Run().ToNumber(), 3);
}

// The two loop types name each other as parent, so making either must stop instead of following
// the parents round for ever. A type without a definition is no error: reading a member of what
// "new" gives is null.
TEST(ScriptDefinitions, MakeObjectsOfTheirTypes) {
    KernelFixture fixture;
    EXPECT_EQ(fixture.Parse("obj/thing/var { x = 5; label = \"box\" }\n"
                            "obj/thing/part/var/y = 2\n"
                            "obj/sword { parent_path = /obj/thing; var/edge = 3 }\n"
                            "loop/a/parent_path = /loop/b\nloop/b/parent_path = /loop/a\n"),
              "");
    EXPECT_EQ(fixture.EvalText("var t = new /obj/thing; t.x + 1"), "6");
    EXPECT_EQ(fixture.EvalText("(new /obj/thing).label"), "\"box\"");
    EXPECT_EQ(fixture.EvalText("(new /obj/thing/part).y"), "2");
    // The parent's prototype is made, but not merged into the child.
    EXPECT_EQ(fixture.EvalText("var s = new /obj/sword; s.edge"), "3");
    EXPECT_EQ(fixture.EvalText("(new /obj/sword).x"), "null");
    EXPECT_EQ(fixture.EvalText("(new /loop/a).x"), "null");
    EXPECT_EQ(fixture.EvalText("(new /nowhere).x"), "null");
}

TEST(ScriptDefinitions, ReportMistakes) {
    const std::pair<const char*, const char*> cases[] = {
        {"x = \"\\bogus\"", "error at"},   {"x = 0x", "invalid number"},        {"x = (1", "expecting )"},
        {"x = (1]", "expecting )"},        {"f() { return 1", "expecting }"},   {"a { b", "expecting }"},
        {")", "unexpected characters: )"}, {"a }", "unexpected characters: }"}, {"+", "unexpected characters: +"},
        {"x = [1 + 2", "expecting ]"},
    };
    for (const auto& [text, message] : cases) {
        // A kernel for each case keeps definitions left by one broken text out of the next.
        KernelFixture fixture;
        EXPECT_THAT(fixture.Parse(text), HasSubstr(message)) << text;
    }
    KernelFixture fine;
    EXPECT_EQ(fine.Parse(""), "");
}

TEST(ScriptDefinitions, ReadOnlyTheFilesThatTheKernelAllows) {
    TempFolder folder;
    const std::string other = folder.Write("more.qx", "extra = 1\n");
    const std::string text = "#include \"" + other + "\"\nmain = 2\n";

    // The file exists, but no file check is set on this kernel, and then an include is refused.
    KernelFixture refused;
    EXPECT_THAT(refused.Parse(text), HasSubstr("unable to open"));
    EXPECT_EQ(refused.kernel.Definitions().FindChild("extra"), nullptr);

    KernelFixture allowed;
    std::vector<std::string> asked;
    allowed.kernel.SetFileCheck([&](const std::string& path) {
        asked.push_back(path);
        return true;
    });
    EXPECT_EQ(allowed.Parse(text), "");
    EXPECT_NE(allowed.kernel.Definitions().FindChild("extra"), nullptr);
    // Shows that the kernel asked the check before it opened the file, not that it merely read it.
    EXPECT_FALSE(asked.empty());
}

TEST(ScriptDefinitions, SurviveTruncatedGarbledAndDeepInput) {
    const std::string full =
        "obj/thing\n\tvar\n\t\tx = 5\n\t\tname = \"a [b] c\"\n\tf()\n\t\tvar n = (1 + 2) * 3\n\t\treturn \"[n]s\"\n"
        "mob { var { hp = -1.5e3 } }\n";
    // The bound is inclusive, so both the empty text and the whole one are parsed. Nothing is
    // asserted on the outcome: the test passes when parsing and exporting come back.
    for (size_t length = 0; length <= full.size(); ++length) {
        KernelFixture truncated;
        truncated.Parse(full.substr(0, length));
        truncated.Export();
        std::string garbled = full;
        // The literal holds 11 characters, so the index never reaches its closing zero. Length 0
        // puts "{" at position 0 and length 12 puts "[" at position 12; at the full length the
        // position wraps to 0.
        garbled[length % full.size()] = "{[(\"'@\\\xFF}])"[length % 11];
        KernelFixture fixture;
        fixture.Parse(garbled);
        fixture.Export();
    }
    const std::pair<std::string, const char*> deep[] = {
        {std::string(100000, '{'), "expression stack overflow"},
        {"x = " + std::string(100000, '('), "expression stack overflow"},
        {std::string(2000, 'a') + "", ""},
    };
    // An empty message matches whatever the parser says, so the 2000-letter name is only required
    // to come through.
    for (const auto& [text, message] : deep) {
        KernelFixture fixture;
        EXPECT_THAT(fixture.Parse(text), HasSubstr(message));
    }
    std::string longPath = "a";
    // The path has 5001 parts, each a level of the tree, which is more than the kernel will
    // create.
    for (int i = 0; i < 5000; ++i) longPath += "/a";
    KernelFixture tooDeep;
    EXPECT_THAT(tooDeep.Parse(longPath), HasSubstr("failed to create"));
}

}  // namespace
}  // namespace orvak::test
