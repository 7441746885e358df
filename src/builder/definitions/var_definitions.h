#pragma once

#include <optional>

#include "builder/codegen/code_gen.h"
#include "builder/syntax/syntax_node.h"

namespace orvak::builder {

/// Enters a declared var whose clauses are all resolved. What a global needs done at run time goes into `globalInit`.
/// Nothing while it has to wait for its type.
std::optional<VarDefId> DefineVar(const Generation& compile, const SyntaxNode& var, CodeGen& globalInit);

/// Enters an argument of a proc. Its clauses are the code generator's business.
VarDefId DefineArgument(const Generation& compile, const SyntaxNode& argument);

/// The declaration's `=` clause, or its `.index` clause if it has sizes; null when it has none.
const SyntaxNode* FindClause(const SyntaxNode& var, Symbol clause);

/// Pushes the list that a declaration's sizes ask for. False, with nothing pushed, when it gives no size, or when it
/// also has an initial value, which wins with a warning.
bool CompileDeclaredList(const Generation& compile, CodeGen& code, const SyntaxNode& var);

}  // namespace orvak::builder
