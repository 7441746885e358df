// Code that the compiler does not write: damaged procs, and the forms of older worlds.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "server/interpreter/handler_table.h"
#include "server/model/tables/id_arrays.h"
#include "server/model/tables/types.h"
#include "server/model/values/strings.h"
#include "server/procs/call_stack.h"
#include "server/procs/scheduler.h"
#include "support/code_words.h"
#include "support/test_server.h"
#include "world_format/code/var_reference.h"

namespace orvak::server {
namespace {

using enum Opcode;
using testing::HasSubstr;

// A number in code is this tag and then the upper and lower 16 bits of a float: 0x4020, 0 is
// 0x40200000, which is 2.5.
constexpr CodeWord kNumberTag = ToUnderlying(ValueTag::kNumber);

// Mixes nested loops, a switch with a range, try and throw, a pointer, named arguments, spawn and
// del, so that changed words fall on many kinds of instruction.
constexpr std::string_view kBusyProc = R"(
/datum/cell
	var/datum/cell/next
	var/count = 1
/datum/cell/proc/Sum(extra = 2)
	return count + extra + next?.Sum()
/proc/Busy(limit)
	var/datum/cell/cell = new
	var/list/items = list(cell, "a", 3)
	var/pointer = &limit
	for(var/i = 1 to 3)
		for(var/item in items)
			try
				switch(item)
					if(1 to 5) cell.count += item
					if("a") items[item] = "[i]"
					else cell.next ||= new /datum/cell
				if(i > 1 && cell.Sum(extra = i) % 2) throw item
			catch(var/thrown)
				*pointer = thrown
		spawn(-1) del cell.next
	return cell.count
)";

// Runs word lists in place of the code of `Busy`, whose compiled record serves as the pattern for
// each of them.
class HandWrittenCode : public testing::Test {
protected:
    HandWrittenCode() {
        server.Start(kBusyProc, {"-ultrasafe"});
        busy = *GetProcRecord(TypePathToValue(InternPermanentString("/proc/Busy")).datum);
    }

    /// As a proc with the locals and the parameter of `Busy`.
    OwnedValue Run(std::vector<CodeWord> code) {
        // Only the copy gets the new code, so `busy` keeps its compiled words for later runs. The
        // log is cleared so that each case sees just its own errors.
        ProcRecord record = busy;
        record.code = AddPermanentIdArray(std::move(code));
        server.log.clear();
        return OwnedValue::Adopt(CallProcWithArgs({}, kServerQuery, FindOrAddProcRecord(record), 0, {}));
    }

