// Rounding, trigonometry, and the tests for numbers that are none.

#include <cmath>

#include "server/interpreter/operation.h"
#include "server/model/tables/lists.h"
#include "world_format/values/arithmetic.h"

namespace orvak::server {
namespace {

template <float (*kCompute)(float)>
void OfNumber(Operation& op) {
    op.ReturnNumber(kCompute(op.Number(0)));
}

float Truncate(float number) {
    return std::trunc(number);
}

float Magnitude(float number) {
    return std::fabs(number);
}

void ArcTan2(Operation& op) {
    op.ReturnNumber(arithmetic::ArcTan2(op.Number(0), op.Number(1)));
}

/// False for anything but a number or null.
bool ClampInPlace(Value& value, float low, float high) {
    if (!value.IsNumber() && !value.IsNull()) return false;
    value = MakeNumberValue(arithmetic::Clamp(ValueToFloat(value), low, high));
    return true;
}

void Clamp(Operation& op) {
    if (ListRecord* list = GetList(op[0])) {
        BeforeItemsChange(*list);
        // A key stays as it is, or its association would be left without an item.
        for (Value& item : list->Items()) {
            if (!list->associations.Find(item)) ClampInPlace(item, op.Number(1), op.Number(2));
        }
    } else if (!ClampInPlace(op.Arguments()[0], op.Number(1), op.Number(2))) {
        return RuntimeError("clamp expects num or list");
    }
    op.Return(op[0]);
}

void TestIsNan(Operation& op) {
    op.SetTestFlag(std::isnan(op.Number(0)));
}

void TestIsInf(Operation& op) {
    op.SetTestFlag(std::isinf(op.Number(0)));
}

constexpr HandlerRow kRows[] = {
    {Opcode::kFloor, OfNumber<FloorToFloat>},
    {Opcode::kCeil, OfNumber<CeilToFloat>},
    {Opcode::kTrunc, OfNumber<Truncate>},
    {Opcode::kFract, OfNumber<arithmetic::Fraction>},
    {Opcode::kAbs, OfNumber<Magnitude>},
    {Opcode::kSin, OfNumber<arithmetic::Sin>},
    {Opcode::kCos, OfNumber<arithmetic::Cos>},
    {Opcode::kArcSin, OfNumber<arithmetic::ArcSin>},
    {Opcode::kArcCos, OfNumber<arithmetic::ArcCos>},
    {Opcode::kTan, OfNumber<arithmetic::Tan>},
    {Opcode::kArcTan, OfNumber<arithmetic::ArcTan>},
    {Opcode::kArcTan2, ArcTan2},
    {Opcode::kClamp, Clamp},
    {Opcode::kIsNan, TestIsNan},
    {Opcode::kIsInf, TestIsInf},
};

}  // namespace

HandlerRows NumberInstructions() {
    return kRows;
}

}  // namespace orvak::server
