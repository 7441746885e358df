/*
 * Draws numbers, vectors, colours, matrices, texts and ids from a generator tree. The four numeric
 * functions switch on the generator's kind, draw it directly where it fits, and otherwise mostly
 * ask one another and convert the result. An operation is first folded by `EvaluateCombination`
 * into a constant, and the same function is then called on that constant, so nested operations
 * unwind by recursion. The functions share no state but `random`, so the number and order of draws
 * are part of the result: an added, dropped or reordered draw shifts everything that follows for
 * the same seed.
 */
#include "icons/effects/generate.h"

#include <algorithm>
#include <cmath>

#include "icons/color/color_math.h"
#include "icons/effects/distributions.h"
#include "icons/effects/generator_arithmetic.h"
#include "utils/markup/color_text.h"

namespace orvak {
namespace {

using enum GeneratorKind;

constexpr float kFull = 255;

// Signs are dropped, so {-3, 1, 2} gives 3. It reduces a vector to a number and gives `DrawOnLine`
// a range for the distribution.
float LargestComponent(const GeneratorVector& vector) {
    return std::max({std::fabs(vector[0]), std::fabs(vector[1]), std::fabs(vector[2])});
}

// Takes exactly one number from `random`. The range goes along because some distributions weigh a
// value by its size, so the fraction can depend on `low` and `high` and not just on the draw.
float DrawFraction(const Generator& generator, MTRand& random, float low = 0, float high = 1) {
    return DistributionFraction(generator.rand, random.RandFloat(), low, high);
}

// With `low` 2, `high` 6 and a fraction of 0.25 the result is 3. A draw is taken even when both
// ends are equal.
float DrawBetween(const Generator& generator, MTRand& random, float low, float high) {
    return low + (high - low) * DrawFraction(generator, random, low, high);
}

// Equal ends take no draw here, unlike in `DrawBetween`. Swapping one for the other would change
// the sequence for a given seed.
float DrawUnlessEqual(const Generator& generator, MTRand& random, float low, float high) {
    return low == high ? low : DrawBetween(generator, random, low, high);
}

// Stretches a fraction of 0..1 to -1..1: 0.75 becomes 0.5.
float DrawSigned(MTRand& random) {
    return 2 * random.RandFloat() - 1;
}

// Walks the list and subtracts weights until the drawn share of the total is used up. With weights
// 1 and 3 and a draw of 0.5, `remaining` starts at 2, falls to 1 and then to -2, so the second
// item is picked. The result points into `choices`, and one draw is taken even from an empty list.
template <typename Item>
const Item* Pick(const std::vector<Weighted<Item>>& choices, MTRand& random) {
    float total = 0;
    for (const auto& choice : choices) total += choice.weight;
    float remaining = random.RandFloat() * total;
    for (const auto& choice : choices) {
        remaining -= choice.weight;
        // The strict comparison keeps a leading item of weight zero from being picked when the
        // draw is 0.
        if (remaining < 0) return &choice.item;
    }
    // Reached when the list is empty, when the weights add up to zero, or when rounding leaves
    // `remaining` at zero or just above. Callers must handle the null.
    return nullptr;
}

/// A point of the unit circle or sphere, found by drawing points of the box around it until one lies inside.
GeneratorVector DrawDirection(MTRand& random, size_t dimensions) {
    constexpr float kShortest = 0.0001f;
    GeneratorVector point{};
    for (size_t axis = 0; axis < dimensions; ++axis) point[axis] = DrawSigned(random);
    while (true) {
        const float length = std::sqrt(point[0] * point[0] + point[1] * point[1] + point[2] * point[2]);
        // Points beyond length 1 are rejected because the corners of the box would otherwise
        // favour the diagonals. Very short ones are rejected because dividing by their length
        // would be unreliable or impossible.
        if (length >= kShortest && length <= 1) return ApplyGeneratorOp(GeneratorOp::kDivide, point, length);
        // A rejected point costs one new draw and not a whole new set: {0.9, 0.8, 0.7} becomes
        // {0.8, 0.7, new}. In two dimensions the third component is outside the shifted range and
        // stays 0.
        std::shift_left(point.begin(), point.begin() + dimensions, 1);
        point[dimensions - 1] = DrawSigned(random);
    }
}

// Walks the outline of a square that reaches from -1 to 1. Its length is 8, so each stretch of 2
// in `t` is one edge: `t` = 5 falls on the edge x = 1 and gives {1, 0, 0}.
GeneratorVector DrawOnSquare(MTRand& random) {
    const float t = 8 * random.RandFloat();
    if (t < 2) return {t - 1, -1, 0};
    if (t < 4) return {3 - t, 1, 0};
    if (t < 6) return {1, t - 5, 0};
    return {-1, 7 - t, 0};
}

// Each stretch of 2 in `t` selects one of the six faces and also gives the place along one axis of
// it, while `s` gives the place along the other. For example `t` = 9.5 gives {1, s, 0.5}.
GeneratorVector DrawOnCube(MTRand& random) {
    const float t = 12 * random.RandFloat();
    const float s = DrawSigned(random);
    if (t <= 2) return {t - 1, s, 1};
    if (t <= 4) return {3 - t, -s, -1};
    if (t <= 6) return {t - 5, 1, s};
    if (t <= 8) return {7 - t, -1, -s};
    if (t <= 10) return {1, s, t - 9};
    return {-1, -s, 11 - t};
}

GeneratorVector DrawOnUnitShape(GeneratorShape shape, MTRand& random) {
    switch (shape) {
        case GeneratorShape::kCircle: return DrawDirection(random, 2);
        case GeneratorShape::kSphere: return DrawDirection(random, 3);
        case GeneratorShape::kSquare: return DrawOnSquare(random);
        case GeneratorShape::kCube: return DrawOnCube(random);
    }
    // A shape number outside the enumeration ends here without a draw, so `DrawInShape` then gives
    // the zero vector.
    return {};
}

// The radius is drawn first and then the place on the outline. For a square or cube the radius is
// half a side, not a distance from the centre: radius 3 puts the point on the outline that reaches
// from -3 to 3.
GeneratorVector DrawInShape(const Generator& shape, MTRand& random) {
    const float radius = DrawUnlessEqual(shape, random, shape.A<float>(), shape.B<float>());
    return ApplyGeneratorOp(GeneratorOp::kMultiply, DrawOnUnitShape(shape.shape, random), radius);
}

GeneratorVector DrawOnLine(const Generator& line, MTRand& random) {
    GeneratorVector point = line.A<GeneratorVector>();
    const auto& end = line.B<GeneratorVector>();
    // A single fraction serves all three axes, which is what keeps the point on the line. A
    // separate draw for each axis would fill the box, as `DrawInBox` does.
    const float fraction = DrawFraction(line, random, LargestComponent(point), LargestComponent(end));
    for (size_t axis = 0; axis < point.size(); ++axis) point[axis] += (end[axis] - point[axis]) * fraction;
    return point;
}

GeneratorVector DrawInBox(const Generator& box, MTRand& random) {
    GeneratorVector point = box.A<GeneratorVector>();
    for (size_t axis = 0; axis < point.size(); ++axis) {
        // Each axis has its own draw, except those where the corners agree. Corners {0, 0, 5} and
        // {1, 1, 5} take two draws and leave z at 5.
        point[axis] = DrawUnlessEqual(box, random, point[axis], box.B<GeneratorVector>()[axis]);
    }
    return point;
}

/// What the matrix makes of transparent white, on the scale 0..1.
float ColumnSumWithoutAlpha(const ColorMatrix& matrix, size_t column) {
    return matrix.At(ColorMatrix::kRed, column) + matrix.At(ColorMatrix::kGreen, column) +
           matrix.At(ColorMatrix::kBlue, column) + matrix.At(ColorMatrix::kConstant, column);
}

GeneratorVector MatrixToVector(const ColorMatrix& matrix) {
    return {ColumnSumWithoutAlpha(matrix, 0), ColumnSumWithoutAlpha(matrix, 1), ColumnSumWithoutAlpha(matrix, 2)};
}

// Adding the alpha row makes this the matrix's result for opaque white, scaled to 0..255. The
// identity gives 255 in all four channels.
ColRGBA ColumnSumsToColor(const ColorMatrix& matrix) {
    const auto channel = [&](size_t column) {
        return (ColumnSumWithoutAlpha(matrix, column) + matrix.At(ColorMatrix::kAlpha, column)) * kFull;
    };
    return ColRGBA::FromColor(channel(0), channel(1), channel(2), channel(3));
}

// Components count as 0..1 and the colour is always opaque: {0.2, 0, 1} gives 51, 0, 255.
ColRGBA VectorToColor(const GeneratorVector& vector) {
    return ColRGBA::FromColor(vector[0] * kFull, vector[1] * kFull, vector[2] * kFull, kFull);
}

/// Draws the left operand and then the right one, each as the kind of value that its function makes.
template <typename Left, typename Right>
Left Combine(const Generator& operation, const Generator& right, MTRand& random,
             Left (*generateLeft)(const Generator&, MTRand&), Right (*generateRight)(const Generator&, MTRand&)) {
    // The left value gets its own statement because C++ doesn't fix the order in which function
    // arguments are evaluated. Drawing both inside the call could swap their draws.
    const Left a = generateLeft(*operation.A<SharedGenerator>(), random);
    return ApplyGeneratorOp(operation.op, a, generateRight(right, random));
}

}  // namespace

float GenerateNumber(const Generator& generator, MTRand& random) {
    switch (generator.kind) {
        case kNumber:
        // The two radii of a shape serve as a plain range of numbers.
        case kShape: return DrawBetween(generator, random, generator.A<float>(), generator.B<float>());
        case kVector:
        case kBox:
            return DrawBetween(generator, random, LargestComponent(generator.A<GeneratorVector>()),
                               LargestComponent(generator.B<GeneratorVector>()));
        case kConstantNumber: return generator.A<float>();
        case kConstantVector: return LargestComponent(generator.A<GeneratorVector>());
        // The folded constant may still be a vector, colour or matrix, so it's asked for a number
        // in turn. It is never an operation, so this adds just one step.
        case kOperation: return GenerateNumber(EvaluateCombination(generator, random), random);
        // Colours, matrices and weighted lists give a random fraction, constant ones included.
        // Their contents are not read.
        default: return DrawFraction(generator, random);
    }
}

GeneratorVector GenerateVector(const Generator& generator, MTRand& random) {
    switch (generator.kind) {
        case kNumber:
        case kConstantNumber:
            // Three separate draws, one for each axis. A braced list is evaluated from left to
            // right, so x is drawn before y and z.
            return {GenerateNumber(generator, random), GenerateNumber(generator, random),
                    GenerateNumber(generator, random)};
        case kVector: return DrawOnLine(generator, random);
        case kBox: return DrawInBox(generator, random);
        case kShape: return DrawInShape(generator, random);
        case kConstantVector: return generator.A<GeneratorVector>();
        case kColor:
        case kConstantColor:
        case kWeightedTexts: {
            const ColRGBA color = GenerateColor(generator, random);
            // Alpha is lost on the way from colour to vector.
            return {color.r / kFull, color.g / kFull, color.b / kFull};
        }
        case kColorMatrix:
        case kConstantColorMatrix: return MatrixToVector(GenerateMatrix(generator, random));
        case kOperation: return GenerateVector(EvaluateCombination(generator, random), random);
        default: return {};
    }
}

ColRGBA GenerateColor(const Generator& generator, MTRand& random) {
    switch (generator.kind) {
        case kNumber:
        case kConstantNumber: {
            // One draw is used for all three channels, so the result is grey. Going through
            // `GenerateVector` would draw each channel separately and give a tint.
            const float grey = GenerateNumber(generator, random);
            return VectorToColor({grey, grey, grey});
        }
        case kVector:
        case kBox:
        case kShape:
        case kConstantVector: return VectorToColor(GenerateVector(generator, random));
        case kColor:
            return ColorInterpolate(generator.A<ColRGBA>(), generator.B<ColRGBA>(), DrawFraction(generator, random));
        case kConstantColor: return generator.A<ColRGBA>();
        case kColorMatrix:
        case kConstantColorMatrix: return ColumnSumsToColor(GenerateMatrix(generator, random));
        // A picked text that can't be read as a colour gives transparent black.
        case kWeightedTexts: return StringToRGBA(GenerateText(generator, random)).value_or(kTransparentBlack);
        case kOperation: return GenerateColor(EvaluateCombination(generator, random), random);
        default: return kTransparentBlack;
    }
}

ColorMatrix GenerateMatrix(const Generator& generator, MTRand& random) {
    switch (generator.kind) {
        case kVector:
        case kBox:
        case kShape:
        case kConstantVector: {
            const GeneratorVector scales = GenerateVector(generator, random);
            ColorMatrix matrix;
            // The vector becomes a scale for each colour channel, on the diagonal. The other
            // elements keep what a new `ColorMatrix` holds.
            for (size_t i = 0; i < scales.size(); ++i) matrix.At(i, i) = scales[i];
            return matrix;
        }
        case kColorMatrix:
            return ColorMatrixInterpolate(generator.A<ColorMatrix>(), generator.B<ColorMatrix>(),
                                          DrawFraction(generator, random));
        case kConstantColorMatrix: return generator.A<ColorMatrix>();
        case kOperation: return GenerateMatrix(EvaluateCombination(generator, random), random);
        case kWeightedResources: return kIdentityColorMatrix;
        // Numbers, colours and texts pass through a colour first, so a number gives the matrix of
        // a grey.
        default: return ColorToMatrix(GenerateColor(generator, random));
    }
}

std::string_view GenerateText(const Generator& generator, MTRand& random) {
    if (generator.kind != kWeightedTexts) return {};
    const std::string* text = Pick(generator.A<WeightedTexts>(), random);
    return text ? *text : std::string_view();
}

ResourceId GenerateResource(const Generator& generator, MTRand& random) {
    if (generator.kind != kWeightedResources) return kNoId;
    const ResourceId* resource = Pick(generator.A<WeightedResources>(), random);
    // A list that yields no pick gives 0, while a generator of another kind has already returned
    // `kNoId` without a draw.
    return resource ? *resource : 0;
}

// The kinds of the two operands decide as what each is drawn. The result is always a constant,
// which is what lets the callers recurse on it without end checks.
Generator EvaluateCombination(const Generator& operation, MTRand& random) {
    using Result = GeneratorResult;
    static const Generator kZero = Generator::Constant(0.0f);
    const Generator& left = *operation.A<SharedGenerator>();
    // A missing right operand counts as the number zero. That also leads operators with one
    // operand to the overloads that take a float, which are the ones that carry them out.
    const Generator& right = operation.B<SharedGenerator>() ? *operation.B<SharedGenerator>() : kZero;
    const Result rightKind = GeneratorResultKind(right);
    // A number on the left takes the kind of the right operand: 2 plus the vector {1, 2, 3} is
    // computed as {2, 2, 2} plus {1, 2, 3} and gives {3, 4, 5}. Weighted lists count as numbers
    // too, so a text next to a colour is read as a colour.
    const Result leftKind = GeneratorResultKind(left) == Result::kNumber ? rightKind : GeneratorResultKind(left);

    const auto combine = [&](auto generateLeft, auto generateRight) {
        // The types of the passed functions select the overload of `ApplyGeneratorOp`. Overloading
        // a `Generate` function would make its bare name ambiguous here.
        return Combine(operation, right, random, generateLeft, generateRight);
    };
    // Kept as a lambda so that the matrices are drawn only in the branches that use them.
    const auto asMatrices = [&] { return combine(GenerateMatrix, GenerateMatrix); };

    switch (leftKind) {
        case Result::kNumber: return Generator::Constant(combine(GenerateNumber, GenerateNumber));
        case Result::kVector:
            if (rightKind == Result::kNumber) return Generator::Constant(combine(GenerateVector, GenerateNumber));
            if (rightKind == Result::kVector) return Generator::Constant(combine(GenerateVector, GenerateVector));
            return Generator::Constant(MatrixToVector(asMatrices()));
        case Result::kColor:
            if (rightKind == Result::kNumber) return Generator::Constant(combine(GenerateColor, GenerateNumber));
            // A colour with a vector on its right is drawn alone: the operator isn't applied and
            // the right operand takes no draws. A matrix with a vector is treated alike below.
            if (rightKind == Result::kVector) return Generator::Constant(GenerateColor(left, random));
            if (rightKind == Result::kColor) return Generator::Constant(combine(GenerateColor, GenerateColor));
            // Colour and matrix are combined as matrices, and multiplying opaque white by the
            // outcome turns it back into a colour.
            return Generator::Constant(ColorMatrixMultiply(kOpaqueWhite, asMatrices()));
        case Result::kColorMatrix:
            if (rightKind == Result::kNumber) return Generator::Constant(combine(GenerateMatrix, GenerateNumber));
            if (rightKind == Result::kVector) return Generator::Constant(GenerateMatrix(left, random));
            return Generator::Constant(asMatrices());
    }
    return kZero;
}

}  // namespace orvak
