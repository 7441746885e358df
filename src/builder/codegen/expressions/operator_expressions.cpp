/*
 * Turns operator nodes into stack instructions and works out constant operands while compiling.
 * `OperatorHandlers` hands out the table that pairs operator symbols with handlers. Operands are
 * compiled in source order, with the instruction behind them. A known constant comes back as an
 * optional value, and the code written since a saved mark is then replaced or dropped, so a mark
 * must be taken before the operand it covers. Binary arithmetic folds through `Fold` and
 * `Calculate`, unary operators through `FoldUnary`; comparisons are left to run time.
 */
#include "builder/codegen/expressions/operator_expressions.h"

#include "builder/codegen/expressions/expression_queries.h"
#include "builder/codegen/statement_operators.h"
#include "builder/database/definition_ops.h"
#include "builder/database/world_database.h"
#include "builder/diagnostics/diagnostics.h"
#include "utils/strings/text_functions.h"
#include "world_format/values/arithmetic.h"

namespace orvak::builder {
namespace {

/// Nothing when the operation is not defined for these numbers.
std::optional<float> Calculate(Opcode opcode, float a, float b) {
    using namespace arithmetic;
    // Only division, the two remainders and the power can come out undefined, and `Fold` chooses
    // its error message on that basis.
    switch (opcode) {
        case Opcode::kAdd: return a + b;
        case Opcode::kSub: return a - b;
        case Opcode::kMul: return a * b;
        case Opcode::kDiv: return b != 0.0f ? std::optional(a / b) : std::nullopt;
        case Opcode::kMod: return IsRemainderDefined(b) ? std::optional(Remainder(a, b)) : std::nullopt;
        case Opcode::kFMod: return b != 0.0f ? std::optional(FloatMod(a, b)) : std::nullopt;
        case Opcode::kPow: return IsPowerDefined(a, b) ? std::optional(Power(a, b)) : std::nullopt;
        case Opcode::kBitAnd: return BitAnd(a, b, kIntegerMask24);
        case Opcode::kBitOr: return BitOr(a, b, kIntegerMask24);
        case Opcode::kBitXor: return BitXor(a, b, kIntegerMask24);
        case Opcode::kShl: return ShiftLeft(a, b, kIntegerMask24);
        case Opcode::kShr: return ShiftRight(a, b, kIntegerMask24);
        default: return std::nullopt;
    }
}

bool IsNumber(const std::optional<Value>& constant) {
    return constant && constant->IsNumber();
}

/// What the operation gives for constant operands. Reports at `right` if they make it fail.
std::optional<Value> Fold(const Generation& compile, Opcode opcode, std::optional<Value> a, std::optional<Value> b,
                          const SyntaxNode& right) {
    // Two constant strings become one new string. A string with a number fits neither this case
    // nor the numeric one, so its instruction stays.
    if (opcode == Opcode::kAdd && a && b && a->IsString() && b->IsString()) {
        const StringTable& strings = compile.database.strings;
        return MakeRefValue(
            EnterText(compile.database, compile.report, StrCat(strings.Text(a->datum), strings.Text(b->datum))),
            ValueTag::kString);
    }
    const bool isRemainder = opcode == Opcode::kMod || opcode == Opcode::kFMod;
    // A remainder is checked as soon as its right operand is known: a float remainder by 0 is
    // reported even when the left side is unknown, while `x / 0` with unknown `x` is left to run
    // time.
    if (!IsNumber(b) || (!IsNumber(a) && !isRemainder)) return std::nullopt;

    // An unknown left operand counts as null, just to let `Calculate` judge the right one; the
    // result is then discarded because `a` is no number.
    const float left = ValueToFloat(a.value_or(kNullValue));
    if (const std::optional<float> result = Calculate(opcode, left, b->AsNumber())) {
        return IsNumber(a) ? std::optional(MakeNumberValue(*result)) : std::nullopt;
    }
    if (opcode == Opcode::kPow) {
        compile.report.Error(&right.FollowAlias(), "illegal: %g ** %g", double{left}, double{b->AsNumber()});
    } else {
        compile.report.Error(&right.FollowAlias(), "attempted division by zero");
    }
    return std::nullopt;
}

/// The instruction that raises to this constant power by itself.
std::optional<Opcode> PowerShortcut(const std::optional<Value>& exponent) {
    // An empty optional equals no value, so an exponent known only at run time gets no shortcut
    // and the general instruction is used.
    if (exponent == MakeNumberValue(2.0f)) return Opcode::kSquare;
    return exponent == MakeNumberValue(-1.0f) ? std::optional(Opcode::kReciprocal) : std::nullopt;
}

/// Works from the left, and folds for as long as every operand is a constant.
template <Opcode kOpcode, uint32_t kServerVersion = 0>
Result CompileArithmetic(CodeGen& gen, SyntaxNode& node, Use) {
    gen.compile.database.RequireServer(kServerVersion);
    if (!CheckArgumentCount(gen.compile.report, node, 2, kNoMaximum)) return Result::kFailed;
    const CodeBuffer::Mark start = gen.code.SaveMark();
    std::optional<Value> total = CompileArgument(gen, node, 0);
    for (SyntaxNode* right : node.children.subspan(1)) {
        const CodeBuffer::Mark afterLeft = gen.code.SaveMark();
        const std::optional<Value> operand = CompileOperand(gen, right);
        // Once the total is unknown it stays so. `1 + 2 + x + 4` pushes 3, then adds `x`, then
        // adds 4 by a separate instruction; the 3 and the 4 are not joined across `x`.
        total = Fold(gen.compile, kOpcode, total, operand, *right);
        const std::optional<Opcode> shortcut = kOpcode == Opcode::kPow ? PowerShortcut(operand) : std::nullopt;
        if (total) {
            ReplaceWithConstant(gen, start, *total);
        } else {
            // The shortcut needs no exponent on the stack, so the code that pushed it is taken
            // back: `x ** 2` leaves `x` and the square.
            if (shortcut) gen.code.RestoreMark(afterLeft);
            gen.code.Emit(shortcut.value_or(kOpcode));
        }
    }
    return Result::kOperation;
}

// `!` folds for any constant, the others only for numbers. The last line serves the two opcodes
// left over, negation and squaring: 3 gives -3 or 9.
std::optional<Value> FoldUnary(Opcode opcode, Value operand) {
    if (opcode == Opcode::kNot) return MakeTruthValue(ValueIsFalse(operand));
    if (!operand.IsNumber()) return std::nullopt;
    const float x = operand.AsNumber();
    if (opcode == Opcode::kBitNot) return MakeNumberValue(arithmetic::BitNot(x, kIntegerMask24));
    return MakeNumberValue(opcode == Opcode::kNeg ? -x : x * x);
}

Result CompileUnaryOn(CodeGen& gen, SyntaxNode* operand, Opcode opcode) {
    if (!operand) return Result::kFailed;
    const CodeBuffer::Mark start = gen.code.SaveMark();
    const std::optional<Value> constant = CompileOperand(gen, operand);
    if (const std::optional<Value> folded = constant ? FoldUnary(opcode, *constant) : std::nullopt) {
        ReplaceWithConstant(gen, start, *folded);
    } else {
        gen.code.Emit(opcode);
    }
    return Result::kOperation;
}

template <Opcode kOpcode>
Result CompileUnary(CodeGen& gen, SyntaxNode& node, Use) {
    return CompileUnaryOn(gen, OnlyArgument(gen.compile, node), kOpcode);
}

// One operand means negation. Any other count goes to subtraction, where an empty list is refused
// by the check for at least two.
Result CompileMinus(CodeGen& gen, SyntaxNode& node, Use use) {
    if (node.children.size() == 1) return CompileUnary<Opcode::kNeg>(gen, node, use);
    return CompileArithmetic<Opcode::kSub>(gen, node, use);
}

Result CompileMultiply(CodeGen& gen, SyntaxNode& node, Use use) {
    const ChildList& operands = node.children;
    // Squaring evaluates the operand once, so an operand with side effects must not come here: it
    // has to run twice. `x * x * x` takes the ordinary way.
    if (operands.size() == 2 && SameTree(*operands[0], *operands[1]) && IsPureExpression(*operands[0])) {
        return CompileUnaryOn(gen, operands[0], Opcode::kSquare);
    }
    return CompileArithmetic<Opcode::kMul>(gen, node, use);
}

// The same symbol shifts where a value is wanted and writes output elsewhere; `use` decides, not
// the operands. `CompileShiftRight` does likewise for input.
Result CompileShiftLeft(CodeGen& gen, SyntaxNode& node, Use use) {
    return use == Use::kValue ? CompileArithmetic<Opcode::kShl>(gen, node, use) : CompileOutput(gen, node);
}

Result CompileShiftRight(CodeGen& gen, SyntaxNode& node, Use use) {
    return use == Use::kValue ? CompileArithmetic<Opcode::kShr>(gen, node, use) : CompileInput(gen, node);
}

/// `||` ends at the first true operand, and `&&` at the first false one.
template <bool kDecidingTruth>
Result CompileShortCircuit(CodeGen& gen, SyntaxNode& node, Use) {
    if (!CheckArgumentCount(gen.compile.report, node, 2, kNoMaximum)) return Result::kFailed;
    PatchList exits;
    for (SyntaxNode* operand : node.children) {
        const CodeBuffer::Mark start = gen.code.SaveMark();
        const std::optional<Value> constant = CompileOperand(gen, operand);
        // The last operand, or a constant that settles the matter, leaves its value as the result.
        // In `0 || x || 5 || y` the 0 is dropped, `x` gets a jump, 5 ends the chain and `y` is not
        // compiled at all.
        if (operand == node.children.back() || (constant && ValueIsTrue(*constant) == kDecidingTruth)) break;
        if (constant) {
            gen.code.RestoreMark(start);
        } else {
            exits.push_back(gen.code.EmitJump(kDecidingTruth ? Opcode::kJumpIfTrueKeep : Opcode::kJumpIfFalseKeep));
        }
    }
    gen.code.PatchHere(exits);
    return Result::kSelection;
}

Result CompileEquality(CodeGen& gen, SyntaxNode& node, Use) {
    return CompileEqualityChain(gen, node, Opcode::kEq);
}

template <Opcode kOpcode, uint32_t kServerVersion = 0>
Result CompileComparison(CodeGen& gen, SyntaxNode& node, Use) {
    gen.compile.database.RequireServer(kServerVersion);
    if (!CheckArgumentCount(gen.compile.report, node, 2, 2)) return Result::kFailed;
    CompileArguments(gen, node);
    gen.code.Emit(kOpcode);
    return Result::kOperation;
}

Result CompileConditional(CodeGen& gen, SyntaxNode& node, Use) {
    if (!CheckArgumentCount(gen.compile.report, node, 3, 3)) return Result::kFailed;
    if (const std::optional<bool> known = CompileCondition(gen, node.children[0])) {
        CompileArgument(gen, node, *known ? 1 : 2);
        return Result::kSelection;
    }
    const uint32_t ifFalse = gen.code.EmitJump(Opcode::kJumpIfFalse);
    CompileArgument(gen, node, 1);
    const uint32_t done = gen.code.EmitJump(Opcode::kJump);
    // The false branch starts behind the jump that ends the true one, so just one of the two
    // values is pushed.
    gen.code.PatchHere(ifFalse);
    CompileArgument(gen, node, 2);
    gen.code.PatchHere(done);
    return Result::kSelection;
}

// Minus, multiply and the shifts have handlers of their own because operand count, equal operands
// or use change what is emitted. A second template argument is the version passed to
// `RequireServer`.
constexpr NodeHandler kHandlers[] = {
    {Symbol::kPlus, CompileArithmetic<Opcode::kAdd>},
    {Symbol::kMinus, CompileMinus},
    {Symbol::kMultiply, CompileMultiply},
    {Symbol::kDivide, CompileArithmetic<Opcode::kDiv>},
    {Symbol::kModulo, CompileArithmetic<Opcode::kMod>},
    {Symbol::kFloatModulo, CompileArithmetic<Opcode::kFMod, 515>},
    {Symbol::kPower, CompileArithmetic<Opcode::kPow>},
    {Symbol::kBitAnd, CompileArithmetic<Opcode::kBitAnd>},
    {Symbol::kBitOr, CompileArithmetic<Opcode::kBitOr>},
    {Symbol::kBitXor, CompileArithmetic<Opcode::kBitXor>},
    {Symbol::kShiftLeft, CompileShiftLeft},
    {Symbol::kShiftRight, CompileShiftRight},
    {Symbol::kBitNot, CompileUnary<Opcode::kBitNot>},
    {Symbol::kNot, CompileUnary<Opcode::kNot>},
    {Symbol::kOr, CompileShortCircuit<true>},
    {Symbol::kAnd, CompileShortCircuit<false>},
    {Symbol::kEqual, CompileEquality},
    {Symbol::kNotEqual, CompileComparison<Opcode::kNe>},
    {Symbol::kLess, CompileComparison<Opcode::kLt>},
    {Symbol::kGreater, CompileComparison<Opcode::kGt>},
    {Symbol::kLessEqual, CompileComparison<Opcode::kLe>},
    {Symbol::kGreaterEqual, CompileComparison<Opcode::kGe>},
    {Symbol::kEquivalent, CompileComparison<Opcode::kEquiv, 512>},
    {Symbol::kNotEquivalent, CompileComparison<Opcode::kNotEquiv, 512>},
    {Symbol::kConditional, CompileConditional},
    {Symbol::kIn, CompileMembershipTest},
};

}  // namespace

Result CompileEqualityChain(CodeGen& gen, SyntaxNode& node, Opcode comparison) {
    if (!CheckArgumentCount(gen.compile.report, node, 2, kNoMaximum)) return Result::kFailed;
    // This operand stays on the stack as the left side throughout: in `a == b == c`, both `b` and
    // `c` are compared with `a`.
    CompileArgument(gen, node, 0);
    PatchList differences;
    for (SyntaxNode* operand : node.children.subspan(1)) {
        CompileOperand(gen, operand);
        gen.code.Emit(comparison);
        if (operand != node.children.back()) differences.push_back(gen.code.EmitJump(Opcode::kJumpIfFalse));
    }
    if (!differences.empty()) gen.code.PatchHere(differences);
    // A failed comparison jumps here with the flag false, and the last one falls through with its
    // own result. Either way the first operand is still on the stack and must go before the flag
    // is pushed, so that the chain leaves one value.
    gen.code.Emit(Opcode::kPop);
    gen.code.EmitPushFlag();
    return Result::kOperation;
}

std::span<const NodeHandler> OperatorHandlers() {
    return kHandlers;
}

}  // namespace orvak::builder
