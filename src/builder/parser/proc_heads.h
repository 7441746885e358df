#pragma once

#include "builder/parser/expr_node.h"
#include "builder/parser/parser.h"
#include "builder/syntax/syntax_node.h"

namespace orvak::builder {

/// Turns a call that stands outside any proc into the definition of that proc, with its arguments and return type but
/// no body yet. Null after an error that leaves no proc.
SyntaxNode* InsertProcHead(const ParseState& state, ExprNode& head, SyntaxNode& parent, ExprPool& pool);

}  // namespace orvak::builder
