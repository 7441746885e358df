/*
 * Unpacks the operands of icon instructions, converts the numbers and passes them to the icon
 * builtins, whose result becomes the result of the instruction. Instructions that change an icon
 * held in a variable carry its present value as their last operand, after their own arguments, and
 * HeldIcon fetches it. The others, such as the queries, take their icon from operand 0. The
 * handlers keep no state between calls, and kRows ties them to their opcodes.
 */
#include "server/builtins/icons/icon_operations.h"
#include "server/builtins/icons/icon_queries.h"
#include "server/builtins/icons/icon_values.h"
#include "server/interpreter/operation.h"
#include "utils/numbers/conversions.h"

namespace orvak::server {
namespace {

/// What the variable holds that the instruction changes.
Value HeldIcon(const Operation& op) {
    // Needs at least one operand, as back() on an empty span is undefined.
    return op.Arguments().back();
}

int32_t Clamped(const Operation& op, size_t index) {
    return FloatToInt32Clamped(op.Number(index));
}

int32_t Truncated(const Operation& op, size_t index) {
    return TruncateToInt32(op.Number(index));
}

// Takes four operands in a row, starting at `first`: 1 to 4 for NewIcon, 2 to 5 for Insert and 3
// to 6 for GetPixel. A change to the operand layout of one of these has to move its start index
// too.
IconPartArguments PartFrom(const Operation& op, size_t first) {
    return {op[first], op[first + 1], op[first + 2], op[first + 3]};
}

void IsIcon(Operation& op) {
    op.ReturnTruth(IsIconValue(op[0]));
}

void NewIcon(Operation& op) {
    op.Return(MakeIcon(op[0], PartFrom(op, 1)));
}

void TurnOrFlip(Operation& op) {
    // Turns and flips share this handler; the mode comes from op.Word and not from an operand, so
    // operand 0 is free for the value.
    op.Return(IconOperation(HeldIcon(op), op[0], static_cast<IconMode>(op.Word(0)), 1, 1, true));
}

void Blend(Operation& op) {
    // Passes 1, 1 where BlendAt passes operands 2 and 3, so this equals BlendAt with both of those
    // set to 1.
    op.Return(IconBlend(HeldIcon(op), op[0], FloatToInt32Clamped(op.Number(1)), 1, 1));
}

void BlendAt(Operation& op) {
    op.Return(IconBlend(HeldIcon(op), op[0], FloatToInt32Clamped(op.Number(1)), FloatToInt16Clamped(op.Number(2)),
                        FloatToInt16Clamped(op.Number(3))));
}

void SetIntensity(Operation& op) {
    op.Return(IconSetIntensity(HeldIcon(op), op.Number(0), op.Number(1), op.Number(2)));
}

void SwapColor(Operation& op) {
    op.Return(IconSwapColor(HeldIcon(op), op[0], op[1]));
}

void Shift(Operation& op) {
    // The third number is a yes or no: whatever is not 0 after conversion counts as yes.
    op.Return(IconShift(HeldIcon(op), FloatToU8Clamped(op.Number(0)), Clamped(op, 1), Clamped(op, 2) != 0));
}

/// Without a second corner it draws one pixel.
void DrawBox(Operation& op) {
    // Each coordinate of the second corner falls back by itself, operand 3 to operand 1 and
    // operand 4 to operand 2. With 5 and 7 given and two nulls, the box runs from 5, 7 to 5, 7.
    op.Return(IconDrawBox(HeldIcon(op), op[0], Clamped(op, 1), Clamped(op, 2), Clamped(op, op[3].IsNull() ? 1 : 3),
                          Clamped(op, op[4].IsNull() ? 2 : 4)));
}

void Insert(Operation& op) {
    // The target here is operand 0 and not the last operand, which is why HeldIcon isn't used.
    op.Return(IconInsert(op[0], op[1], PartFrom(op, 2), op.Number(6)));
}

void MapColors(Operation& op) {
    // The held icon sits behind the mapping arguments, so the last operand is cut off before the
    // rest is passed on.
    op.Return(IconMapColors(HeldIcon(op), op.Arguments().first(op.Count() - 1)));
}

void Scale(Operation& op) {
    op.Return(IconScale(HeldIcon(op), Truncated(op, 0), Truncated(op, 1)));
}

void Crop(Operation& op) {
    op.Return(IconCrop(HeldIcon(op), Truncated(op, 0), Truncated(op, 1), Truncated(op, 2), Truncated(op, 3)));
}

void States(Operation& op) {
    // Serves kIconStates as well, where the mode operand is absent and reads as 0.
    op.Return(IconStatesList(op[0], static_cast<IconStatesMode>(Truncated(op, 1))));
}

void GetPixel(Operation& op) {
    op.Return(IconGetPixel(op[0], Truncated(op, 1), Truncated(op, 2), PartFrom(op, 3)));
}

void Size(Operation& op) {
    op.Return(IconSize(op[0], Truncated(op, 1)));
}

constexpr HandlerRow kRows[] = {
    {Opcode::kIsIcon, IsIcon},           {Opcode::kNewIcon, NewIcon},         {Opcode::kIconTurnOrFlip, TurnOrFlip},
    {Opcode::kIconBlend, Blend},         {Opcode::kIconBlendAt, BlendAt},     {Opcode::kIconIntensity, SetIntensity},
    {Opcode::kIconSwapColor, SwapColor}, {Opcode::kIconShift, Shift},         {Opcode::kIconDrawBox, DrawBox},
    {Opcode::kIconInsert, Insert},       {Opcode::kIconMapColors, MapColors}, {Opcode::kIconScale, Scale},
    {Opcode::kIconCrop, Crop},           {Opcode::kIconStates, States},       {Opcode::kIconStatesMode, States},
    {Opcode::kIconGetPixel, GetPixel},   {Opcode::kIconSize, Size},
};

}  // namespace

HandlerRows IconInstructions() {
    return kRows;
}

}  // namespace orvak::server
