#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "server/procs/proc_frame.h"
#include "world_format/code/instruction_decoder.h"
#include "world_format/code/stack_analysis.h"

namespace orvak::server {

/// How an instruction is to be translated once it has been joined with its neighbours.
enum class Fusion : uint8_t {
    kNone,
    kAbsorbed,       ///< An earlier instruction does its work.
    kEqualValue,     ///< Takes two values and leaves whether they are equal.
    kBranchOnValue,  ///< Takes a value and jumps when its truth is `sense`.
    kNextItem,       ///< Stores a loop's next item as the following instruction says, or jumps.
};

/// One instruction that can be reached. Its `targets` are indexes into the list of these.
struct CodeItem : Instruction {
    uint32_t position = 0;
    StackDepth depth;
    SourcePosition source;
    bool isTarget = false;

    Fusion fusion = Fusion::kNone;
    bool sense = false;
    bool countsLoop = false;  ///< The branch counts against the loop budget, taken or not.
};

/// The sizes of the tables that operands may index.
struct CodeLimits {
    uint32_t arguments;
    uint32_t locals;
    uint32_t globals;
    uint32_t procs;
};

struct VerifiedCode {
    std::optional<uint32_t> faultPosition;  ///< The rest is empty when this is set.
    std::vector<CodeItem> items;            ///< Without the source markers, which have become `source`.
    StackDepth deepest;
};

/// Checks all that the dispatch loop takes on trust: operands, jump targets and the depth of the stack.
[[nodiscard]] VerifiedCode VerifyCode(std::span<const CodeWord> code, const CodeLimits& limits);

/// Sets `isTarget` from the items' targets.
void MarkTargets(std::span<CodeItem> items);

}  // namespace orvak::server
