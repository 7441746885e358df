/*
 * Writes a generator back as script text, such as generator("num", 1, 5, UNIFORM_RAND) or an
 * expression built from such calls. `TextAtLevel` and `OperationToText` call each other down the
 * tree of operations, and `OperandText` writes the values at its leaves. Each call passes down how
 * tightly the surrounding operator binds, from which the operation below decides whether it needs
 * parentheses.
 */
#include <algorithm>

#include "server/model/effects/generator_values.h"
#include "server/model/values/value_text.h"
#include "utils/containers/flags.h"
#include "utils/markup/color_text.h"
#include "utils/strings/encoders/string_editor.h"
#include "utils/strings/number_text.h"
#include "utils/strings/text_functions.h"

namespace orvak::server {
namespace {

/// How tightly an operator binds. An operation is put in parentheses inside one that binds more tightly.
enum Level : int { kOutermost = 0, kSum = 1, kProduct = 2, kPower = 3, kUnary = 5 };

// Where an operator's text stands: between its operands, before or after a single one, or as the
// name of a function with one or two arguments.
enum class Notation { kInfix, kPrefix, kPostfix, kCall, kCallOfTwo };

struct OperationText {
    GeneratorOp op;
    Notation notation;
    std::string_view text;
    // Rows for prefix operators and calls leave this at the default. Calls never read it, and a
    // prefix operator passes it to its operand, so that a negated sum is written -(x + y).
    Level level = kUnary;
};

// Infix and postfix texts carry their own spaces, as they are joined to the operands as they
// stand. An operator without a row is written as empty text.
constexpr OperationText kOperationTexts[] = {
    {GeneratorOp::kAdd, Notation::kInfix, " + ", kSum},
    {GeneratorOp::kSubtract, Notation::kInfix, " - ", kSum},
    {GeneratorOp::kMultiply, Notation::kInfix, " * ", kProduct},
    {GeneratorOp::kDivide, Notation::kInfix, " / ", kProduct},
    {GeneratorOp::kPower, Notation::kInfix, " ** ", kPower},
    {GeneratorOp::kSquared, Notation::kPostfix, " ** 2", kPower},
    {GeneratorOp::kReciprocal, Notation::kPostfix, " ** -1", kPower},
    {GeneratorOp::kNegate, Notation::kPrefix, "-"},
    {GeneratorOp::kLog, Notation::kCall, "log"},
    {GeneratorOp::kSqrt, Notation::kCall, "sqrt"},
    {GeneratorOp::kSin, Notation::kCall, "sin"},
    {GeneratorOp::kCos, Notation::kCall, "cos"},
    {GeneratorOp::kTan, Notation::kCall, "tan"},
    {GeneratorOp::kArcsin, Notation::kCall, "arcsin"},
    {GeneratorOp::kArccos, Notation::kCall, "arccos"},
    {GeneratorOp::kArctan, Notation::kCall, "arctan"},
    {GeneratorOp::kTurn, Notation::kCallOfTwo, "turn"},
    {GeneratorOp::kMin, Notation::kCallOfTwo, "min"},
    {GeneratorOp::kMax, Notation::kCallOfTwo, "max"},
};

std::string TextAtLevel(const Generator* generator, int level);

std::string Quoted(std::string_view text) {
    return StrCat("\"", StringEditor().AddQXEscaped(text).View(), "\"");
}

// Weights are written even when they are 1, so two texts can give list("a"=3, "b"=1).
template <typename Item, typename Name>
std::string ChoicesText(const std::vector<Weighted<Item>>& choices, Name name) {
    std::string text;
    for (const auto& [item, weight] : choices)
        text += StrCat(text.empty() ? "" : ", ", name(item), "=", NumberText(weight));
    return StrCat("list(", text, ")");
}

struct OperandText {
    std::string operator()(float number) const { return NumberText(number); }
    std::string operator()(ColRGBA color) const { return Quoted(RGBToString(color)); }
    // Starts again at the outermost level, where no operation is put in parentheses.
    std::string operator()(const SharedGenerator& generator) const { return TextAtLevel(generator.get(), kOutermost); }

    std::string operator()(const GeneratorVector& vector) const {
        return StrCat("list(", NumberText(vector[0]), ",", NumberText(vector[1]), ",", NumberText(vector[2]), ")");
    }

