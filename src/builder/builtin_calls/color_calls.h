#pragma once

#include "builder/codegen/node_compiler.h"

namespace orvak::builder {

/// `rgb`, whose named arguments also choose the colour space.
Result CompileRgb(CodeGen& gen, SyntaxNode& call, Use use);

Result CompileRgb2Num(CodeGen& gen, SyntaxNode& call, Use use);
Result CompileGradient(CodeGen& gen, SyntaxNode& call, Use use);

}  // namespace orvak::builder
