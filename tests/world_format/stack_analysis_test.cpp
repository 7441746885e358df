/*
 * Checks the analysis that follows bytecode along its paths and records how deep the stack is at
 * each position, and the decoder that splits the words into instructions. Sound code yields
 * depths; anything else yields a fault with a reason and a position. Jump targets are indexes into
 * the word list, so adding a word to a test program shifts the targets after it.
 */
#include "world_format/code/stack_analysis.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "support/code_words.h"
#include "world_format/code/instruction_decoder.h"
#include "world_format/code/var_reference.h"

namespace orvak {
namespace {

using enum Opcode;

TEST(StackAnalysis, MeasuresSoundCode) {
    // for (i = 1 to 3) try { a.f(i, i) } catch {}
    // clang-format off
    const auto code = Words(kPushInt, 1, kPushInt, 3, kRangeLoopBegin,
                            kRangeLoopNext, 30, VarCode::kLocal, 0,
                            kTry, 27,
                            kPushVar, VarCode::kLocal, 0, kPushVar, VarCode::kLocal, 0,
                            kCallPathStmt, VarCode::kChain, VarCode::kArgument, 0, VarCode::kCallProcByName, 400, 2, kPop,
                            kTryLeave, 28, kPop,
                            kLoopJump, 5, kPopN, 2, kReturn);
    // clang-format on
    const StackAnalysis analysis = AnalyseStack(code);
    ASSERT_FALSE(analysis.fault) << analysis.fault->reason << " at " << analysis.fault->position;
    // The two loop values and the two arguments of the call.
    EXPECT_EQ(analysis.deepest.values, 4u);
    // The catch branch starts with the two loop values and the thrown one, which its kPop removes
    // so that both ways reach 28 at depth 2.
    EXPECT_EQ(analysis.depthAt[27]->values, 3u);
}

TEST(StackAnalysis, NamesTheFault) {
    const struct {
        std::vector<CodeWord> code;
        std::string_view reason;
    } cases[] = {
        {Words(kNewList, kReturn), "bad instruction"},
        {Words(kOpcodeCount), "bad instruction"},
        {Words(kPushValue, 0x2A, 0), "bad instruction"},
        {Words(kPushVar, VarCode::kCallProcByName, 400, 0, kReturn), "bad instruction"},
        {Words(kInc, VarCode::kInitial, 400, kReturn), "bad instruction"},
        {Words(kCallPathStmt, VarCode::kCallProcByName, 400, 0, kReturn), "bad instruction"},
        {Words(kJump, 0x10002, kReturn), "bad instruction"},
        {{}, "bad jump"},
        {Words(kNop), "bad jump"},
        {Words(kJump, 3, kPushInt, 0, kReturn), "bad jump"},
        {Words(kPushInt, 1, kAdd, kReturn), "stack underflow"},
        {Words(kPushInt, 1, kAssocList, 1, kReturn), "stack underflow"},
        {Words(kPushInt, 1, kListLoopBegin, LoopKind::kList, kLoopFilterByType, kReturn), "stack underflow"},
        {Words(kPushInt, 1, kJumpIfTrueKeep, 4, kReturn), "unbalanced stack"},
        {Words(kCacheSave, kLoopJump, 0), "unbalanced stack"},
        {Words(kCacheRestore, kReturn), "nothing to restore"},
    };
    for (const auto& [code, reason] : cases) {
        const StackAnalysis analysis = AnalyseStack(code);
        ASSERT_TRUE(analysis.fault) << testing::PrintToString(code);
        EXPECT_EQ(analysis.fault->reason, reason) << testing::PrintToString(code);
    }
}

TEST(InstructionDecoder, RefusesEndlessNesting) {
    // Every kDereference wants another reference after it, so the decoder must give up instead of
    // nesting without limit.
    std::vector<CodeWord> code(60000, static_cast<CodeWord>(VarCode::kDereference));
    code[0] = static_cast<CodeWord>(kPushVar);
    Instruction instruction;
    EXPECT_FALSE(DecodeInstruction(code, 0, instruction));
}

TEST(InstructionDecoder, StaysInsideRandomWords) {
    std::mt19937 random(1);
    Instruction instruction;
    for (int round = 0; round < 20000; ++round) {
        std::vector<CodeWord> code(1 + random() % 8);
        // Half the words are opcode numbers and the rest lie from 0xFFCD to 0xFFEF. With at most 8
        // words, many instructions break off early.
        for (CodeWord& word : code) word = random() % 2 ? random() % kOpcodeCount : 0xFFCD + random() % 35;
        if (!DecodeInstruction(code, 0, instruction)) continue;
        ASSERT_LE(instruction.end, code.size());
        for (const OperandUse& use : instruction.uses) ASSERT_LT(use.position, instruction.end);
    }
}

}  // namespace
}  // namespace orvak
