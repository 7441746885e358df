#pragma once

#include <span>

#include "server/interpreter/decoding/verifier.h"

namespace orvak::server {

constexpr bool IsConditionalLoopJump(Opcode opcode) {
    return opcode == Opcode::kLoopJumpIfTrue || opcode == Opcode::kLoopJumpIfFalse;
}

/// Finds the runs of instructions that pass a condition through the test flag only to jump on it or push it, and marks
/// them to be translated as one. The jumps of `&&` and `||` inside a condition are led straight to where they end up.
void FuseBranches(std::span<CodeItem> items, std::span<const CodeWord> code);

}  // namespace orvak::server
