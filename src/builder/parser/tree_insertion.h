#pragma once

#include <cstdint>

#include "builder/parser/expr_node.h"
#include "builder/parser/parser.h"
#include "builder/syntax/syntax_node.h"

// Merging parse nodes into the object tree. Null and false mean that an error has been reported.

namespace orvak::builder {

/// Which names of a declared path become new nodes even where the parent has such a child. Those from a `var` on always
/// do, and so does everything that is not a declared path.
enum class NewNames : uint8_t { kOnlyMissing, kLast, kAll };

/// The node that the parse node has become or has been merged into.
SyntaxNode* InsertNode(const ParseState& state, const ExprNode& node, SyntaxNode& parent,
                       NewNames newNames = NewNames::kAll);

/// Gives a declared node what follows its path on the same line: a literal as its own, an operator as a child.
[[nodiscard]] bool InsertValue(const ParseState& state, const ExprNode& value, SyntaxNode& target);

/// Appends one node, within the limits of the tree.
SyntaxNode* AppendNode(const ParseState& state, SyntaxNode& parent, Symbol symbol, SourcePosition position);

/// Declares the var of a path literal such as `var/obj/x` under `scope`, and leaves `x` in the literal.
[[nodiscard]] bool DeclareInPlace(const ParseState& state, ExprNode& var, SyntaxNode& scope);

}  // namespace orvak::builder
