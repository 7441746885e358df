#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "world_format/code/opcodes.h"

namespace orvak {

/// An operand that names something outside the code, which whoever runs the code must check against its tables.
struct OperandUse {
    enum class Kind : uint8_t {
        kString,  ///< Read the id with `NameFromWord`.
        kProc,
        kArgument,
        kLocal,
        kGlobal,
        kConstant,  ///< The first of its two or three words.
    };
    Kind kind;
    uint32_t position;
};

/// One instruction, taken apart.
struct Instruction {
    Opcode opcode = Opcode::kReturn;
    uint32_t end = 0;    ///< Where the next instruction starts.
    uint32_t count = 0;  ///< The count operand, if it has one.
    uint32_t pops = 0;   ///< With all that its operands add.
    uint32_t pushes = 0;
    std::vector<uint32_t> targets;
    std::vector<OperandUse> uses;
};

/// References nest (behind a pointer, as the object of a chain) no deeper than this.
inline constexpr int kMaxReferenceDepth = 32;

/// Decodes the instruction at `position` into `instruction`, whose storage is reused. Safe for any words. Fails on an
/// unknown opcode, on operands that run past the end, on a count or target above 65535, and on a reference that the
/// instruction cannot use: a call anywhere but at the end of a call instruction, or a prefix that computes a value
/// (initial, issaved, address of) in one that is written.
[[nodiscard]] bool DecodeInstruction(std::span<const CodeWord> code, uint32_t position, Instruction& instruction);

}  // namespace orvak
