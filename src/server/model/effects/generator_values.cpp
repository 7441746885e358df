/*
 * Makes generator objects from script values, combines them with operators and draws samples from
 * them. `MakeGenerator` and `GeneratorOperator` both first build a plain `Generator`, or nothing
 * on failure, and hand it to `NewGeneratorObject`, which alone wraps it in an object. Operands may
 * be generators, numbers, vectors, colours or matrices, and `SecondOperand` turns the latter kinds
 * into constants. Generators are shared by pointer, so an operation refers to its operands rather
 * than copying them.
 */
#include "server/model/effects/generator_values.h"

#include <algorithm>
#include <array>

#include "server/model/appearances/appearance_color.h"
#include "server/model/appearances/matrix_values.h"
#include "server/model/objects/variables.h"
#include "server/model/tables/lists.h"
#include "server/model/tables/small_records.h"
#include "server/model/values/script_calls.h"
#include "server/model/values/strings.h"
#include "utils/markup/color_text.h"
#include "utils/numbers/conversions.h"
#include "utils/strings/text_functions.h"

namespace orvak::server {
namespace {

constexpr std::string_view kBadParameters = "bad generator parameters";

// Reports the error and gives an empty optional, so that a function returning any kind of optional
// can fail in one statement.
std::nullopt_t Fail(std::string_view message) {
    RuntimeError(message);
    return std::nullopt;
}

OwnedValue NewGeneratorObject(std::optional<Generator> generator) {
    // Nothing is reported here, because whoever gave no generator has already done so or chose to
    // stay silent.
    if (!generator) return {};
    OwnedValue object;
    // Each operation adds to the depth, and code such as `GeneratorToText` recurses through the
    // operands, so the limit bounds that recursion. A generator that is too deep leaves the object
    // null and ends in the error below.
    if (generator->depth <= Generator::kMaxDepth) {
        object = OwnedValue(NewInternalObject(InternalKind::kGenerator,
                                              std::make_unique<GeneratorObject>(Share(std::move(*generator)))));
    }
    if (object->IsNull()) RuntimeError(kBadParameters);
    return object;
}

std::optional<Generator> VectorRange(GeneratorKind kind, Distribution rand, Value a, Value b) {
    const auto from = VectorFromValue(a);
    // The second value is not looked at once the first has failed, so a bad pair is reported once.
    // Null passes as the zero vector.
    const auto to = from ? VectorFromValue(b) : std::nullopt;
    if (!to) return std::nullopt;
    return Generator::Range(kind, rand, *from, *to);
}

std::optional<Generator> ColorRange(Distribution rand, Value a, Value b) {
    const ScriptColor from = ColorMatrixFromValue(a);
    const ScriptColor to = ColorMatrixFromValue(b);
    if (!from.isValid || !to.isValid) return Fail("bad color value");
    // Both ends of a range need the same form, so one end that is a full matrix makes the other a
    // matrix as well.
    if (!from.isPlain || !to.isPlain)
        return Generator::Range(GeneratorKind::kColorMatrix, rand, from.matrix, to.matrix);
    return Generator::Range(GeneratorKind::kColor, rand, MatrixToColorForced(from.matrix),
                            MatrixToColorForced(to.matrix));
}

std::optional<Generator> GeneratorOfType(StringId type, Distribution rand, Value a, Value b) {
    const auto shape = [&](GeneratorShape which) {
        return Generator::Shape(which, rand, ValueToFloat(a), ValueToFloat(b));
    };
    switch (type) {
        case FixedName::kNum: return Generator::Range(GeneratorKind::kNumber, rand, ValueToFloat(a), ValueToFloat(b));
        case FixedName::kVector: return VectorRange(GeneratorKind::kVector, rand, a, b);
        case FixedName::kBox: return VectorRange(GeneratorKind::kBox, rand, a, b);
        case FixedName::kColor: return ColorRange(rand, a, b);
        case FixedName::kCircle: return shape(GeneratorShape::kCircle);
        case FixedName::kSphere: return shape(GeneratorShape::kSphere);
        case FixedName::kSquare: return shape(GeneratorShape::kSquare);
        case FixedName::kCube: return shape(GeneratorShape::kCube);
        // Two errors are raised: one that names the type, then the general one.
        default: RuntimeError(StrCat("unknown generator type ", StringText(type))); return Fail(kBadParameters);
    }
}

bool IsArgumentList(Value value) {
    return value.Is(ValueTag::kList) || value.Is(ValueTag::kArgs);
}

/// The transform as the colour matrix that does the same to a vector's x and y.
ColorMatrix TransformToColorMatrix(const Matrix2D& transform) {
    ColorMatrix matrix = kZeroColorMatrix;
    // Each row holds what one input adds to the outputs. With a = 2, c = 5 and b = 0, an x of 3
    // comes out as 3 * 2 + 5 = 11. The rows not set here stay zero.
    matrix.SetRow(ColorMatrix::kRed, {transform.a, transform.d});
    matrix.SetRow(ColorMatrix::kGreen, {transform.b, transform.e});
    matrix.SetRow(ColorMatrix::kConstant, {transform.c, transform.f});
    return matrix;
}

/// Null when the value gives no operand, and nothing when it is a mismatch.
std::optional<SharedGenerator> SecondOperand(Value value) {
    if (value.IsNumber()) return Share(Generator::Constant(value.AsNumber()));
    if (IsMatrixDatum(value)) return Share(Generator::Constant(TransformToColorMatrix(*MatrixFromValue(value))));
    const ListRecord* list = GetList(value);
    // Null ends here as a null pointer, which is not a mismatch; that is how operators with one
    // operand get through. Only strings and lists can reach the mismatch below.
    if (!list && !value.IsString()) return GetGenerator(value);
    // The length has been tested, so `VectorFromValue` can't fail and its result may be
    // dereferenced. Lists of other lengths are read as colours.
    if (list && (list->length == 2 || list->length == 3)) return Share(Generator::Constant(*VectorFromValue(value)));

    const ScriptColor color = ColorMatrixFromValue(value);
    if (!color.isValid) return std::nullopt;
    // A list stays a matrix even if it amounts to a plain colour, while a string becomes a colour.
    return Share(list ? Generator::Constant(color.matrix) : Generator::Constant(MatrixToColorForced(color.matrix)));
}

std::string_view OperatorName(GeneratorOp op) {
    constexpr std::pair<GeneratorOp, std::string_view> kNames[] = {
        {GeneratorOp::kAdd, "+"},
        {GeneratorOp::kSubtract, "-"},
        {GeneratorOp::kMultiply, "*"},
        {GeneratorOp::kDivide, "/"},
        {GeneratorOp::kAddAssign, "+="},
        {GeneratorOp::kSubtractAssign, "-="},
        {GeneratorOp::kMultiplyAssign, "*="},
        {GeneratorOp::kDivideAssign, "/="},
    };
    for (const auto& [named, name] : kNames) {
        if (named == op) return name;
    }
    return "?";
}

std::optional<Generator> Operate(GeneratorOp op, Value left, Value right) {
    SharedGenerator first = GetGenerator(left);
    // A left side that is no generator gives nothing and raises no error.
    if (!first) return std::nullopt;
    if (op == GeneratorOp::kTurn && !right.IsNumber()) {
        return Fail(
            StrCat("number required for 2nd argument: turn(", ShortValueText(left), ", ", ShortValueText(right), ")"));
    }
    // Negation has one operand, so whatever came as the right side is replaced by null.
    std::optional<SharedGenerator> second = SecondOperand(op == GeneratorOp::kNegate ? kNullValue : right);
    if (!second)
        return Fail(StrCat("type mismatch: ", ShortValueText(left), " ", OperatorName(op), " ", ShortValueText(right)));
    return Generator::Operation(op, std::move(first), std::move(*second));
}

}  // namespace

StringId GeneratorObject::TextId() const {
    return InternString(GeneratorToText(*generator));
}

Value UnwrapBinObj(Value value) {
    const Datum* datum = GetDatum(IdIfType(value, ValueTag::kDatum));
    const bool isWrapper = datum && datum->flags.Has({TypeFlag::kWrapper, TypeFlag::kDatabase});
    return isWrapper ? GetVarValueQuiet(value, FixedName::kBinobj) : value;
}

// Unwraps the value itself, so callers may pass a wrapper datum or the bare object. Anything else
// gives null, which makes this the test for a generator as well.
SharedGenerator GetGenerator(Value value) {
    const auto* object = GetInternalData<GeneratorObject>(UnwrapBinObj(value), InternalKind::kGenerator);
    return object ? object->generator : nullptr;
}

OwnedValue MakeGenerator(std::span<const Value> args) {
    constexpr int kMaxNesting = 32;
    // Declared outside the loop because `args` is a view into it for the rest of the function.
    ValueArray spread;
    // Arguments may come as a list in a list. While the first is a list, its items replace all the
    // arguments, and those after it are dropped. The limit of 32 ends this for a list that
    // contains itself.
    for (int depth = 0; depth < kMaxNesting && !args.empty() && IsArgumentList(args[0]); ++depth) {
        spread = ItemsOf(args[0]);
        args = spread;
    }
    // Missing arguments read as null, so a call with the type alone still works for a vector: both
    // ends are then zero.
    const auto argument = [&](size_t index) { return index < args.size() ? args[index] : kNullValue; };

    const Value type = UnwrapBinObj(argument(0));
    // A generator in place of the type is given back as it is, and the other arguments are
    // ignored.
    if (GetGenerator(type)) return OwnedValue(type);
    if (!type.IsString()) return {};
    // The distribution comes second here, before the two ends, whereas `GeneratorToText` writes it
    // last. A value of 300 is clamped to 255.
    const Distribution rand{FloatToU8Clamped(ValueToFloat(argument(1)))};
    return NewGeneratorObject(GeneratorOfType(type.datum, rand, argument(2), argument(3)));
}

namespace {

/// A choice among texts or resources draws no number, whatever an operation does to it.
bool DrawsChoices(const Generator& generator) {
    const Generator* first = &generator;
    while (first->kind == GeneratorKind::kOperation) first = first->A<SharedGenerator>().get();
    return first->kind == GeneratorKind::kWeightedTexts || first->kind == GeneratorKind::kWeightedResources;
}

}  // namespace

OwnedValue SampleGenerator(const Generator& generator, MTRand& random) {
    if (DrawsChoices(generator)) return {};
    switch (GeneratorResultKind(generator)) {
        case GeneratorResult::kNumber: return OwnedValue(MakeNumberValue(GenerateNumber(generator, random)));
        case GeneratorResult::kVector: {
            const GeneratorVector vector = GenerateVector(generator, random);
            // All three numbers are listed, even if the generator was made from vectors of two.
            return NewList(
                std::array{MakeNumberValue(vector[0]), MakeNumberValue(vector[1]), MakeNumberValue(vector[2])});
        }
        case GeneratorResult::kColor:
            return OwnedValue(InternStringValue(RGBToString(GenerateColor(generator, random))));
        case GeneratorResult::kColorMatrix: return ColorMatrixToList(GenerateMatrix(generator, random));
    }
    return {};
}

OwnedValue GeneratorOperator(GeneratorOp op, Value left, Value right) {
    // Both sides are unwrapped beforehand, since the type tests in `SecondOperand` look at the
    // value itself and would not see through a wrapper.
    return NewGeneratorObject(Operate(op, UnwrapBinObj(left), UnwrapBinObj(right)));
}

std::optional<GeneratorVector> VectorFromValue(Value value) {
    GeneratorVector vector{};
    if (value.IsNull()) return vector;
    const ListRecord* list = GetList(value);
    if (!list) return Fail("expected vector");
    // The upper limit also keeps the copy below within the array's three places. With two items
    // the third stays 0: a list of 3, 4 gives 3, 4, 0.
    if (list->length < 2 || list->length > vector.size()) return Fail("vector must have 2-3 values");
    std::ranges::transform(list->Items(), vector.begin(), ValueToFloat);
    return vector;
}

}  // namespace orvak::server