    test::TestServer server;
    ProcRecord busy;
};

TEST(HandlerTable, HasEveryOpcode) {
    for (CodeWord word = 0; word < kOpcodeCount; ++word) {
        if (!IsInstruction(word)) continue;
        const auto opcode = static_cast<Opcode>(word);
        EXPECT_TRUE(IsOpcodeBuilt(opcode)) << DescribeOpcode(opcode).name;
    }
}

TEST_F(HandWrittenCode, IsRefusedBeforeAnyOfItRuns) {
    // The culprit is the number of the refused instruction, not of its bad operand: the three
    // kPushVar cases all name 51, whether the local is 1000 or the argument is 1, one past the
    // only parameter. The last case jumps to word 1, which is the operand of kPushInt and not the
    // start of an instruction.
    const struct {
        std::vector<CodeWord> code;
        std::string_view culprit;
    } cases[] = {
        {Words(216), "216"},
        {Words(377), "377"},
        {Words(kPushVar, VarCode::kLocal, 1000, kReturnValue), "51"},
        {Words(kPushVar, VarCode::kArgument, 1, kReturnValue), "51"},
        {Words(kPushVar, VarCode::kGlobal, 1 << 20, kReturnValue), "51"},
        {Words(kCallGlobal, 0, 1 << 20, kReturnValue), "48"},
        {Words(kPushValue, 200, 0, kReturnValue), "96"},
        {Words(kPushInt, 1, kStore, VarCode::kDot, kPop, kReturn), "81"},
        {Words(kPushInt, 1, kStore, VarCode::kDot, kJump, 1), "15"},
    };
    for (const auto& [code, culprit] : cases) {
        // The last two cases store 1 in the return value before their bad instruction, so null
        // shows that the check comes before the first word runs.
        EXPECT_EQ(Run(code).Get(), kNullValue);
        EXPECT_THAT(server.log,
                    HasSubstr("runtime error: ORVAK Error: bad instruction: " + std::string(culprit) + "\n"));
    }
}

TEST_F(HandWrittenCode, RaisesTheErrorsOfReferencesAndLoops) {
    // These word lists pass the check made before running and fail only when the instruction is
    // carried out. The last one jumps to itself until the loop limit stops it.
    const std::pair<std::vector<CodeWord>, std::string_view> cases[] = {
        {Words(kPushVar, VarCode::kSetName, kReturnValue), "reading from non-readable variable"},
        {Words(kPushInt, 1, kStore, VarCode::kArgs, kReturn), "writing to read-only variable"},
        {Words(kPushVar, VarCode::kAddressOf, VarCode::kWorld, kReturnValue), "bad reference"},
        {Words(kIteratorRestore, kReturn), "bad loop operation"},
        {Words(kPushInt, 1, kDel, kReturn), "bad del"},
        {Words(kJump, 0), "Infinite loop suspected"},
    };
    for (const auto& [code, message] : cases) {
        Run(code);
        EXPECT_THAT(server.log, HasSubstr(message));
    }
}

TEST_F(HandWrittenCode, FollowsTheRulesOfTheWorldsVersion) {
    // The words 0x8000, 0 are the float -0. The comparison leaves both a value and a flag; the
    // value is popped and the flag is returned.
    const auto zeroIsMinusZero =
        Words(kPushInt, 0, kPushValue, kNumberTag, 0x8000, 0, kEq, kPop, kPushFlag, kReturnValue);
    // The switch has one case, the number 0, which leads to word 9 and returns 1; anything else
    // goes to word 12 and returns 0.
    const auto nullIsCaseZero = Words(kPushVar, VarCode::kNull, kSwitch, 1, kNumberTag, 0, 0, 9, 12,  //
                                      kPushInt, 1, kReturnValue, kPushInt, 0, kReturnValue);
    // Each pair lies on both sides of a change: null stops matching case 0 at 468, and 0 starts to
    // equal -0 at 490.
    for (const uint32_t version : {467, 468, 489, 490}) {
        world.header.format.worldVersion = version;
        EXPECT_EQ(Run(zeroIsMinusZero).Get(), MakeTruthValue(version >= 490)) << version;
        EXPECT_EQ(Run(nullIsCaseZero).Get(), MakeTruthValue(version < 468)) << version;
    }
}

TEST_F(HandWrittenCode, CountsThroughNumbersAsAContainer) {
    // The loop starts at word 9 and leaves for word 16. It adds 1 and 2 to the return value, as
    // the next number, 3, is past 2.5.
    const OwnedValue sum =
        Run(Words(kPushInt, 1, kPushValue, kNumberTag, 0x4020, 0, kListLoopBegin, LoopKind::kNumbers, 0,  // 1 to 2.5
                  kListLoopNext, kJumpIfFalse, 16, kAddAssign, VarCode::kDot, kLoopJump, 9,               //
                  kReturn));
    EXPECT_EQ(sum.Get(), MakeNumberValue(1 + 2));
}

// The kept value's jump is threaded past the test it leads to, which nothing else reaches: that test is left out,
// not translated with the stack of the return before it.
TEST_F(HandWrittenCode, LeavesOutWhatAThreadedJumpNoLongerReaches) {
    // With 1 the jump goes to word 5, the test holds and 7 is returned. With 0 the plain return at
    // word 4 gives null, so the 9 is never returned.
    for (const CodeWord kept : {1, 0}) {
        const OwnedValue result =
            Run(Words(kPushInt, kept, kJumpIfTrueKeep, 5, kReturn,  //
                      kTest, kJumpIfFalse, 11, kPushInt, 7, kReturnValue, kPushInt, 9, kReturnValue));
        EXPECT_EQ(result.Get(), kept ? MakeNumberValue(7) : kNullValue) << kept;
        EXPECT_EQ(server.log, "");
    }
}

// Most of its worth is under the sanitizers.
TEST_F(HandWrittenCode, LeavesTheMachineSoundWhateverWordsAreChanged) {
    const std::span<const uint32_t> original = IdArrayItems(busy.code);
    busy.flags.Set(ProcFlag::kBackground);  // So that a loop made endless soon gives way.
    // The fixed seed makes a failing round repeatable.
    std::mt19937 random(1);
    for (int round = 0; round < 2000; ++round) {
        std::vector<CodeWord> code(original.begin(), original.end());
        for (int changes = 1 + round % 2; changes > 0; --changes) {
            CodeWord& word = code[random() % code.size()];
            // Every third round moves a word by -1, 0 or 1, so some changes alter nothing; the
            // other rounds copy a word from elsewhere in the code, which gives numbers that have a
            // meaning somewhere in it.
            word = round % 3 == 0 ? word + random() % 3 - 1 : code[random() % code.size()];
        }
        Run(std::move(code));
        // Whether the code was refused, failed, gave way or returned, the call must have left the
        // stack empty.
        ASSERT_EQ(callStack.running, nullptr);
        ASSERT_EQ(callStack.depth, 0u);
        // Procs still waiting, such as a background loop that gave way, must not run on into later
        // rounds.
        StopAllProcs();
    }
}

}  // namespace
}  // namespace orvak::server
