#pragma once

#include "builder/codegen/builtin_hooks.h"
#include "builder/codegen/node_compiler.h"

namespace orvak::builder {

/// `pick` from a list, or among values with weights. Only the chosen value is evaluated.
Result CompilePick(CodeGen& gen, SyntaxNode& call, Use use);

}  // namespace orvak::builder
