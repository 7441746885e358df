/*
 * Maps instructions on one or two operands to the step kinds that carry them out without a general
 * handler. Most get a kind of their own; the rest share `kCompute` and bring a function on floats.
 * An opcode that is not in the table yields null.
 */
#include "server/interpreter/decoding/quick_operators.h"

#include <algorithm>
#include <cmath>

#include "world_format/values/arithmetic.h"

namespace orvak::server {
namespace {

// Gives a function of one number the two-number shape that `kCompute` calls; the second number is
// ignored.
template <float (*kCompute)(float)>
float OfOne(float number, float) {
    return kCompute(number);
}

using enum Opcode;
// StepKind shares names such as `kAdd` with Opcode, whose names are bare here, so the other step
// kinds are written in full.
constexpr StepKind kCompute = StepKind::kCompute;

// Assigning forms share the plain operator's kind, except for the shifts. Greater-than is
// less-than with the operands swapped: `3 > 2` is done as `2 < 3`.
constexpr QuickOperator kQuickOperators[] = {
    {kAdd, StepKind::kAdd},
    {kAddAssign, StepKind::kAdd},
    {kInc, StepKind::kAdd},
    {kPreInc, StepKind::kAdd},
    {kPostInc, StepKind::kAdd},
    {kSub, StepKind::kSubtract},
    {kSubAssign, StepKind::kSubtract},
    {kDec, StepKind::kSubtract},
    {kPreDec, StepKind::kSubtract},
    {kPostDec, StepKind::kSubtract},
    {kMul, StepKind::kMultiply},
    {kMulAssign, StepKind::kMultiply},
    {kSquare, StepKind::kMultiply},
    {kDiv, StepKind::kDivide},
    {kDivAssign, StepKind::kDivide},
    {kMod, StepKind::kRemainder},
    {kModAssign, StepKind::kRemainder},
    {kBitAnd, StepKind::kBitAnd},
    {kAndAssign, StepKind::kBitAnd},
    {kBitOr, StepKind::kBitOr},
    {kOrAssign, StepKind::kBitOr},
    {kLt, StepKind::kLess},
    {kGt, StepKind::kLess, nullptr, true},
    {kLe, StepKind::kLessOrEqual},
    {kGe, StepKind::kLessOrEqual, nullptr, true},
    {kIsType, StepKind::kIsType},
    {kLength, StepKind::kLength},

    {kBitXor, StepKind::kBitXor},
    {kXorAssign, StepKind::kBitXor},
    {kShl, StepKind::kShiftLeft},
    {kShr, StepKind::kShiftRight},
    {kBitNot, StepKind::kBitNot},

    {kShlAssign, StepKind::kShiftLeftAssign},
    {kShrAssign, StepKind::kShiftRightAssign},
    {kNeg, kCompute, [](float number, float) { return -number; }},
    {kAbs, kCompute, [](float number, float) { return std::fabs(number); }},
    {kSqrt, kCompute, [](float number, float) { return std::sqrt(number); }},
    {kFloor, StepKind::kFloor},
    {kCeil, kCompute, OfOne<CeilToFloat>},
    {kSin, kCompute, OfOne<arithmetic::Sin>},
    {kCos, kCompute, OfOne<arithmetic::Cos>},
    {kRound, kCompute, arithmetic::RoundToMultiple},
    {kMin, StepKind::kMinimum},
    {kMax, StepKind::kMaximum},
};

}  // namespace

// The result points into the static table, so it stays valid and is not to be freed.
const QuickOperator* FindQuickOperator(Opcode opcode) {
    const auto found = std::ranges::find(kQuickOperators, opcode, &QuickOperator::opcode);
    return found == std::end(kQuickOperators) ? nullptr : found;
}

}  // namespace orvak::server
