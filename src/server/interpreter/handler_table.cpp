/*
 * Maps each opcode to the function that carries it out. The table is gathered once from the rows
 * of all instruction families, over a fallback that raises an error. That same fallback serves as
 * the sign that no family has an opcode, which the check for built opcodes combines with a list of
 * those that need no handler.
 */
#include "server/interpreter/handler_table.h"

#include <algorithm>
#include <array>

#include "server/interpreter/operation.h"
#include "utils/strings/text_functions.h"

namespace orvak::server {
namespace {

using enum Opcode;

// An opcode listed here counts as built even though its table entry is the fallback. One that is
// missing from both this list and the families is reported as not built.
constexpr Opcode kOpcodesWithoutHandler[] = {
    kReturn,
    kReturnValue,
    kNop,
    kPushInt,
    kPushValue,
    kPushFlag,
    kDup,
    kPop,
    kPopN,
    kPushVar,
    kStore,
    kStoreKeep,
    kPushAssigned,
    kCacheSave,
    kCacheRestore,
    kIndexSave,
    kIndexRestore,
    kListGet,
    kListSet,
    kTest,
    kNot,
    kNe,
    kIsNull,
    kJump,
    kJumpIfTrue,
    kJumpIfFalse,
    kLoopJump,
    kLoopJumpIfTrue,
    kLoopJumpIfFalse,
    kJumpIfTrueKeep,
    kJumpIfFalseKeep,
    kNullSafe,
    kNullSafeStmt,
    kSwitch,
    kSwitchRanges,
    kRangeLoopNext,
    kRangeStepLoopNext,
    kCallPath,
    kCallPathStmt,
    kDbgFile,
    kDbgLine,
};

void RefuseUnsupported(Operation& op) {
    RuntimeError(StrCat("ORVAK Error: unsupported instruction: ", DescribeOpcode(op.GetOpcode()).name));
}

std::array<InstructionHandler, kOpcodeCount> CollectHandlers() {
    std::array<InstructionHandler, kOpcodeCount> handlers;
    // Filled before the families are read, so no entry is left without a function to call.
    handlers.fill(RefuseUnsupported);
    const HandlerRows families[] = {
#define ORVAK_INSTRUCTION_FAMILY(name) name##Instructions(),
#include "server/interpreter/instructions/families.def"
#undef ORVAK_INSTRUCTION_FAMILY
    };
    for (const HandlerRows family : families) {
        // If two rows name the same opcode, the later one wins.
        for (const HandlerRow& row : family) handlers[ToUnderlying(row.opcode)] = row.handler;
    }
    return handlers;
}

}  // namespace

InstructionHandler HandlerOf(Opcode opcode) {
    // Built on the first call and then shared, so later lookups only index the array.
    static const std::array<InstructionHandler, kOpcodeCount> handlers = CollectHandlers();
    return handlers[ToUnderlying(opcode)];
}

bool IsOpcodeBuilt(Opcode opcode) {
    return HandlerOf(opcode) != RefuseUnsupported || std::ranges::count(kOpcodesWithoutHandler, opcode) > 0;
}

}  // namespace orvak::server
