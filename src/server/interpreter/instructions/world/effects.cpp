// Colours, gradients, matrices, filters and generators.

#include <vector>

#include "icons/color/color_spaces.h"
#include "server/builtins/methods/matrix_builtin.h"
#include "server/interpreter/operation.h"
#include "server/model/appearances/filter_values.h"
#include "server/model/effects/generator_values.h"
#include "server/model/effects/gradient_values.h"
#include "server/model/tables/lists.h"
#include "utils/markup/color_text.h"

namespace orvak::server {
namespace {

// The number is clamped to 0..255 before the cast, and an operand that was left out reads as 0, so
// callers may name an index past the ones given.
ColorSpace Space(const Operation& op, size_t index) {
    return static_cast<ColorSpace>(FloatToU8Clamped(op.Number(index)));
}

/// Three components, and then perhaps an alpha and a space.
void Rgb(Operation& op) {
    const auto [red, green, blue] = ComponentsToRgb({op.Number(0), op.Number(1), op.Number(2)}, Space(op, 4));
    // The kRgba instruction writes an alpha whatever operand 3 holds. The other two opcodes that
    // come here write one just when operand 3 is a number, so a null there gives a colour without
    // alpha.
    const bool hasAlpha = op[3].IsNumber() || op.GetOpcode() == Opcode::kRgba;
    op.ReturnText(hasAlpha ? RGBAFloatToString(red, green, blue, op.Number(3)) : RGBFloatToString(red, green, blue));
}

void Rgb2Num(Operation& op) {
    // Null counts as opaque white and is not an error; text that can't be parsed is.
    const std::optional<ParsedColor> parsed = op[0].IsNull() ? ParsedColor{kOpaqueWhite} : ParseHtmlColor(op.Text(0));
    if (!parsed) return RuntimeError("bad color");
    std::vector<Value> numbers;
    for (const float component : ComponentsInSpace(parsed->color, Space(op, 1)))
        numbers.push_back(MakeNumberValue(component));
    // The alpha is added last and just when the text had one, so the length of the list tells a
    // proc whether it was there.
    if (parsed->hasAlpha) numbers.push_back(MakeNumberValue(parsed->color.a));
    op.Return(NewList(numbers));
}

/// Without a second argument the index is in the list.
void Gradient(Operation& op) {
    // With one operand the address of `index` is handed over, so that GradientFromValue can put
    // the index from the list there before Interpolate reads it. With two, null is passed and
    // operand 1 stays in force.
    float index = op.Number(1);
    const std::optional<ColorGradient> gradient = GradientFromValue(op[0], op.Count() > 1 ? nullptr : &index);
    gradient ? op.ReturnText(RGBToString(gradient->Interpolate(index))) : RuntimeError("bad gradient");
}

void Matrix(Operation& op) {
    op.Return(MatrixBuiltin(op.Arguments()));
}

void NewGenerator(Operation& op) {
    // Without operands no generator is made and no op.Return happens.
    if (op.Count() > 0) op.Return(MakeGenerator(op.Arguments()));
}

// Rgb and Gradient serve several opcodes and tell the forms apart by the opcode, the operand count
// or the kind of an operand.
constexpr HandlerRow kRows[] = {
    {Opcode::kRgb, Rgb},
    {Opcode::kRgba, Rgb},
    {Opcode::kRgbSpace, Rgb},
    {Opcode::kRgb2Num, Rgb2Num},
    {Opcode::kGradient, Gradient},
    {Opcode::kGradientAt, Gradient},
    {Opcode::kMatrix, Matrix},
    {Opcode::kFilter, OfValue<FilterFromArgList>},
    {Opcode::kMakeGenerator, NewGenerator},
};

}  // namespace

HandlerRows EffectInstructions() {
    return kRows;
}

}  // namespace orvak::server
