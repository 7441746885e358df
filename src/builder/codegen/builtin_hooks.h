#pragma once

#include <span>

#include "builder/codegen/node_compiler.h"

// What the code generator needs of the built-in calls, which stand above it and define these.

namespace orvak::builder {

/// A handler for every built-in proc but `initial`, `issaved` and `nameof`, which are closer to being operators.
std::span<const NodeHandler> BuiltinCallHandlers();

/// The old `rand` statement, which runs one of its blocks by chance.
SyntaxNode& CompileRandStatement(CodeGen& gen, SyntaxNode& keyword);

}  // namespace orvak::builder
