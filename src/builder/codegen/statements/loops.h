#pragma once

#include "builder/codegen/node_compiler.h"

namespace orvak::builder {

/// The `in` operator, which searches the same kinds of source that a `for` loop walks.
Result CompileMembershipTest(CodeGen& gen, SyntaxNode& node, Use use);

}  // namespace orvak::builder
