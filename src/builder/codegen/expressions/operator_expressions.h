#pragma once

#include "builder/codegen/node_compiler.h"

namespace orvak::builder {

/// Compares each further operand with the first, by an instruction that sets the test flag and keeps its left operand.
Result CompileEqualityChain(CodeGen& gen, SyntaxNode& node, Opcode comparison);

}  // namespace orvak::builder
