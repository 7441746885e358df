#pragma once

#include <cstddef>

#include "builder/codegen/node_compiler.h"

namespace orvak::builder {

/// Pushes the arguments from `first` on and writes the call instruction with their count, or else, for
/// `arglist(list)`, pushes the list and writes the instruction's other form.
void CompileArgumentsAndCall(CodeGen& gen, const SyntaxNode& call, size_t first, Opcode opcode);

}  // namespace orvak::builder
