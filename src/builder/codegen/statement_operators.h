#pragma once

#include "builder/codegen/node_compiler.h"

// The operators that stand for statements where their value goes unused, or that search what a loop walks. The
// statements define them, and the operators' table hands them on.

namespace orvak::builder {

/// `target << value` as a statement.
Result CompileOutput(CodeGen& gen, SyntaxNode& node);

/// `source >> variable` as a statement.
Result CompileInput(CodeGen& gen, SyntaxNode& node);

/// The `in` operator, which searches the same kinds of source that a `for` loop walks.
Result CompileMembershipTest(CodeGen& gen, SyntaxNode& node, Use use);

}  // namespace orvak::builder