    std::string operator()(const ColorMatrix& matrix) const {
        std::string text = StrCat("list(", NumberText(matrix[0]));
        // A comma without a space marks the start of a new matrix row; within a row the values are
        // parted by a comma and a space.
        for (size_t i = 1; i < ColorMatrix::kSize; ++i)
            text += StrCat(i % ColorMatrix::kColumns == 0 ? "," : ", ", NumberText(matrix[i]));
        return text + ")";
    }

    std::string operator()(const WeightedTexts& choices) const {
        // A single text is written as a plain string, without its weight. Resources have no such
        // short form and stay a list even when there is one.
        return choices.size() == 1 ? Quoted(choices[0].item) : ChoicesText(choices, Quoted);
    }

    std::string operator()(const WeightedResources& choices) const {
        return ChoicesText(choices, [](ResourceId id) {
            return StrCat("locate(\"", ValueRefText(MakeRefValue(id, ValueTag::kResource)), "\")");
        });
    }
};

/// The name that an enumerator has in `names`, or `fallback` when it is beyond them.
std::string_view NameOf(auto enumerator, std::initializer_list<std::string_view> names, std::string_view fallback) {
    return ToUnderlying(enumerator) < names.size() ? names.begin()[ToUnderlying(enumerator)] : fallback;
}

/// Empty for a generator that is not made by `generator()`.
std::string_view RangeTypeName(const Generator& generator) {
    // Boxes and shapes are named before the lookup by kind below, which has no names for them.
    if (generator.kind == GeneratorKind::kBox) return "box";
    if (generator.kind == GeneratorKind::kShape)
        return NameOf(generator.shape, {"circle", "sphere", "square", "cube"}, "num");
    // The names are picked by the enumerator's number, so they must stay in the order of
    // `GeneratorKind`. Kinds beyond the fourth, such as constants and choices, give the empty text
    // that `TextAtLevel` tests for.
    return NameOf(generator.kind, {"num", "vector", "color", "color"}, "");
}

std::string OperationToText(const Generator& operation, int surroundingLevel) {
    const auto* form = std::ranges::find(kOperationTexts, operation.op, &OperationText::op);
    if (form == std::end(kOperationTexts)) return {};
    const auto left = [&](int level) { return TextAtLevel(operation.A<SharedGenerator>().get(), level); };
    const auto right = [&](int level) { return TextAtLevel(operation.B<SharedGenerator>().get(), level); };
    const auto enclose = [&](std::string text) {
        // The comparison is strict: an operation inside one of equal level goes without
        // parentheses, unless the caller asks for one level more.
        return form->level < surroundingLevel ? StrCat("(", text, ")") : text;
    };

    switch (form->notation) {
        // The right operand is asked for one level higher, since these operators group from the
        // left. With x, y and z as operands, (x - y) - z becomes x - y - z, while x - (y - z)
        // keeps its parentheses, as its level 1 is below the 2 asked for.
        case Notation::kInfix: return enclose(StrCat(left(form->level), form->text, right(form->level + 1)));
        case Notation::kPostfix: return enclose(StrCat(left(form->level), form->text));
        // No level above `kUnary` is ever asked for, so a prefix operation needs no parentheses of
        // its own.
        case Notation::kPrefix: return StrCat(form->text, left(form->level));
        case Notation::kCall: return StrCat(form->text, "(", left(kOutermost), ")");
        case Notation::kCallOfTwo: return StrCat(form->text, "(", left(kOutermost), ", ", right(kOutermost), ")");
    }
    return {};
}

std::string TextAtLevel(const Generator* generator, int level) {
    if (!generator) return {};
    if (generator->kind == GeneratorKind::kOperation) return OperationToText(*generator, level);
    // Written before the type is known, because for a constant or a choice this first operand is
    // the whole text.
    const std::string first = std::visit(OperandText(), generator->a);
    const std::string_view type = RangeTypeName(*generator);
    if (type.empty()) return first;
    // A number beyond the four names reads as UNIFORM_RAND. `MakeGenerator` lets such numbers
    // through, since it clamps the argument to a byte and checks no further.
    const std::string_view rand =
        NameOf(generator->rand, {"UNIFORM_RAND", "NORMAL_RAND", "LINEAR_RAND", "SQUARE_RAND"}, "UNIFORM_RAND");
    return StrCat("generator(", Quoted(type), ", ", first, ", ", std::visit(OperandText(), generator->b), ", ", rand,
                  ")");
}

}  // namespace

std::string GeneratorToText(const Generator& generator) {
    return TextAtLevel(&generator, kOutermost);
}

}  // namespace orvak::server
