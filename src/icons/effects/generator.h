#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "icons/color/color_matrix.h"
#include "world_format/values/ids.h"

namespace orvak {

/// Numbered as in messages. Each line names what the operands `a` and `b` of such a generator hold.
enum class GeneratorKind : uint8_t {
    kNumber = 0,             ///< Two floats.
    kVector = 1,             ///< Two vectors; the result lies on the line between them.
    kColor = 2,              ///< Two colours.
    kColorMatrix = 3,        ///< Two colour matrices.
    kOperation = 4,          ///< Two generators, of which the second may be null.
    kWeightedResources = 5,  ///< `a` alone: the choices.
    kWeightedTexts = 6,      ///< `a` alone: the choices.
    kBox = 32,               ///< Two vectors, the corners.
    kShape = 33,             ///< Two floats, the inner and the outer radius.
    kConstantNumber = 128,   ///< The constants use `a` alone.
    kConstantVector = 129,
    kConstantColor = 130,
    kConstantColorMatrix = 131,
};

/// Numbered as the *_RAND constants of the language. Any other value counts as uniform.
enum class Distribution : uint8_t {
    kUniform = 0,
    kNormal = 1,  ///< A bell curve.
    kLinear = 2,  ///< The chance of a value is proportional to its size.
    kSquare = 3,  ///< The chance of a value is proportional to its square.
};

enum class GeneratorShape : uint16_t { kCircle = 0, kSphere = 1, kSquare = 2, kCube = 3 };

/// Numbered as the opcodes of the same operators. Any other value leaves the first operand as it is.
enum class GeneratorOp : uint16_t {
    kLog = 50,
    kNegate = 61,
    kAdd = 62,
    kSubtract = 63,
    kMultiply = 64,
    kDivide = 65,
    kAddAssign = 69,
    kSubtractAssign = 70,
    kMultiplyAssign = 71,
    kDivideAssign = 72,
    kSqrt = 105,
    kPower = 106,
    kTurn = 107,
    kMin = 165,
    kMax = 166,
    kSin = 194,
    kCos = 195,
    kArcsin = 196,
    kArccos = 197,
    kTan = 324,
    kArctan = 325,
    kSquared = 371,
    kReciprocal = 372,
};

template <typename Item>
struct Weighted {
    Item item;
    float weight = 1;
};
using WeightedResources = std::vector<Weighted<ResourceId>>;
using WeightedTexts = std::vector<Weighted<std::string>>;
using GeneratorVector = std::array<float, 3>;

struct Generator;

/// A generator never changes once it is shared, so any number of threads may hold and evaluate it.
using SharedGenerator = std::shared_ptr<const Generator>;

/// A node of the small expression trees from which particles take their values: the leaves draw random numbers,
/// vectors or colours, and operations combine them. Build one with the static functions.
struct Generator {
    using Operand =
        std::variant<float, GeneratorVector, ColRGBA, ColorMatrix, SharedGenerator, WeightedResources, WeightedTexts>;

    /// Trees are walked by recursion. Whoever builds one from a script or a message refuses to go deeper than this.
    static constexpr uint32_t kMaxDepth = 500;

    static Generator Range(GeneratorKind kind, Distribution rand, Operand a, Operand b);
    static Generator Shape(GeneratorShape shape, Distribution rand, float innerRadius, float outerRadius);
    /// `left` must not be null. The assigning operators become the plain ones.
    static Generator Operation(GeneratorOp op, SharedGenerator left, SharedGenerator right);
    static Generator Choice(WeightedResources choices);
    static Generator Choice(WeightedTexts choices);
    static Generator Constant(float number);
    static Generator Constant(const GeneratorVector& vector);
    static Generator Constant(ColRGBA color);
    static Generator Constant(const ColorMatrix& matrix);

    bool IsConstant() const { return kind >= GeneratorKind::kConstantNumber; }

    template <typename T>
    const T& A() const {
        return std::get<T>(a);
    }
    template <typename T>
    const T& B() const {
        return std::get<T>(b);
    }

    GeneratorKind kind = GeneratorKind::kConstantNumber;
    Distribution rand = Distribution::kUniform;
    GeneratorShape shape = GeneratorShape::kCircle;  ///< Of a shape.
    GeneratorOp op = GeneratorOp::kAdd;              ///< Of an operation.
    uint32_t depth = 1;
    Operand a = 0.0f;
    Operand b = 0.0f;
};

inline SharedGenerator Share(Generator generator) {
    return std::make_shared<const Generator>(std::move(generator));
}

enum class GeneratorResult : uint8_t { kNumber, kVector, kColor, kColorMatrix };

/// What the generator makes when nothing else is asked of it. An operation counts as its first operand.
GeneratorResult GeneratorResultKind(const Generator& generator);

}  // namespace orvak
