/*
 * Evaluates the script's `matrix()` calls. MatrixBuiltin hands the arguments to Evaluate, which
 * takes them as six elements, as a matrix to copy, or as operands followed by an operation code.
 * For a code, Compute picks the helper that checks the number of operands and calculates on
 * Matrix2D copies. Script values are not written until Evaluate has the finished result, so a
 * failed calculation leaves the first argument as it was. Failures travel as a thrown MatrixFault,
 * which MatrixBuiltin turns into a runtime error and a null result.
 */
#include "server/builtins/methods/matrix_builtin.h"

#include <algorithm>
#include <optional>

#include "server/model/appearances/matrix_values.h"
#include "server/model/values/script_calls.h"
#include "utils/geometry/matrix2d.h"
#include "utils/numbers/conversions.h"

namespace orvak::server {
namespace {

// The order is that of the six numeric arguments of `matrix()`, and the array's size is the count
// that Evaluate tests for.
constexpr float Matrix2D::*kElements[] = {&Matrix2D::a, &Matrix2D::b, &Matrix2D::c,
                                          &Matrix2D::d, &Matrix2D::e, &Matrix2D::f};

/// Thrown inside this file, and raised as a runtime error at its edge.
struct MatrixFault {
    const char* message;
};

constexpr MatrixFault kInvalid{"Invalid matrix"};
constexpr MatrixFault kWrongCount{"Wrong number of arguments in matrix operation"};
constexpr MatrixFault kUnknown{"Unknown matrix operation"};

using Operands = std::span<const Value>;

void Require(bool holds, MatrixFault fault) {
    if (!holds) throw fault;
}

Matrix2D ToMatrix(Value value) {
    const std::optional<Matrix2D> matrix = MatrixFromValue(value);
    Require(matrix.has_value(), kInvalid);
    return *matrix;
}

/// The first of exactly `count` operands.
Matrix2D FirstOf(Operands operands, size_t count) {
    // The count is checked before `front()` is called, which keeps an empty operand list from
    // being read.
    Require(operands.size() == count, kWrongCount);
    return ToMatrix(operands.front());
}

// `sum` is a copy, so the caller's matrix stays unchanged. A factor of -1 makes this a
// subtraction.
Matrix2D AddScaled(Matrix2D sum, const Matrix2D& other, float factor) {
    for (const auto element : kElements) sum.*element += other.*element * factor;
    return sum;
}

Matrix2D Multiply(Operands operands) {
    Matrix2D product = FirstOf(operands, 2);
    // A matrix as second operand gives the matrix product. A number multiplies all six elements,
    // the offsets c and f included.
    if (!operands[1].IsNumber()) return product * ToMatrix(operands[1]);
    for (const auto element : kElements) product.*element *= operands[1].AsNumber();
    return product;
}

Matrix2D Invert(Operands operands) {
    Matrix2D matrix = FirstOf(operands, 1);
    Require(MatrixInvert(matrix), kInvalid);
    return matrix;
}

Matrix2D Rotate(Operands operands, bool modifies) {
    // A lone angle rotates the identity matrix. In-place rotation needs both the matrix and the
    // angle, so a single operand then fails the count of 2.
    Matrix2D matrix = operands.size() == 1 && !modifies ? kIdentityMatrix : FirstOf(operands, 2);
    MatrixRotate(matrix, ValueToFloat(operands.back()));
    return matrix;
}

/// The operands are perhaps a matrix, then an amount for both axes or one for each.
Matrix2D ScaleOrTranslate(MatrixOp operation, Operands operands) {
    Require(!operands.empty() && operands.size() <= 3, kWrongCount);
    Matrix2D matrix = kIdentityMatrix;
    // Three operands have room for just one reading, matrix, x and y, so the first is converted
    // even when it is a number.
    if (!operands.front().IsNumber() || operands.size() == 3) {
        matrix = ToMatrix(operands.front());
        operands = operands.subspan(1);
    }
    // With a single amount, `front()` and `back()` are the same operand, which then serves both
    // axes. The amounts 2 and 3 scale the identity to a = 2 and e = 3.
    const float x = operands.empty() ? 0 : ValueToFloat(operands.front());
    const float y = operands.empty() ? 0 : ValueToFloat(operands.back());
    if (operation == MatrixOp::kTranslate) return {matrix.a, matrix.b, matrix.c + x, matrix.d, matrix.e, matrix.f + y};
    // Adding zero keeps a negative factor from showing as -0.
    const auto scale = [](float element, float factor) { return element * factor + 0.0f; };
    return {scale(matrix.a, x), scale(matrix.b, x), scale(matrix.c, x),
            scale(matrix.d, y), scale(matrix.e, y), scale(matrix.f, y)};
}

Matrix2D Interpolate(Operands operands) {
    Matrix2D matrix = FirstOf(operands, 3);
    MatrixInterpolate(matrix, MatrixPreInterpolate(matrix, ToMatrix(operands[1])), ValueToFloat(operands[2]));
    return matrix;
}

Matrix2D Compute(MatrixOp operation, Operands operands, bool modifies) {
    switch (operation) {
        // A plain copy has one operand, which is first and last at once. An in-place copy has two,
        // the matrix to change and then the source, and the result is the source.
        case MatrixOp::kCopy: FirstOf(operands, modifies ? 2 : 1); return ToMatrix(operands.back());
        case MatrixOp::kMultiply: return Multiply(operands);
        case MatrixOp::kAdd:
        case MatrixOp::kSubtract: {
            const Matrix2D first = FirstOf(operands, 2);
            return AddScaled(first, ToMatrix(operands[1]), operation == MatrixOp::kAdd ? 1 : -1);
        }
        case MatrixOp::kInvert: return Invert(operands);
        case MatrixOp::kRotate: return Rotate(operands, modifies);
        case MatrixOp::kScale:
        case MatrixOp::kTranslate: return ScaleOrTranslate(operation, operands);
        case MatrixOp::kInterpolate: return Interpolate(operands);
    }
    throw kUnknown;
}

OwnedValue Evaluate(Operands args) {
    if (args.empty()) return NewMatrixDatum(kIdentityMatrix);
    // This test comes before the one for an operation code, so six numbers are read as elements
    // even though the last could also be a code.
    if (args.size() == std::size(kElements) && std::ranges::all_of(args, &Value::IsNumber)) {
        Matrix2D matrix;
        for (size_t index = 0; index < args.size(); ++index) matrix.*kElements[index] = args[index].AsNumber();
        return NewMatrixDatum(matrix);
    }
    // Without a number at the end there is no operation, which leaves a single matrix to copy as
    // the one valid form.
    if (!args.back().IsNumber()) {
        Require(args.size() == 1, kUnknown);
        return NewMatrixDatum(ToMatrix(args.front()));
    }

    const uint32_t code = FloatToU32Clamped(args.back().AsNumber());
    // The modify bit is split from the operation: 133 is 128 + 5, a rotation in place.
    const bool modifies = (code & kMatrixModify) != 0;
    const Operands operands = args.first(args.size() - 1);
    // In-place work needs a first operand that can take the result, so this is settled before the
    // calculation.
    Require(!modifies || (!operands.empty() && IsMatrixLike(operands.front())), kInvalid);
    const Matrix2D result = Compute(static_cast<MatrixOp>(code & ~kMatrixModify), operands, modifies);
    if (!modifies) return NewMatrixDatum(result);
    Require(SetMatrixValue(operands.front(), result), {"Failed to create matrix"});
    return OwnedValue(operands.front());
}

}  // namespace

OwnedValue MatrixBuiltin(std::span<const Value> args) {
    try {
        return Evaluate(args);
    } catch (const MatrixFault& fault) {
        RuntimeError(fault.message);
        return {};
    }
}

}  // namespace orvak::server
