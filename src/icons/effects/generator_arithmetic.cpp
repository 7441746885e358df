/*
 * Applies one operator to a pair of drawn values, with an overload for each pairing of operand
 * types. The result has the type of the left operand, and an operator without a meaning for a
 * pairing mostly returns that operand unchanged. The overload for two floats does the basic
 * arithmetic, and the others call it for each component, channel or element, with their own rules
 * for scale, rounding and alpha.
 */
#include "icons/effects/generator_arithmetic.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "icons/color/color_math.h"
#include "utils/numbers/conversions.h"

namespace orvak {
namespace {

using enum GeneratorOp;

constexpr float kRadiansPerDegree = std::numbers::pi_v<float> / 180;
constexpr float kFull = 255;

bool IsTermwise(GeneratorOp op) {
    return op == kAdd || op == kSubtract || op == kMin || op == kMax;
}

/// One element of a vector, colour or matrix with a number, which divides by multiplying with the reciprocal.
float ApplyToElement(GeneratorOp op, float element, float b) {
    // Multiplying by the reciprocal can round differently from a direct division, so the two forms
    // aren't interchangeable where results must match exactly.
    return op == kDivide ? element * (1 / b) : ApplyGeneratorOp(op, element, b);
}

// Sums and limits take `b` on the scale 0..255, while products take it as a plain factor.
// Operators not listed leave the channel alone.
float ApplyToChannel(GeneratorOp op, float channel, float b) {
    switch (op) {
        case kNegate:
        case kAdd:
        case kSubtract: return ApplyGeneratorOp(op, channel, b);
        case kMultiply:
        case kDivide: return ApplyToElement(op, channel, b) + 0.5f;
        case kSqrt:
        // Roots and powers work on 0..1, so full intensity stays full. Channel 51 to the power 2
        // is 0.2 squared, 0.04, which gives 10.2 and then 10.7 with the added half.
        case kPower: return ApplyGeneratorOp(op, channel / kFull, b) * kFull + 0.5f;
        case kMin:
        case kMax: return ApplyGeneratorOp(op, channel, std::nearbyint(b));
        default: return channel;
    }
}

// 255 counts as one in products and quotients: 51 divided by 102 gives 127.5, and 128 with the
// added half.
uint8_t CombineChannels(GeneratorOp op, float a, float b) {
    if (op == kMultiply) return FloatToU8Clamped(a * b / kFull + 0.5f);
    if (op == kDivide) return FloatToU8Clamped(a * kFull / b + 0.5f);
    return FloatToU8Clamped(ApplyGeneratorOp(op, a, b));
}

}  // namespace

float ApplyGeneratorOp(GeneratorOp op, float a, float b) {
    switch (op) {
        case kLog: return std::log(a);
        case kNegate: return -a;
        case kAdd: return a + b;
        case kSubtract: return a - b;
        case kMultiply: return a * b;
        case kDivide: return a / b;
        case kSqrt: return std::sqrt(a);
        case kPower: return std::pow(a, b);
        case kMin: return std::min(a, b);
        case kMax: return std::max(a, b);
        // Angles are in degrees, both as input here and as results of the inverse functions below.
        case kSin: return std::sin(a * kRadiansPerDegree);
        case kCos: return std::cos(a * kRadiansPerDegree);
        case kTan: return std::tan(a * kRadiansPerDegree);
        case kArcsin: return std::asin(a) / kRadiansPerDegree;
        case kArccos: return std::acos(a) / kRadiansPerDegree;
        case kArctan: return std::atan(a) / kRadiansPerDegree;
        case kSquared: return a * a;
        case kReciprocal: return 1 / a;
        // `kTurn` also ends here, since a single number can't be turned.
        default: return a;
    }
}

GeneratorVector ApplyGeneratorOp(GeneratorOp op, GeneratorVector a, float b) {
    if (op == kTurn) {
        const float sine = std::sin(b * kRadiansPerDegree);
        const float cosine = std::cos(b * kRadiansPerDegree);
        // Turns x and y about the z axis: {1, 0, 5} by 90 degrees gives about {0, 1, 5}.
        return {a[0] * cosine - a[1] * sine, a[0] * sine + a[1] * cosine, a[2]};
    }
    for (float& component : a) component = ApplyToElement(op, component, b);
    return a;
}

GeneratorVector ApplyGeneratorOp(GeneratorOp op, GeneratorVector a, const GeneratorVector& b) {
    // Operators with one operand, and turning, do nothing when the right operand is a vector.
    if (!IsTermwise(op) && op != kMultiply && op != kDivide && op != kPower) return a;
    for (size_t axis = 0; axis < a.size(); ++axis) a[axis] = ApplyGeneratorOp(op, a[axis], b[axis]);
    return a;
}

ColRGBA ApplyGeneratorOp(GeneratorOp op, ColRGBA a, float b) {
    if (op == kSquared) return ColorMultiply(a, a);
    // The reciprocal of any colour is opaque white, whatever its channels hold.
    if (op == kReciprocal) return kOpaqueWhite;
    const auto apply = [&](uint8_t channel) { return FloatToU8Clamped(ApplyToChannel(op, channel, b)); };
    return {apply(a.r), apply(a.g), apply(a.b), a.a};
}

ColRGBA ApplyGeneratorOp(GeneratorOp op, ColRGBA a, ColRGBA b) {
    if (!IsTermwise(op) && op != kMultiply && op != kDivide) return a;
    // Alpha is multiplied even when the colours are added, subtracted or divided, so two opaque
    // colours stay opaque and a transparent one makes the result transparent.
    const GeneratorOp alphaOp = op == kMin || op == kMax ? op : kMultiply;
    return {CombineChannels(op, a.r, b.r), CombineChannels(op, a.g, b.g), CombineChannels(op, a.b, b.b),
            CombineChannels(alphaOp, a.a, b.a)};
}

ColorMatrix ApplyGeneratorOp(GeneratorOp op, ColorMatrix a, float b) {
    constexpr float kSmallestLogged = 0.0001f;
    if (op == kSqrt || op == kPower) return a;
    if (op == kSquared) return ColorMatrixMultiply(a, a);
    // A matrix without an inverse stays as it is.
    if (op == kReciprocal) return ColorMatrixInvert(a).value_or(a);
    for (float& element : a.elements) {
        // Elements below the limit are kept, because the logarithm of zero is minus infinity and
        // that of a negative number is not a number.
        if (op != kLog || element >= kSmallestLogged) element = ApplyToElement(op, element, b);
    }
    return a;
}

ColorMatrix ApplyGeneratorOp(GeneratorOp op, ColorMatrix a, const ColorMatrix& b) {
    if (op == kMultiply) return ColorMatrixMultiply(a, b);
    // Division multiplies by the inverse. A divisor that has none counts as the identity.
    if (op == kDivide) return ColorMatrixMultiply(a, ColorMatrixInvert(b).value_or(kIdentityColorMatrix));
    if (!IsTermwise(op)) return a;
    for (size_t i = 0; i < ColorMatrix::kSize; ++i) a[i] = ApplyGeneratorOp(op, a[i], b[i]);
    return a;
}

}  // namespace orvak
