#pragma once

#include "builder/parser/expr_node.h"

// The parser builds every expression in its normal form at once, by joining operators to their operands through these.

namespace orvak::builder {

/// `left op right`. Where `left` is a chain of the same associative operator, `right` joins it instead.
ExprNode& JoinBinary(ExprNode& op, ExprNode& left, ExprNode& right);

/// Makes `target` the first operand of an assignment, increment or pointer operator. A null-safe target is turned
/// inside out, so that `a?.b = x` assigns only when there is an `a`.
ExprNode& JoinTarget(ExprNode& op, ExprNode& target);

}  // namespace orvak::builder
