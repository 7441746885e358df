/*
 * Follows script procs from source to byte code to result, checking the encoding of operands and
 * jumps, the compiler's messages and limits, and the values that Run gives. Most tests go through
 * KernelFixture, whose Eval compiles a text and runs it only if that worked. Others write bytes
 * into a proc by hand, to test the encoding or to run code that no compiler made. The last test
 * fills compiled text formats without a proc.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "script/kernel/kernel_fixture.h"
#include "script/kernel/script_executor.h"
#include "utils/game_text/text_codes.h"

namespace orvak::test {
namespace {

using testing::HasSubstr;

// Returns a copy, so the bytes can still be compared after the proc is compiled again.
std::vector<uint8_t> CodeOf(const QXSValue& proc) {
    return proc.As<QXSProcData>()->Code();
}

// A byte of 255 adds 255 and says that more follows; the first smaller byte ends the number. So
// 300 is 255 + 45, and 255 itself needs a closing 0, without which the reader would take the next
// op as part of the number.
TEST(ScriptProc, WritesAndReadsNumberOperands) {
    const std::pair<uint32_t, std::vector<uint8_t>> cases[] = {
        {0, {0}}, {254, {254}}, {255, {255, 0}}, {300, {255, 45}}, {510, {255, 255, 0}},
    };
    for (const auto& [number, bytes] : cases) {
        QXSProcData proc(nullptr);
        proc.EmitNumber(number);
        EXPECT_EQ(proc.Code(), bytes) << number;
        uint32_t position = 0;
        EXPECT_EQ(ReadScriptNumber(proc.Code(), position), number);
        EXPECT_EQ(position, bytes.size());
    }
}

TEST(ScriptProc, PatchesJumps) {
    QXSProcData proc(nullptr);
    proc.EmitOp(ScriptOp::kJump);
    // The op is one byte, so the target goes to position 1, at the end of the code, and patching
    // there lengthens it. The low byte comes first: 0x1234 is stored as 0x34, 0x12.
    ASSERT_TRUE(proc.PatchJump(0x1234, proc.CodeSize()));
    EXPECT_EQ(proc.Code(), (std::vector<uint8_t>{10, 0x34, 0x12}));
    EXPECT_EQ(ReadScriptJumpTarget(proc.Code(), 1), 0x1234u);
    // A target cut off by the end of the code jumps to the end.
    EXPECT_EQ(ReadScriptJumpTarget(proc.Code(), 2), 3u);
    // A target has two bytes, so 0xFFFF is the highest, and a larger one is refused rather than
    // cut down.
    EXPECT_FALSE(proc.PatchJump(0x10000, 1));
}

TEST(ScriptProc, CompilesExpressionsToStackCode) {
    KernelFixture fixture;
    // The operand after op 8 is an index into the proc's constants, not the value: 8, 0 pushes the
    // 1. The product is computed before the sum although it is written after it.
    const QXSValue sum = fixture.Prepare("1 + 2 * 3");
    // push 1, push 2, push 3, multiply, add, result, end.
    EXPECT_EQ(CodeOf(sum), (std::vector<uint8_t>{8, 0, 8, 1, 8, 2, 5, 3, 2, 1}));

    std::string errors;
    const QXSValue format = fixture.Prepare("var who = \"Ann\"; \"hi [who]\"", &errors);
    EXPECT_EQ(errors, "");
    const std::vector<uint8_t> code = CodeOf(format);
    // The format, the variable, then op 13 with one argument.
    ASSERT_GE(code.size(), 8u);
    // Only the last 8 bytes are compared, as the assignment to who comes before them. Constant 0
    // is "Ann", so the format is constant 1, and who is variable 0.
    EXPECT_EQ(std::vector<uint8_t>(code.end() - 8, code.end()), (std::vector<uint8_t>{8, 1, 15, 0, 13, 1, 2, 1}));
    EXPECT_EQ(format.As<QXSProcData>()->Run().CStr(), "hi Ann");
}

// Operators of one rank group from the left, so 7 - 2 - 1 is 4 and "a" + 1 + 2 joins to a12
// without adding the numbers. An inner block may hide an outer variable, and the value of its last
// statement can be the result of the whole proc. An empty condition counts as false.
TEST(ScriptProc, RunsStatements) {
    KernelFixture fixture;
    const std::pair<const char*, const char*> cases[] = {
        {"1 + 2", "3"},
        {"1 -2", "-1"},
        {"7 - 2 - 1", "4"},
        {"-(2 + 3) * 2", "-10"},
        {"12 / 4 / 3", "1"},
        {"\"a\" + 1 + 2", "\"a12\""},
        {"var a; var b; a = b = 1; a + b", "2"},
        {"var a = 1; { var a = 5; a } ", "5"},
        {"var a = 1; { var b = a + 1; b }", "2"},
        {"var a = 2; if (a) 10; else 20", "10"},
        {"var a; if (a) 10; else 20", "20"},
        {"var a; if (a)\n\t10\nelse\n\t20", "20"},
        {"var a = 0; if (a) return 1; return 2; 3", "2"},
        {"return", "null"},
        {"return ()", "null"},
        {"if () 10; else 20", "20"},
        {"var x = 4\nvar y = x * x\ny", "16"},
        {"var n = 1; \"[n] apple\\s\"", "\"1 apple\""},
        {"var n = 2; \"[n] apple\\s\"", "\"2 apples\""},
        {"\"[1] and [2]\"", "\"1 and 2\""},
        {"\"no args [] here\"", "\"no args [] here\""},
        {"var x = /a/b; x", "/a/b"},
        {"var q = @\"[x]\"; q", "\"\\[x]\""},
        {"var m; m.nothing", "null"},
        {"1; 2; 3", "3"},
        {"var {a = 1; b = 2}; a + b", "3"},
    };
    // Results are compared in printed form, so texts stand in quotes and a literal [ appears with
    // a backslash.
    for (const auto& [code, result] : cases) EXPECT_EQ(fixture.EvalText(code), result) << code;

    // Without keeping the result, only "return" gives one.
    const QXSValue body = fixture.Prepare("1 + 2", nullptr, false);
    EXPECT_TRUE(body.As<QXSProcData>()->Run().IsEmpty());
}

TEST(ScriptProc, ReportsCompileErrors) {
    KernelFixture fixture;
    const std::pair<const char*, const char*> cases[] = {
        {"1 2", "missing operator"},
        {"var x = * 2", "missing expression"},
        {"(1 * * 2)", "missing expression"},
        {"1 +", "missing expression"},
        {"var a; var a", "duplicate definition"},
        {"nowhere + 1", "undefined variable"},
        {"1 = 2", "invalid assignment"},
        {"if 1", "expecting ("},
        {"(1", "expecting )"},
        {"1 )", "unexpected characters: )"},
        {"\"[1 2]\"", "missing operator"},
        {"\"[1\"", "unterminated text expression"},
        {"\"\\bogus\"", "error at"},
        {"return *", "missing expression"},
    };
    for (const auto& [code, message] : cases) EXPECT_THAT(fixture.CompileErrors(code), HasSubstr(message)) << code;
    // A name may be defined again in an inner block; only a second definition in the same block is
    // a duplicate.
    EXPECT_EQ(fixture.CompileErrors("var a; { var a }"), "");
    // Checks one message in full: the first "error: " is put there by the fixture, the rest is the
    // compiler's own text with its closing newline.
    EXPECT_EQ(fixture.Eval("1 2").CStr(), "error: :1:error at '2': missing operator\n");
}

TEST(ScriptProc, CompilesOnceAndCopiesWhole) {
    KernelFixture fixture;
    QXSValue proc = fixture.Prepare("var a = 2; var b = a * 3; b");
    const std::vector<uint8_t> code = CodeOf(proc);
    // Setting the source again makes Prepare compile anew. Constants or variables left from the
    // first time would shift the indexes in the code, and the bytes would differ.
    proc.As<QXSProcData>()->SetSource(proc.As<QXSProcData>()->Source(), true);
    ASSERT_TRUE(proc.As<QXSProcData>()->Prepare(nullptr));
    // A second compile starts afresh.
    EXPECT_EQ(CodeOf(proc), code);
    // The copy carries the compiled state with it: it is prepared, knows both variables and runs
    // at once to 2 * 3.
    const QXSValue copy = proc.Data()->Clone();
    EXPECT_TRUE(copy.As<QXSProcData>()->IsPrepared());
    EXPECT_EQ(copy.As<QXSProcData>()->ProcVariableCount(), 2u);
    EXPECT_EQ(copy.As<QXSProcData>()->Run().ToNumber(), 6);
}

TEST(ScriptProc, RefusesCodeBeyondItsLimits) {
    KernelFixture fixture;
    std::string manyArguments = "\"";
    for (int i = 0; i < 300; ++i) manyArguments += "[1]";
    EXPECT_THAT(fixture.CompileErrors(manyArguments + "\""), HasSubstr("too many arguments"));

    std::string longIf = "var a = 1; if (a) ";
    // The jump over the branch must reach past it with a two-byte target. The loop adds 24000
    // loads of two bytes and 24000 one-byte additions, 72000 bytes in all, which is beyond 65535.
    for (int i = 0; i < 12000; ++i) longIf += "a + a + ";
    EXPECT_THAT(fixture.CompileErrors(longIf + "1"), HasSubstr("proc too large"));
    // Long chains of operators are no deeper than their first link.
    std::string longSum = "0";
    for (int i = 0; i < 30000; ++i) longSum += " + 1";
    // This sum is long too, but has no jump across it, so its length alone is no error.
    EXPECT_EQ(fixture.EvalText(longSum), "30000");
    std::string members = "var m; m";
    for (int i = 0; i < 30000; ++i) members += ".x";
    EXPECT_EQ(fixture.EvalText(members), "null");
    EXPECT_THAT(fixture.CompileErrors(std::string(5000, '(')), HasSubstr("expression stack overflow"));
    EXPECT_THAT(fixture.CompileErrors(std::string(5000, '{')), HasSubstr("expression stack overflow"));
    std::string chain = "var a; ";
    // Assignment groups from the right, so each link waits for the next one and the chain is as
    // deep as it is long, unlike the sums above.
    for (int i = 0; i < 5000; ++i) chain += "a = ";
    EXPECT_THAT(fixture.CompileErrors(chain + "1"), HasSubstr("expression stack overflow"));
    std::string nested = "x";
    // Each round puts the previous text inside an embedded expression of a new one. Any message
    // will do here, as the test does not fix which limit is met first.
    for (int i = 0; i < 3000; ++i) nested = "\"[" + nested + "]\"";
    EXPECT_THAT(fixture.CompileErrors(nested), testing::Not(testing::IsEmpty()));
}

TEST(ScriptProc, CompilesTruncatedAndGarbledSourcesWithoutHarm) {
    KernelFixture fixture;
    ASSERT_EQ(fixture.Parse("obj/thing/var/x = 5"), "");
    const std::string full =
        "var a = 1, b = -2.5e1; var/obj/thing/t = new /obj/thing\nif (a) { var c = \"[a] and [t.x]\\s\"; c }\n"
        "else return (a + b) * -t.x / 2; var {d = @\"raw\"; e}; a = b = d\n";
    // The undamaged source compiles, against the type parsed above, so failures in the loop come
    // from the damage alone.
    ASSERT_EQ(fixture.CompileErrors(full), "");
    for (size_t length = 0; length <= full.size(); ++length) {
        fixture.Eval(full.substr(0, length));
        std::string garbled = full;
        // The literal has 15 characters, and the index stays below that. Eval also runs whatever
        // still compiles, so odd but valid programs are tried as well.
        garbled[length % full.size()] = "{[(\"'@\\\xFF}])=.-/"[length % 15];
        fixture.Eval(garbled);
    }
}

TEST(ScriptProc, RunsDamagedCodeWithoutHarm) {
    KernelFixture fixture;
    QXSValue proc(new QXSProcData(&fixture.kernel));
    auto& data = *proc.As<QXSProcData>();
    data.SetSource(QXSValue::String("1"), true);
    // Compiling a real source first leaves the proc prepared and with a constant; only its code is
    // replaced below.
    ASSERT_TRUE(data.Prepare(nullptr));
    for (int byte = 0; byte < 256; ++byte) {
        data.ClearCode();
        // Every byte value takes a turn as the first op, before a fixed tail of ops and stray
        // operands. The tail ends in 10, the jump, with no target behind it.
        for (const int op : {byte, 3, 14, 15, 200, 9, 2, 17, 13, 255, 12, 11, 10}) data.EmitByte(op);
        data.Run();
    }
}

TEST(ScriptFormat, FillsThePlacesOfACompiledText) {
    const std::string mark = "\xFF";
    // A place in a format is the mark byte followed by a code byte.
    const auto code = [&](TextCode which) { return mark + static_cast<char>(which); };
    const std::vector<QXSValue> one = {QXSValue::Number(1)};
    const std::vector<QXSValue> two = {QXSValue::Number(2)};
    const std::vector<QXSValue> sword = {QXSValue::String("sword")};
    const std::vector<QXSValue> roman = {QXSValue::Number(14), QXSValue::Number(3)};
    // The plural suffix goes by the number before it: 1 gives none, while 2 or no number at all
    // gives "s". A place with no value left is filled with nothing, so "[1|]" has an empty second
    // half. A reference place uses up a value without printing it, which is why {14, 3} gives just
    // "3". The bold code and a mark at the very end stay in the text as they are.
    const struct {
        std::string format;
        std::vector<QXSValue> values;
        const char* expected;
    } cases[] = {
        {"x" + code(TextCode::kExpression) + " apple" + code(TextCode::kPluralSuffix), one, "x1 apple"},
        {code(TextCode::kExpression) + " apple" + code(TextCode::kPluralSuffix), two, "2 apples"},
        {"apple" + code(TextCode::kPluralSuffix), {}, "apples"},
        {"[" + code(TextCode::kExpression) + "|" + code(TextCode::kExpression) + "]", one, "[1|]"},
        {code(TextCode::kIndefiniteArticle) + code(TextCode::kArticleExpression) + "!", sword, "a sword!"},
        {code(TextCode::kUpperDefiniteArticle) + code(TextCode::kArticleExpression), sword, "The sword"},
        {code(TextCode::kOrdinalExpression), two, "2nd"},
        {code(TextCode::kLowerRomanExpression) + code(TextCode::kUpperRomanExpression), roman, "xivIII"},
        {code(TextCode::kExpression) + " " + code(TextCode::kSubject), sword, "sword it"},
        {code(TextCode::kSubject) + code(TextCode::kReflexive), {}, "itself"},
        {code(TextCode::kUpperDeterminer) + code(TextCode::kUpperPossessive), {}, "Its"},
        {"a" + code(TextCode::kLineBreak) + "b" + code(TextCode::kBold) + mark, {}, "a\nb\xFF\x17\xFF"},
        {code(TextCode::kRefExpression) + code(TextCode::kBareExpression), roman, "3"},
    };
    for (const auto& [format, values, expected] : cases) {
        EXPECT_EQ(FormatScriptText(format, values).CStr(), expected) << format;
    }
}

}  // namespace
}  // namespace orvak::test
