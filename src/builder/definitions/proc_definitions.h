#pragma once

#include "builder/definitions/public_symbols.h"
#include "builder/names/generation.h"
#include "builder/syntax/syntax_node.h"

namespace orvak::builder {

/// Checks, compiles and stores a proc whose id is reserved and whose body is resolved. False while it has to wait for
/// the proc that it overrides.
[[nodiscard]] bool DefineProc(const Generation& compile, const SyntaxNode& proc, PublicSymbols& publics);

}  // namespace orvak::builder
