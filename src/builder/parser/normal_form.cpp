/*
 * Joins operators to operands and returns the node that ends up on top: `left` for a flattened
 * chain, `target` when the operator moves inside a null-safe access, otherwise `op`.
 */
#include "builder/parser/normal_form.h"

namespace orvak::builder {
namespace {

bool IsFlattened(Symbol symbol) {
    using enum Symbol;
    return symbol == kPlus || symbol == kMultiply || IsSymbolBetween(symbol, kBitAnd, kBitXor);
}

bool MovesIntoNullSafeTarget(Symbol symbol) {
    using enum Symbol;
    return IsSymbolBetween(symbol, kAssign, kShiftLeftAssign) || IsSymbolBetween(symbol, kIncrement, kDereference);
}

}  // namespace

ExprNode& JoinBinary(ExprNode& op, ExprNode& left, ExprNode& right) {
    // `a + b + c` becomes one node with three children, and `op` is dropped; `a + (b + c)` stays
    // nested.
    if (left.Is(op.symbol) && IsFlattened(op.symbol)) {
        left.children.push_back(&right);
        return left;
    }
    op.SetChildren({&left, &right});
    return op;
}

ExprNode& JoinTarget(ExprNode& op, ExprNode& target) {
    const bool isNullSafe = target.Is(Symbol::kNullSafeDot) || target.Is(Symbol::kNullSafeColon);
    if (!isNullSafe || !MovesIntoNullSafeTarget(op.symbol)) {
        op.children.insert(op.children.begin(), &target);
        return op;
    }
    target.symbol = target.Is(Symbol::kNullSafeDot) ? Symbol::kNullSafeDotTarget : Symbol::kNullSafeColonTarget;
    // For `a?.b = x`, `b` must move into the assignment before the assignment takes its slot.
    op.children.insert(op.children.begin(), target.children[1]);
    target.children[1] = &op;
    return target;
}

}  // namespace orvak::builder
