#pragma once

#include <cstdint>
#include <string_view>

#include "world_format/code/opcode_list.h"

namespace orvak {

/// Compiled code is an array of these: an opcode, then its operands. A jump target is an index into the array.
using CodeWord = uint32_t;

/// The longest proc, so that every position fits in 16 bits.
inline constexpr uint32_t kMaxCodeWords = 0xFFFF;

enum class Opcode : uint16_t {
#define ORVAK_OPCODE_ENUMERATOR(name, number, ...) k##name = number,
    ORVAK_OPCODES(ORVAK_OPCODE_ENUMERATOR)
#undef ORVAK_OPCODE_ENUMERATOR
};

inline constexpr uint32_t kOpcodeCount = static_cast<uint32_t>(Opcode::kRefCount) + 1;

/// What follows an opcode. Counts and targets are one word each, and below 65536. A constant is two words, or three
/// for a number. References are described in var_reference.h.
enum class OperandShape : uint8_t {
    kInvalid,  ///< The number names no instruction.
    kNone,
    kWord,         ///< A plain number.
    kText,         ///< A string id.
    kTextCount,    ///< A string id and a count.
    kCount,        ///< How many values the instruction takes.
    kCountProc,    ///< A count and a proc id.
    kProc,         ///< A proc id.
    kTarget,       ///< A jump target.
    kConstant,     ///< One constant.
    kRead,         ///< A reference that is read.
    kWrite,        ///< A reference that is written, and maybe read first.
    kWordWrite,    ///< A plain number and a written reference.
    kCountWrite,   ///< A count and a written reference.
    kTargetWrite,  ///< A target and a written reference.
    kCall,         ///< A reference that ends in a call, which takes its arguments from the stack.
    kCallPop,      ///< The same and then a Pop opcode, which is stepped over.
    kLoop,         ///< A `LoopKind` and a type filter. Pops `LoopSourceCount` values.
    kMembership,   ///< A `LoopKind`. Pops `MembershipSourceCount` values besides the tested one.
    kPrompt,       ///< Input types, a range and a `SourceKind`. `kList` pops one more value.
    kCases,        ///< n, n times (constant, target), the default target.
    kRangesCases,  ///< m, m times (low constant, high constant, target), then as `kCases`.
    kThresholds,   ///< n, n times (threshold, target), the default target.
    kTargets,      ///< A count and that many targets.
};

/// Where execution goes after an instruction.
enum class Flow : uint8_t {
    kNext,
    kStop,           ///< Nowhere: it returns or throws.
    kJump,           ///< To one of its targets.
    kBranch,         ///< To its target or to the next instruction.
    kBranchKeeping,  ///< The same, but the jump leaves the tested value on the stack.
    kTry,            ///< To the next instruction; an error later resumes at the target, with the exception pushed.
};

struct OpcodeInfo {
    std::string_view name;
    OperandShape operands;
    uint8_t pops;
    uint8_t popsPerCount;
    uint8_t pushes;
    Flow flow;
};

const OpcodeInfo& DescribeOpcode(Opcode opcode);

/// Whether a word is an opcode that can be executed.
constexpr bool IsInstruction(CodeWord word) {
    return word < kOpcodeCount && word != static_cast<CodeWord>(Opcode::kNewList);
}

/// What a `for` loop walks or an `in` test searches. The interpreter narrows `kList` to the world kinds.
enum class LoopKind : uint8_t {
    kNone = 0,
    kWorldMobs = 1,
    kWorldObjs = 2,
    kWorldTurfs = 3,
    kWorldAreas = 4,
    kList = 5,
    kBlock = 6,
    kView = 7,
    kOView = 8,
    kWorldAtoms = 9,
    kWorldByType = 10,
    kNumbers = 11,
    kNumbersWithStep = 12,
    kRange = 13,
    kORange = 14,
    kViewers = 15,
    kOViewers = 16,
    kHearers = 17,
    kOHearers = 18,
    kBlockXyz = 19,
};

/// The type filter of a loop that finds a type value pushed above its container.
inline constexpr CodeWord kLoopFilterByType = 0x4000;

/// The operand of IconTurnOrFlip.
enum class IconTurnMode : uint8_t { kTurn = 5, kFlip = 6, kTurnSmooth = 9 };

/// How many values ListLoopBegin takes.
uint32_t LoopSourceCount(LoopKind kind, CodeWord filter);

/// How many values InList takes besides the one it looks for.
uint32_t MembershipSourceCount(LoopKind kind);

}  // namespace orvak
