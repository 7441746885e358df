#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "server/builtins/icons/icon_operations.h"
#include "server/builtins/methods/matrix_builtin.h"
#include "server/interpreter/operation.h"

namespace orvak::server {

inline constexpr std::string_view kTypeMismatch = "type mismatch:";
inline constexpr std::string_view kUndefinedOperation = "Undefined operation:";

/// What decides the meaning of an operator: the kind of its left operand.
enum class OperandKind : uint8_t {
    kNull,
    kNumber,
    kText,
    kList,
    kIcon,  ///< An icon file, an `/icon` or an icon object.
    kMatrix,
    kGenerator,
    kOther,
};

OperandKind KindOfOperand(Value value);

/// Returns what an operator proc of the instruction's first argument gives.
void ReturnOperatorResult(Operation& op, ProcId proc, std::span<const Value> args = {});

/// An operator on two values, in its plain form or as the compound assignment. Each action settles the instruction.
class BinaryOperator {
public:
    using ListChange = void (*)(Value list, Value operand);

    BinaryOperator(Operation& op, Opcode plainForm) : op(op), plainForm(plainForm) {}

    bool Assigns() const { return op.GetOpcode() != plainForm; }

    /// A plain form works on a copy of the list, an assignment on the list itself.
    void OnList(ListChange withList, ListChange withItem);

    /// An assignment changes an `/icon` or a `/matrix` in place.
    void OnIcon(IconMode mode, Value operand);
    void OnMatrix(MatrixOp code, Value operand);

    void OnGenerator();

    /// Calls the operator proc, which for an assignment may be that of the plain form. False when there is none.
    bool TryOverload();

    /// The same, or else an error that begins with `refusal`.
    void Overload(std::string_view refusal = kTypeMismatch);

    void Refuse(std::string_view refusal = kTypeMismatch);

private:
    void OnIconDatum(IconMode mode, Value operand);

    Operation& op;
    Opcode plainForm;
};

}  // namespace orvak::server
