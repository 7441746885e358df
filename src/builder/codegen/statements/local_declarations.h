#pragma once

#include "builder/codegen/code_gen.h"

namespace orvak::builder {

/// A `var` node in a proc: adds its locals or the proc's arguments, and writes their initial and default values.
void DeclareLocals(CodeGen& gen, const SyntaxNode& node);

/// Pushes the list of a declaration with sizes in brackets. False, with nothing written, when it gives no size.
bool CompileSizedList(CodeGen& gen, const SyntaxNode& declaration);

}  // namespace orvak::builder
