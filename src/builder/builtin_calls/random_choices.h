#pragma once

#include "builder/codegen/node_compiler.h"

namespace orvak::builder {

/// `pick` from a list, or among values with weights. Only the chosen value is evaluated.
Result CompilePick(CodeGen& gen, SyntaxNode& call, Use use);

/// The old `rand` statement, which runs one of its blocks by chance.
SyntaxNode& CompileRandStatement(CodeGen& gen, SyntaxNode& keyword);

}  // namespace orvak::builder
