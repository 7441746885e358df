// Equality, order and equivalence.

#include <functional>

#include "server/builtins/lists/list_operations.h"
#include "server/interpreter/instructions/values/binary_operator.h"
#include "server/model/appearances/matrix_values.h"
#include "server/procs/proc_lookup.h"

namespace orvak::server {
namespace {

void TestEquality(Operation& op) {
    const bool byValue = op[0].IsNumber() && op[1].IsNumber() && WorldVersion() >= kFloatEqualityVersion;
    op.SetTestFlag(byValue ? op.Number(0) == op.Number(1) : op[0] == op[1]);
}

/// Calls the operator's proc, or that of its opposite and negates the result. False when there is neither.
bool TryOperatorOrOpposite(Operation& op, Opcode opposite) {
    const OperatorProc found = FindOperatorProc(op[0], op.GetOpcode(), opposite);
    if (!found) return false;
    ReturnOperatorResult(op, found.proc, op.Arguments().subspan(1));
    if (found.isFallback) op.ReturnTruth(ValueIsFalse(op.frame.result));
    return true;
}

/// The right operand decides what is compared, and null counts as the least of that kind.
template <typename Holds, Opcode kOpposite>
void Compare(Operation& op) {
    if (TryOperatorOrOpposite(op, kOpposite)) return;
    const Value right = op[1].IsNull() ? MakeNumberValue(0) : op[1];
    if (!right.IsNumber() && !right.IsString()) return op.Return(op[0]);
    if (!op[0].IsNull() && op[0].tag != right.tag) {
        return RuntimeError(FormatBinaryOpText("type mismatch: cannot compare", op[0], "to", right));
    }
    op.ReturnTruth(right.IsNumber() ? Holds()(op.Number(0), right.AsNumber()) : Holds()(op.Text(0), op.Text(1)));
}

/// Nothing when only an operator proc can tell.
std::optional<bool> BuiltinEquivalence(Value left, Value right) {
    if (left.IsNumber()) return right.IsNumber() && left.AsNumber() == right.AsNumber();
    if (IsListTag(left.tag)) return ListEquivalent(left, right);
    if (left == right) return true;
    if (IsMatrixDatum(left)) return MatrixFromValue(left) == MatrixFromValue(right);
    return std::nullopt;
}

void Equivalent(Operation& op) {
    const std::optional<bool> known = BuiltinEquivalence(op[0], op[1]);
    op.SetTestFlag(known ? *known : TryOperatorOrOpposite(op, Opcode::kNotEquiv) && ValueIsTrue(op.frame.result));
    op.ReturnTruth(op.frame.testFlag);
}

void NotEquivalent(Operation& op) {
    const std::optional<bool> known = BuiltinEquivalence(op[0], op[1]);
    if (known || !TryOperatorOrOpposite(op, Opcode::kEquiv)) op.ReturnTruth(!known.value_or(false));
}

constexpr HandlerRow kRows[] = {
    {Opcode::kEq, TestEquality},
    {Opcode::kLt, Compare<std::less<>, Opcode::kGe>},
    {Opcode::kGt, Compare<std::greater<>, Opcode::kLe>},
    {Opcode::kLe, Compare<std::less_equal<>, Opcode::kGt>},
    {Opcode::kGe, Compare<std::greater_equal<>, Opcode::kLt>},
    {Opcode::kEquiv, Equivalent},
    {Opcode::kNotEquiv, NotEquivalent},
};

}  // namespace

HandlerRows ComparisonInstructions() {
    return kRows;
}

}  // namespace orvak::server
