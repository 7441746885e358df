#pragma once

#include <span>

#include "builder/codegen/builtin_hooks.h"
#include "builder/codegen/node_compiler.h"

namespace orvak::builder {

/// Pushes the arguments that the instruction takes, from `first` on and padded with nulls, and writes it.
void CompileFixedCall(CodeGen& gen, const SyntaxNode& call, Opcode opcode, size_t first = 0);

/// Checks the count of a built-in's arguments, any of which may be left empty.
bool HasArguments(Reporter& report, SyntaxNode& call, size_t least, size_t most);

/// The list, if the call's one argument is `arglist(list)` or it has named arguments.
SyntaxNode* OnlyArglist(Reporter& report, const SyntaxNode& call);

}  // namespace orvak::builder
