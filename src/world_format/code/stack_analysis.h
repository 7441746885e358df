#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "world_format/code/opcodes.h"

namespace orvak {

struct StackDepth {
    uint32_t values = 0;
    uint32_t savedRegisters = 0;  ///< Chain objects and index values put aside by CacheSave and IndexSave.

    friend bool operator==(const StackDepth&, const StackDepth&) = default;
};

struct CodeFault {
    uint32_t position;
    std::string_view reason;
};

struct StackAnalysis {
    std::optional<CodeFault> fault;  ///< The rest means nothing when this is set.
    StackDepth deepest;
    std::vector<std::optional<StackDepth>> depthAt;  ///< By position, on entry to each instruction that can be reached.
};

/// Checks that the code is a sequence of whole instructions, that every jump lands on one, and that on all paths from
/// its start it neither runs off its end nor takes more from the stack than is there, and reaches each instruction at
/// one depth only. Ids in the operands are not checked. Safe for any words, in time linear in their number.
[[nodiscard]] StackAnalysis AnalyseStack(std::span<const CodeWord> code);

}  // namespace orvak
