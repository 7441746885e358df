#include "server/interpreter/instructions/values/binary_operator.h"

#include "server/builtins/builtin_vars.h"
#include "server/builtins/lists/list_operations.h"
#include "server/interpreter/object_creation.h"
#include "server/model/effects/generator_values.h"
#include "server/model/tables/lists.h"
#include "server/model/tables/types.h"
#include "server/procs/proc_lookup.h"
#include "world_format/code/fixed_names.h"

namespace orvak::server {
namespace {

OperandKind KindOfDatum(const Datum* datum) {
    if (datum && datum->flags.Has(TypeFlag::kIcon)) return OperandKind::kIcon;
    return datum && datum->flags.Has(TypeFlag::kMatrix) ? OperandKind::kMatrix : OperandKind::kOther;
}

OperandKind KindOfInternalObject(const InternalObject* object) {
    if (object && object->kind == InternalKind::kIcon) return OperandKind::kIcon;
    return object && object->kind == InternalKind::kGenerator ? OperandKind::kGenerator : OperandKind::kOther;
}

}  // namespace

OperandKind KindOfOperand(Value value) {
    switch (value.tag) {
        case ValueTag::kNull: return OperandKind::kNull;
        case ValueTag::kNumber: return OperandKind::kNumber;
        case ValueTag::kString: return OperandKind::kText;
        case ValueTag::kResource: return OperandKind::kIcon;
        case ValueTag::kRefRecord: return OperandKind::kList;
        case ValueTag::kDatum: return KindOfDatum(GetDatum(value.datum));
        case ValueTag::kInternalObject: return KindOfInternalObject(GetInternalObj(value.datum));
        default: return IsListTag(value.tag) ? OperandKind::kList : OperandKind::kOther;
    }
}

void ReturnOperatorResult(Operation& op, ProcId proc, std::span<const Value> args) {
    op.ReturnAdopted(CallProcWithArgs(op.Usr(), kServerQuery, proc, 0, op[0], args));
}

void BinaryOperator::OnList(ListChange withList, ListChange withItem) {
    const bool inPlace = Assigns() || op[0] == Value{ValueTag::kList, kTempList};
    op.Return(inPlace ? OwnedValue(op[0]) : ListCopyRange(op[0]));
    (IsListTag(op[1].tag) ? withList : withItem)(op.frame.result, op[1]);
    if (Assigns()) op.SkipWriteBack();
}

void BinaryOperator::OnIcon(IconMode mode, Value operand) {
    op[0].Is(ValueTag::kDatum) ? OnIconDatum(mode, operand) : op.Return(IconOperation(op[0], operand, mode));
}

void BinaryOperator::OnIconDatum(IconMode mode, Value operand) {
    const RootedValue held(operand);
    if (Assigns()) {
        op.Return(op[0]);
    } else {
        op.Return(NewObject(MakeTypePathValue(GetValueTypeId(op[0])), op.Arguments().first(1)));
    }
    const OwnedValue icon = ReadBuiltinVar(op.frame.result, FixedName::kIcon);
    const OwnedValue changed = IconOperation(icon.Get(), held.Get(), mode);
    WriteBuiltinVar(op.frame.result, FixedName::kIcon, changed.Get());
}

void BinaryOperator::OnMatrix(MatrixOp code, Value operand) {
    const Value args[] = {op[0], operand, MatrixOpValue(code, Assigns())};
    op.Return(MatrixBuiltin(args));
}

void BinaryOperator::OnGenerator() {
    op.Return(GeneratorOperator(static_cast<GeneratorOp>(plainForm), op[0], op[1]));
}

bool BinaryOperator::TryOverload() {
    const OperatorProc found =
        FindOperatorProc(op[0], op.GetOpcode(), Assigns() ? std::optional(plainForm) : std::nullopt);
    if (found) ReturnOperatorResult(op, found.proc, op.Arguments().subspan(1));
    return static_cast<bool>(found);
}

void BinaryOperator::Overload(std::string_view refusal) {
    if (op[0].Is(ValueTag::kInternalObject)) return GetInternalObj(op[0].datum) ? Refuse() : RuntimeError("bad object");
    if (!TryOverload()) Refuse(refusal);
}

void BinaryOperator::Refuse(std::string_view refusal) {
    RuntimeError(FormatBinaryOpText(refusal, op[0], OperatorText(op.GetOpcode()), op[1]));
}

}  // namespace orvak::server
