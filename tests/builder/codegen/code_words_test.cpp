/*
 * Compiles small snippets and compares the code words they produce, then checks constant folding,
 * the size limit of a proc, stack balance and the handling of damaged constant lists. Most tests
 * go through CodeOf, which wraps a body in the proc /mob/proc/f and reads its words back;
 * ExpectCode compares those words with a table, and Folded decodes them into a single constant.
 * Jump operands are word positions counted from the start of the proc, so adding a word to an
 * expected list shifts every target behind it.
 */
#include "support/code_words.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "builder/codegen/code_buffer.h"
#include "builder/codegen/expressions/constant_expressions.h"
#include "builder/database/constant_list.h"
#include "builder/test_project.h"
#include "support/project_paths.h"
#include "utils/strings/format.h"
#include "utils/strings/text_functions.h"
#include "world_format/code/fixed_names.h"
#include "world_format/code/instruction_decoder.h"
#include "world_format/code/var_reference.h"
#include "world_format/values/value_words.h"

namespace orvak::builder {
namespace {

using enum Opcode;
using enum VarCode;

struct CodeCase {
    // Goes in after a single tab, so any further line has to bring its own "\n\t".
    std::string body;
    std::vector<CodeWord> words;
};

class CodeWords : public testing::Test {
protected:
    /// The code of a proc with this body and the arguments `a`, a mob, and `x`, less its closing Return.
    std::vector<CodeWord> CodeOf(const std::string& body) {
        // The order of the arguments fixes the operands in the tables: `a` is kArgument 0 and `x`
        // is kArgument 1.
        project.MustCompile(StrCat("/mob/proc/f(mob/a, x)\n\t", body, "\n"));
        std::vector<CodeWord> code = project.Code("/mob/proc/f");
        // A jump to the end of the body therefore points one past the last word listed. In "if(x
        // == 1) return" ten words remain and the jump goes to 10.
        if (!code.empty()) code.pop_back();
        return code;
    }

    void ExpectCode(std::initializer_list<CodeCase> cases) {
        for (const auto& [body, words] : cases) EXPECT_EQ(CodeOf(body), words) << body;
    }

    /// The one constant that the expression compiles to.
    Value Folded(const std::string& expression) {
        // A folded expression leaves a single push followed by kReturnValue. The push is either
        // kPushInt with its number, three words in all, or kPushValue with an encoded value, after
        // which exactly one word must remain. Anything else yields kDeletedValue, so an expression
        // that was not folded fails the comparison in the caller.
        const std::vector<CodeWord> code = CodeOf("return " + expression);
        if (code.size() == 3 && code[0] == ToUnderlying(kPushInt)) return MakeNumberValue(static_cast<float>(code[1]));
        std::span<const CodeWord> rest(code);
        if (rest.empty() || rest[0] != ToUnderlying(kPushValue)) return kDeletedValue;
        rest = rest.subspan(1);
        const std::optional<Value> value = TakeEncodedValue(rest);
        return value && rest.size() == 1 ? *value : kDeletedValue;
    }

