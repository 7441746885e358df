// The arithmetic and bit operators and their compound assignments, for every kind of operand. An assignment's arguments
// are the variable's value and the right-hand side.

#include "server/interpreter/masked_bits.h"
#include "world_format/values/arithmetic.h"

#include <functional>

#include "server/builtins/lists/list_operations.h"
#include "server/interpreter/instructions/values/binary_operator.h"
#include "server/model/appearances/matrix_values.h"
#include "server/model/effects/generator_values.h"
#include "server/procs/proc_lookup.h"

namespace orvak::server {
namespace {

using enum OperandKind;

constexpr std::string_view kDivisionByZero = "Division by zero";

bool IsNumeric(Value value) {
    return value.IsNumber() || value.IsNull();
}

/// Null on the right changes nothing.
template <typename Compute>
void OnNumbers(Operation& op, BinaryOperator& binary, Compute compute) {
    if (!IsNumeric(op[1])) return binary.Refuse();
    op.ReturnNumber(op[1].IsNull() ? op.Number(0) : compute(op.Number(0), op.Number(1)));
}

template <bool (*kChange)(Value, Value)>
void IgnoringOutcome(Value list, Value operand) {
    kChange(list, operand);
}

OwnedValue InverseOf(Value matrix) {
    const Value args[] = {matrix, MatrixOpValue(MatrixOp::kInvert)};
    return MatrixBuiltin(args);
}

void Add(Operation& op) {
    BinaryOperator add(op, Opcode::kAdd);
    switch (KindOfOperand(op[0])) {
        case kNull: return op.Return(op[1]);
        case kNumber: return OnNumbers(op, add, std::plus());
        case kText:
            if (op[1].IsString()) return op.Return(MakeStringValue(ConcatStrings(op[0].datum, op[1].datum)));
            return op[1].IsNull() ? op.Return(op[0]) : add.Refuse();
        case kList: return add.OnList(ListAddList, ListAppendOne);
        case kIcon: return add.OnIcon(IconMode::kAdd, op[1]);
        case kMatrix: return add.OnMatrix(MatrixOp::kAdd, op[1]);
        case kGenerator: return add.OnGenerator();
        default: return add.Overload();
    }
}

void Subtract(Operation& op) {
    BinaryOperator subtract(op, Opcode::kSub);
    switch (KindOfOperand(op[0])) {
        case kNull: op.Arguments()[0] = MakeNumberValue(0); [[fallthrough]];
        case kNumber: return OnNumbers(op, subtract, std::minus());
        case kList: return subtract.OnList(IgnoringOutcome<ListRemoveList>, IgnoringOutcome<ListRemoveOne>);
        case kIcon: return subtract.OnIcon(IconMode::kSubtract, op[1]);
        case kMatrix: return subtract.OnMatrix(MatrixOp::kSubtract, op[1]);
        case kGenerator: return subtract.OnGenerator();
        default: return subtract.Overload();
    }
}

void Multiply(Operation& op) {
    BinaryOperator multiply(op, Opcode::kMul);
    switch (KindOfOperand(op[0])) {
        case kNull: return op.ReturnNumber(multiply.Assigns() ? op.Number(1) * 0 : 0);
        case kNumber: return op.ReturnNumber(op.Number(1) * op.Number(0));
        case kIcon: return multiply.OnIcon(IconMode::kMultiply, op[1]);
        case kMatrix: return multiply.OnMatrix(MatrixOp::kMultiply, op[1]);
        case kGenerator: return multiply.OnGenerator();
        default: return multiply.Overload(kUndefinedOperation);
    }
}

void DivideByNumber(Operation& op, BinaryOperator& divide, OperandKind kind) {
    if (!op[1].IsNumber()) return divide.Refuse(kUndefinedOperation);
    if (op.Number(1) == 0) return RuntimeError(kDivisionByZero);
    const Value reciprocal = MakeNumberValue(1 / op.Number(1));
    switch (kind) {
        case kIcon: return divide.OnIcon(IconMode::kMultiply, reciprocal);
        case kMatrix: return divide.OnMatrix(MatrixOp::kMultiply, reciprocal);
        case kGenerator: return divide.OnGenerator();
        default: return op.ReturnNumber(op.Number(0) / op.Number(1));
    }
}

void Divide(Operation& op) {
    BinaryOperator divide(op, Opcode::kDiv);
    const OperandKind kind = KindOfOperand(op[0]);
    if (kind == kText || kind == kList || kind == kOther) return divide.Overload(kUndefinedOperation);
    if (kind == kNull && !divide.Assigns()) return op.ReturnNumber(0);
    if (kind == kNull) op.Arguments()[0] = MakeNumberValue(0);
    if (kind == kMatrix && IsMatrixDatum(op[1])) return divide.OnMatrix(MatrixOp::kMultiply, InverseOf(op[1]).Get());
    DivideByNumber(op, divide, kind);
}

/// For the operators that know only numbers and operator procs. False when the instruction has been settled. Their
/// assignments call an operator proc for what it does: the variable keeps its value.
bool IsLeftToNumbers(Operation& op, Opcode plainForm) {
    if (IsNumeric(op[0])) return true;
    BinaryOperator binary(op, plainForm);
    if (!op[0].Is(ValueTag::kInternalObject) && binary.TryOverload()) {
        if (binary.Assigns()) op.SkipWriteBack();
        return false;
    }
    binary.Overload();
    return false;
}

void Remainder(Operation& op) {
    if (!IsLeftToNumbers(op, Opcode::kMod)) return;
    if (!arithmetic::IsRemainderDefined(op.Number(1))) return RuntimeError(kDivisionByZero);
    op.ReturnNumber(arithmetic::Remainder(op.Number(0), op.Number(1)));
}

void FloatRemainder(Operation& op) {
    if (!IsLeftToNumbers(op, Opcode::kFMod)) return;
    if (op.Number(1) == 0) return RuntimeError(kDivisionByZero);
    op.ReturnNumber(FloatMod(op.Number(0), op.Number(1)));
}

template <Opcode kPlainForm, float (*kCompute)(float, float, uint32_t)>
void Shift(Operation& op) {
    if (IsLeftToNumbers(op, kPlainForm)) op.ReturnNumber(Masked<kCompute>(op.Number(0), op.Number(1)));
}

void BitAnd(Operation& op) {
    BinaryOperator both(op, Opcode::kBitAnd);
    switch (KindOfOperand(op[0])) {
        case kNull: return op.ReturnNumber(0);
        case kNumber: return op[1].IsNull() ? op.ReturnNumber(0) : OnNumbers(op, both, Masked<arithmetic::BitAnd>);
        case kList: return both.OnList(ListAndList, ListAndValue);
        case kIcon: return both.OnIcon(IconMode::kAnd, op[1]);
        default: return both.Overload();
    }
}

/// On the left of `|` and `^` null gives way to any value, but for their assignments it is 0.
template <typename Compute>
void OnBits(Operation& op, BinaryOperator& binary, Compute compute) {
    if (op[0].IsNull() && !binary.Assigns()) return op.Return(op[1]);
    op.Arguments()[0] = MakeNumberValue(op.Number(0));
    OnNumbers(op, binary, compute);
}

void BitOr(Operation& op) {
    BinaryOperator either(op, Opcode::kBitOr);
    switch (KindOfOperand(op[0])) {
        case kNull:
        case kNumber: return OnBits(op, either, Masked<arithmetic::BitOr>);
        case kList: return either.OnList(ListOrList, ListOrValue);
        case kIcon: return either.OnIcon(IconMode::kOr, op[1]);
        default: return either.Overload();
    }
}

void BitXor(Operation& op) {
    BinaryOperator toggle(op, Opcode::kBitXor);
    switch (KindOfOperand(op[0])) {
        case kNull:
        case kNumber: return OnBits(op, toggle, Masked<arithmetic::BitXor>);
        case kList: return toggle.OnList(ListXorList, ListXorValue);
        default: return toggle.Overload();
    }
}

void ColonAssign(Operation& op) {
    if (!BinaryOperator(op, Opcode::kColonAssign).TryOverload()) op.Return(op[1]);
}

void Negate(Operation& op) {
    if (KindOfOperand(op[0]) == kGenerator)
        return op.Return(GeneratorOperator(GeneratorOp::kNegate, op[0], kNullValue));
    const OperatorProc found = FindOperatorProc(op[0], Opcode::kNeg, Opcode::kMul);
    if (!found) return op.ReturnNumber(-op.Number(0));
    const Value minusOne = MakeNumberValue(-1);
    ReturnOperatorResult(op, found.proc, {&minusOne, found.isFallback ? 1u : 0u});
}

void BitNot(Operation& op) {
    if (IsMatrixDatum(op[0])) return op.Return(InverseOf(op[0]));
    if (const OperatorProc found = FindOperatorProc(op[0], Opcode::kBitNot))
        return ReturnOperatorResult(op, found.proc);
    op.ReturnNumber(arithmetic::BitNot(op.Number(0), scriptIntegerMask));
}

void RefusePower(Operation& op, float exponent) {
    RuntimeError(FormatBinaryOpText(kTypeMismatch, op[0], OperatorText(Opcode::kPow), MakeNumberValue(exponent)));
}

void Square(Operation& op) {
    if (IsNumeric(op[0])) return op.ReturnNumber(op.Number(0) * op.Number(0));
    if (const OperatorProc found = FindOperatorProc(op[0], Opcode::kMul, Opcode::kPow)) {
        const Value operand = found.isFallback ? MakeNumberValue(2) : op[0];
        return ReturnOperatorResult(op, found.proc, {&operand, 1});
    }
    const Value product[] = {op[0], op[0], MatrixOpValue(MatrixOp::kMultiply)};
    IsMatrixLike(op[0]) ? op.Return(MatrixBuiltin(product)) : RefusePower(op, 2);
}

void Reciprocal(Operation& op) {
    if (IsNumeric(op[0])) return op.ReturnNumber(1 / op.Number(0));
    const Value exponent = MakeNumberValue(-1);
    const OperatorProc found = FindOperatorProc(op[0], Opcode::kPow);
    if (found) return ReturnOperatorResult(op, found.proc, {&exponent, 1});
    IsMatrixLike(op[0]) ? op.Return(InverseOf(op[0])) : RefusePower(op, -1);
}

enum class IncrementForm : uint8_t { kPrefix, kPostfix, kStatement };

/// The second argument is 1, which only a postfix form passes to an operator proc.
template <Opcode kOperator, IncrementForm kForm>
void Increment(Operation& op) {
    const OperatorProc found = FindOperatorProc(op[0], kOperator);
    if (!found) return op.ReturnNumber(op.Number(0) + (kOperator == Opcode::kPreInc ? 1.0f : -1.0f));
    ReturnOperatorResult(op, found.proc, op.Arguments().subspan(1, kForm == IncrementForm::kPostfix ? 1 : 0));
    if (kForm == IncrementForm::kStatement) op.SkipWriteBack();
}

void RoundToMultiple(Operation& op) {
    if (op.Number(1) == 0) return RuntimeError(kDivisionByZero);
    op.ReturnNumber(arithmetic::RoundToMultiple(op.Number(0), op.Number(1)));
}

constexpr HandlerRow kRows[] = {
    {Opcode::kAdd, Add},
    {Opcode::kAddAssign, Add},
    {Opcode::kSub, Subtract},
    {Opcode::kSubAssign, Subtract},
    {Opcode::kMul, Multiply},
    {Opcode::kMulAssign, Multiply},
    {Opcode::kDiv, Divide},
    {Opcode::kDivAssign, Divide},
    {Opcode::kMod, Remainder},
    {Opcode::kModAssign, Remainder},
    {Opcode::kFMod, FloatRemainder},
    {Opcode::kFModAssign, FloatRemainder},
    {Opcode::kBitAnd, BitAnd},
    {Opcode::kAndAssign, BitAnd},
    {Opcode::kBitOr, BitOr},
    {Opcode::kOrAssign, BitOr},
    {Opcode::kBitXor, BitXor},
    {Opcode::kXorAssign, BitXor},
    {Opcode::kShl, Shift<Opcode::kShl, arithmetic::ShiftLeft>},
    {Opcode::kShlAssign, Shift<Opcode::kShl, arithmetic::ShiftLeftAssign>},
    {Opcode::kShr, Shift<Opcode::kShr, arithmetic::ShiftRight>},
    {Opcode::kShrAssign, Shift<Opcode::kShr, arithmetic::ShiftRightAssign>},
    {Opcode::kColonAssign, ColonAssign},
    {Opcode::kNeg, Negate},
    {Opcode::kBitNot, BitNot},
    {Opcode::kSquare, Square},
    {Opcode::kReciprocal, Reciprocal},
    {Opcode::kPreInc, Increment<Opcode::kPreInc, IncrementForm::kPrefix>},
    {Opcode::kPostInc, Increment<Opcode::kPreInc, IncrementForm::kPostfix>},
    {Opcode::kInc, Increment<Opcode::kPreInc, IncrementForm::kStatement>},
    {Opcode::kPreDec, Increment<Opcode::kPreDec, IncrementForm::kPrefix>},
    {Opcode::kPostDec, Increment<Opcode::kPreDec, IncrementForm::kPostfix>},
    {Opcode::kDec, Increment<Opcode::kPreDec, IncrementForm::kStatement>},
    {Opcode::kRound, RoundToMultiple},
};

}  // namespace

HandlerRows ArithmeticInstructions() {
    return kRows;
}

}  // namespace orvak::server
