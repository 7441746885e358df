#pragma once

#include <optional>

#include "builder/names/generation.h"
#include "builder/syntax/syntax_node.h"
#include "world_format/values/ids.h"
#include "world_format/values/value.h"

// Evaluation for the definitions pass and the map reader. The node is an operand, or the `=` clause of a declaration,
// and is resolved with all below it. The result may be a `kConstantExpression`. Its texts are not marked as used.

namespace orvak::builder {

/// Nothing when the expression is not constant. Mistakes within it are still reported.
std::optional<Value> EvaluateConstant(const Generation& compile, const SyntaxNode& node);

/// The same, but reports "expected a constant expression".
std::optional<Value> ExpectConstant(const Generation& compile, const SyntaxNode& node);

/// The name of the var, declared or built in, that a node of kind `kVarRef` ends in; else `kNoId`.
StringId VarNameOf(const Generation& compile, const SyntaxNode& node);

}  // namespace orvak::builder