    test::TestProject project;
};

// clang-format off
TEST_F(CodeWords, References) {
    // In the last row 12 is the position just past the store, so a null `a` skips the reading of x
    // too. In the third row name is loaded through kSrc a second time, because src was assigned in
    // between.
    ExpectCode({
        {"return a.loc.name", Words(kPushVar, kChain, kArgument, 0, kChain, FixedName::kLoc, FixedName::kName, kReturnValue)},
        {"a.desc = a.name", Words(kPushVar, kChain, kArgument, 0, FixedName::kName, kStore, FixedName::kDesc)},
        {"x = name; src = a; x = name",
         Words(kPushVar, kChain, kSrc, FixedName::kName, kStore, kArgument, 1, kPushVar, kArgument, 0, kStore, kSrc,
               kPushVar, kChain, kSrc, FixedName::kName, kStore, kArgument, 1)},
        {"*x = initial(a.name)",
         Words(kPushVar, kChain, kArgument, 0, kInitial, FixedName::kName, kStore, kDereference, kArgument, 1)},
        {"x[1] += 2",
         Words(kPushInt, 2, kPushVar, kArgument, 1, kPushInt, 1, kStore, kIndex, kStore, kChainObject, kAddAssign, kListElement)},
        {"a.Move(arglist(x))",
         Words(kPushVar, kArgument, 1, kCallPathStmt, kChain, kArgument, 0, kCallProcByName, FixedName::kMove, kArglistCount, kPop)},
        {"a?.name = x",
         Words(kPushVar, kArgument, 0, kNullSafeStmt, 12, kCacheSave, kPushVar, kArgument, 1, kCacheRestore, kStore, FixedName::kName)},
    });
}

TEST_F(CodeWords, Statements) {
    // A constant condition leaves just the branch that is taken, and a break or continue becomes a
    // jump. In the range loop, continue goes back to kRangeLoopNext at 5, while the finished loop
    // goes to 13, where kPopN removes the two bounds that were pushed. The list loop returns to 6
    // and leaves at 15, the end of the body.
    ExpectCode({
        {"if(x == 1) return", Words(kPushVar, kArgument, 1, kPushInt, 1, kEq, kPop, kJumpIfFalse, 10, kReturn)},
        {"if(0) x++\n\telse x--", Words(kDec, kArgument, 1)},
        {"while(1) break", Words(kJump, 4, kLoopJump, 0)},
        {"for(x in 1 to 2 step 1) continue",
         Words(kPushInt, 1, kPushInt, 2, kRangeLoopBegin, kRangeLoopNext, 13, kArgument, 1, kLoopJump, 5, kLoopJump, 5, kPopN, 2)},
        {"for(a in x) return",
         Words(kPushVar, kArgument, 1, kListLoopBegin, LoopKind::kList, InputType::kMob, kListLoopNext, kStore, kArgument, 0,
               kJumpIfFalse, 15, kReturn, kLoopJump, 6)},
        {"del src", Words(kPushVar, kSrc, kPushValue, 0, 0, kStore, kSrc, kDel, kReturn)},
        {"null << x", {}},
    });
}

TEST_F(CodeWords, Expressions) {
    // Folding goes from left to right: 1 + 2 becomes 3, but the 4 after x stays a separate
    // addition. In pick the choices of weight 0 vanish, leaving three equal ones. Their limits are
    // 65535 / 3 = 21845 and twice that, 43690, with bodies at 7 and 11; the third needs no limit
    // and sits at 15. The first two bodies jump to the shared kReturnValue at 17.
    ExpectCode({
        {"return 1 + 2 + x + 4", Words(kPushInt, 3, kPushVar, kArgument, 1, kAdd, kPushInt, 4, kAdd, kReturnValue)},
        {"return 1 && x ** 2", Words(kPushVar, kArgument, 1, kSquare, kReturnValue)},
        {"return !list()", Words(kList, 0, kNot, kReturnValue)},
        {"return findlasttext(1, 2)", Words(kPushInt, 1, kPushInt, 2, kPushInt, 0, kPushInt, 1, kFindLastText, kReturnValue)},
        {"return json_encode(1, 1)", Words(kPushInt, 1, kPushInt, 1, kJsonEncodeArgs, 2, kReturnValue)},
        {"return pick(1, 0; 5, 2, 3, 0; 6)",
         Words(kChoose, 2, 21845, 7, 43690, 11, 15, kPushInt, 1, kJump, 17, kPushInt, 2, kJump, 17, kPushInt, 3, kReturnValue)},
        {"return rgb2num(\"#ff000080\")", Words(kPushInt, 255, kPushInt, 0, kPushInt, 0, kPushInt, 128, kList, 4, kReturnValue)},
    });
}

TEST_F(CodeWords, ScratchListOnlyWhereNothingCanRefillIt) {
    // A scratch list serves where the statement consumes it at once. The inner list(1) becomes an
    // element of another list, so it needs a real one. In the last row .() runs the same proc
    // again before the output, which could refill the scratch list, so kCopyList comes before the
    // call.
    ExpectCode({
        {"list(1) - 2 << 3", Words(kPushInt, 1, kListTemp, 1, kPushInt, 2, kSub, kPushInt, 3, kOutput)},
        {"list(list(1)) << 3", Words(kPushInt, 1, kList, 1, kListTemp, 1, kPushInt, 3, kOutput)},
        {"range(1, 2) << .()", Words(kPushInt, 1, kPushInt, 2, kRangeTemp, kCopyList, kCallSelfSame, kOutput)},
    });
}
// clang-format on

TEST_F(CodeWords, FoldsNumbersAsTheyRun) {
    // Bit operations work on 24 bits: -1 is 16777215, and shifted left by 4 and cut to 24 bits it
    // gives 16777200; -8 is 16777208, and half of that is 8388604. The remainder of -2147483648 by
    // -1 would overflow as a 32-bit integer division, yet must give 0. The bounds of clamp may
    // come in either order, and text2ascii returns the code point 233 rather than the first byte
    // of the two.
    const std::pair<std::string, float> cases[] = {
        {"~-1", 0},
        {"-1 << 4", 16777200},
        {"-8 >> 1", 8388604},
        {"-2147483648 % -1", 0},
        {"-7 %% 3", -1},
        {"0 ** -1", INFINITY},
        {"65535 + 1", 65536},
        {"sin(90) + abs(-3)", 4},
        {"clamp(9, 5, 1)", 5},
        {"text2ascii(\"\xC3\xA9\")", 233},
        {"/obj::layer", 3},
        {"\"\" ? 1 : 2", 2},
    };
    for (const auto& [expression, number] : cases) EXPECT_EQ(Folded(expression), MakeNumberValue(number)) << expression;
}

TEST_F(CodeWords, FoldsTexts) {
    // In rgb(300, -5, 16.9, 128) the parts are held to 0 through 255 and lose their fractions,
    // giving 255, 0, 16 and 128, or ff, 00, 10 and 80.
    const std::pair<std::string, std::string> cases[] = {
        {"\"a\" + \"b\" + \"c\"", "abc"},
        {"rgb(h = 0, s = 100, v = 100)", "#ff0000"},
        {"rgb(300, -5, 16.9, 128)", "#ff001080"},
        {"sha1(\"abc\")", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"nameof(a.name) + nameof(/obj) + nameof(__PROC__) + nameof(/mob::Move())", "nameobjfMove"},
        {"md5(\"secret\")", "5eb65d433a752f20d1da4eb86c784c8a"},
    };
    for (const auto& [expression, text] : cases) {
        const StringId id = IdIfType(Folded(expression), ValueTag::kString);
        EXPECT_EQ(project.Database().strings.WrittenText(id), text) << expression;
    }
    // After folding, the code needs just the digest, so the text that was hashed must not be
    // written with the database.
    EXPECT_EQ(project.Database().strings.WrittenText(project.Database().strings.Find("secret")), "");
}

TEST_F(CodeWords, LongestProc) {
    std::string body = "sleep(1)";
    // sleep(1) counts as 3 words and each x++ as 3 more. The loop stops at kMaxCodeWords - 3,
    // which works out exactly because the limit is a multiple of 3.
    for (int words = 3; words + 3 < static_cast<int>(kMaxCodeWords); words += 3) body += "\n\tx++";
    // Two returns and the closing one fill the last three words; the + 1 puts back the Return that
    // CodeOf removed.
    EXPECT_EQ(CodeOf(body + "\n\treturn\n\treturn").size() + 1, kMaxCodeWords);
    // One more x++ in place of the two returns fills the limit by itself, so the closing Return
    // goes one word over.
    EXPECT_FALSE(project.Compile(StrCat("/proc/f(x)\n\t", body, "\n\tx++\n")));
    EXPECT_NE(project.output.find("Procedure is too large"), std::string::npos) << project.output;
}

// Starts from the names of all instructions and strikes out those met while decoding every proc in
// the database. Words that are not instructions are left out at the start, as no decoded code
// could strike them.
std::set<std::string_view> UnusedInstructions(const WorldDatabase& database) {
    std::set<std::string_view> unused;
    for (CodeWord word = 0; word < kOpcodeCount; ++word) {
        if (IsInstruction(word)) unused.insert(DescribeOpcode(static_cast<Opcode>(word)).name);
    }
    Instruction instruction;
    for (ProcId id = 0; id < database.procs.Size(); ++id) {
        const std::span<const CodeWord> code = database.GetIdArray(database.procs[id].code);
        // Moves by instruction.end, since operands are words too and could be mistaken for
        // opcodes.
        for (uint32_t at = 0; DecodeInstruction(code, at, instruction); at = instruction.end) {
            unused.erase(DescribeOpcode(instruction.opcode).name);
        }
    }
    return unused;
}

TEST_F(CodeWords, EveryConstructKeepsTheStackBalanced) {
    const std::string folder = test::SourcePath("tests/language/codegen");
    project.MustCompile(StrCat("#define DEBUG\n#include \"", folder, "/every_statement.qx\"\n#include \"", folder,
                               "/every_builtin.qx\"\n"));
    project.ExpectSoundCode();

    const std::set<std::string_view> neverWritten = {
        "MakeNull",          "Nop",       "NotFlag",   "OutputSound",      "OutputSoundArgs",
        "OutputSoundRepeat", "PromptOld", "SpawnCall", "SpawnCallArglist",
    };
    // Compares both ways: an instruction that the two sources stop producing fails the test, and
    // so does a listed one that starts to appear.
    EXPECT_EQ(UnusedInstructions(project.Database()), neverWritten);
}

// Constant expressions are lists that the compiler makes itself, so one that names another operation, or one that is
// not there, can only come from a damaged database: it is reported and writes nothing.
TEST(ConstantExpressionCode, AListOfADamagedDatabaseIsReportedAndWritesNothing) {
    test::TestProject project;
    project.MustCompile("");
    WorldDatabase& database = project.Database();
    const Value sound =
        MakeRefValue(database.constantLists.Add({MakeNumberValue(1), MakeNumberValue(2), MakeOperationMarker(kAdd)}),
                     ValueTag::kConstantExpression);
    // The 1 before the foreign operation is valid, so code written while walking the list would
    // leave a push behind; the size check below rules that out.
    const Value foreign = MakeRefValue(database.constantLists.Add({MakeNumberValue(1), MakeOperationMarker(kSleep)}),
                                       ValueTag::kConstantExpression);
    const Value missing = MakeRefValue(5000, ValueTag::kConstantExpression);

    CodeBuffer code;
    EmitConstantTree(database, code, sound);
    EXPECT_GT(code.Size(), 0u);
    EXPECT_EQ(project.output, "");
    for (const Value damaged : {foreign, missing}) {
        const size_t before = code.Size();
        EmitConstantTree(database, code, damaged);
        EXPECT_EQ(code.Size(), before);
    }
    // One line for each damaged list, in loop order: the first names the operation, the second the
    // id of the list that is not there.
    EXPECT_EQ(project.output, StrFormat("BUG: Invalid instruction in AssignExpression(%d)\nBUG: Invalid list in "
                                        "AssignExpression(%u)\n",
                                        static_cast<int>(kSleep), missing.datum));
}

}  // namespace
}  // namespace orvak::builder
