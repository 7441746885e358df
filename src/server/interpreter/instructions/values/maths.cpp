// Powers, roots, logarithms and turns.

#include <cmath>

#include "server/builtins/movement/directions.h"
#include "server/interpreter/instructions/values/binary_operator.h"
#include "server/procs/call_stack.h"
#include "world_format/values/arithmetic.h"

namespace orvak::server {
namespace {

constexpr int kDegreesPerDirection = 45;

void Sqrt(Operation& op) {
    const double number = op.Number(0);
    if (number < 0) return RuntimeErrorF("illegal: sqrt(%f)", number);
    op.ReturnNumber(static_cast<float>(std::sqrt(number)));
}

void Log(Operation& op) {
    const float number = op.Number(0);
    if (!arithmetic::IsLogDefined(number)) return RuntimeErrorF("log(%g) is not computable", double{number});
    op.ReturnNumber(arithmetic::Log(number));
}

void LogBase(Operation& op) {
    const float base = op.Number(0);
    const float number = op.Number(1);
    if (!arithmetic::IsLogBaseDefined(base, number)) {
        return RuntimeErrorF("log(%g,%g) is not computable", double{base}, double{number});
    }
    op.ReturnNumber(arithmetic::LogBase(base, number));
}

void Pow(Operation& op) {
    if (!op[0].IsNumber() && !op[0].IsNull()) {
        const CallingOut calling(op.frame);
        BinaryOperator power(op, Opcode::kPow);
        return KindOfOperand(op[0]) == OperandKind::kGenerator ? power.OnGenerator() : power.Overload();
    }
    const float base = op.Number(0);
    const float exponent = op.Number(1);
    if (!arithmetic::IsPowerDefined(base, exponent))
        return RuntimeErrorF("illegal: pow(%f,%f)", double{base}, double{exponent});
    op.ReturnNumber(arithmetic::Power(base, exponent));
}

/// What is less than a whole step of the compass is dropped.
float TurnDirection(float dir, float degrees) {
    const int eighths = static_cast<int16_t>(TruncateToInt32(degrees)) / kDegreesPerDirection;
    return eighths == 0 ? FloatToInt16Clamped(dir) : TurnDir(FloatToU8Clamped(dir), eighths);
}

void Turn(Operation& op) {
    BinaryOperator turn(op, Opcode::kTurn);
    const Value degrees = MakeNumberValue(op.Number(1));
    switch (KindOfOperand(op[0])) {
        case OperandKind::kNull: return;
        case OperandKind::kNumber: return op.ReturnNumber(TurnDirection(op.Number(0), op.Number(1)));
        case OperandKind::kIcon: return turn.OnIcon(IconMode::kTurn, degrees);
        case OperandKind::kMatrix: return turn.OnMatrix(MatrixOp::kRotate, degrees);
        case OperandKind::kGenerator: return turn.OnGenerator();
        default: break;
    }
    const CallingOut calling(op.frame);
    if (!turn.TryOverload()) RuntimeError("bad turn");
}

constexpr HandlerRow kRows[] = {
    {Opcode::kSqrt, Sqrt}, {Opcode::kLog, Log}, {Opcode::kLogBase, LogBase}, {Opcode::kPow, Pow}, {Opcode::kTurn, Turn},
};

}  // namespace

HandlerRows MathsInstructions() {
    return kRows;
}

}  // namespace orvak::server
