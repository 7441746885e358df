#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "utils/numbers/conversions.h"

// What the language's operators and maths procs compute for numbers. The compiler folds constants with these and the
// interpreter runs them, so the two cannot disagree. Callers report the cases that an `Is...Defined` refuses.

namespace orvak::arithmetic {

// The bit operators keep the bits of a mask: `kIntegerMask24`, or `kIntegerMask16` in a world before version 512.

inline uint32_t IntegerBits(float x) {
    return static_cast<uint32_t>(FloatToInt32Clamped(x));
}

inline float MaskedNumber(uint32_t bits, uint32_t mask) {
    return static_cast<float>(static_cast<int32_t>(bits & mask));
}

inline float BitAnd(float a, float b, uint32_t mask) {
    return MaskedNumber(IntegerBits(a) & IntegerBits(b), mask);
}

inline float BitOr(float a, float b, uint32_t mask) {
    return MaskedNumber(IntegerBits(a) | IntegerBits(b), mask);
}

inline float BitXor(float a, float b, uint32_t mask) {
    return MaskedNumber(IntegerBits(a) ^ IntegerBits(b), mask);
}

inline float BitNot(float a, uint32_t mask) {
    return MaskedNumber(~IntegerBits(a), mask);
}

inline float ShiftLeft(float a, float count, uint32_t mask) {
    return MaskedNumber(IntegerBits(a) << (FloatToU32Clamped(count) % 32), mask);
}

/// Masks before it shifts.
inline float ShiftRight(float a, float count, uint32_t mask) {
    return MaskedNumber((IntegerBits(a) & mask) >> (FloatToU32Clamped(count) % 32), mask);
}

/// `<<=` clamps its count to 16 bits.
inline float ShiftLeftAssign(float a, float count, uint32_t mask) {
    return MaskedNumber(IntegerBits(a) << (FloatToU16Clamped(count) % 32), mask);
}

/// `>>=` clamps its count to 16 bits, and masks after it shifts.
inline float ShiftRightAssign(float a, float count, uint32_t mask) {
    return MaskedNumber(IntegerBits(a) >> (FloatToU16Clamped(count) % 32), mask);
}

inline bool IsRemainderDefined(float divisor) {
    return FloatToInt32Clamped(divisor) != 0;
}

/// `%`, of the whole parts and with the sign of `a`.
inline float Remainder(float a, float divisor) {
    const int32_t whole = FloatToInt32Clamped(divisor);
    return whole == -1 ? 0.0f : static_cast<float>(FloatToInt32Clamped(a) % whole);
}

/// A negative base needs a whole exponent.
inline bool IsPowerDefined(float base, float exponent) {
    return !(base < 0.0f) || static_cast<float>(FloatToInt32Clamped(exponent)) == exponent;
}

inline float Power(float base, float exponent) {
    return static_cast<float>(std::pow(double{base}, double{exponent}));
}

/// Halves round up. `step` is not zero.
inline float RoundToMultiple(float x, float step) {
    return std::floor(x / step + 0.5f) * step;
}

/// With the sign of `x`.
inline float Fraction(float x) {
    float whole = 0.0f;
    return std::modf(x, &whole);
}

/// The bounds may come in either order. NaN stays NaN.
inline float Clamp(float x, float low, float high) {
    if (low > high) std::swap(low, high);
    if (low > x) return low;
    return x > high ? high : x;
}

inline bool IsLogDefined(float x) {
    return !(x <= 0.0f);
}

inline bool IsLogBaseDefined(float base, float x) {
    return IsLogDefined(x) && IsLogDefined(base) && base != 1.0f;
}

inline float Log(float x) {
    return static_cast<float>(std::log(double{x}));
}

inline float LogBase(float base, float x) {
    return Log(x) / Log(base);
}

// Angles are in degrees.

inline constexpr double kRadiansPerDegree = std::numbers::pi / 180;
inline constexpr double kDegreesPerRadian = 180 / std::numbers::pi;

inline float Sin(float degrees) {
    return static_cast<float>(std::sin(degrees * kRadiansPerDegree));
}

inline float Cos(float degrees) {
    return static_cast<float>(std::cos(degrees * kRadiansPerDegree));
}

inline float Tan(float degrees) {
    return static_cast<float>(std::tan(degrees * kRadiansPerDegree));
}

inline float ArcSin(float x) {
    return static_cast<float>(std::asin(double{x}) * kDegreesPerRadian);
}

inline float ArcCos(float x) {
    return static_cast<float>(std::acos(double{x}) * kDegreesPerRadian);
}

inline float ArcTan(float x) {
    return static_cast<float>(static_cast<float>(std::atan(double{x})) * kDegreesPerRadian);
}

/// The direction of the vector (x, y), or 0 when it has next to no length.
inline float ArcTan2(float x, float y) {
    constexpr float kTiny = 1e-10f;
    if (std::fabs(x) < kTiny && std::fabs(y) < kTiny) return 0.0f;
    return static_cast<float>(static_cast<float>(std::atan2(double{y}, double{x})) * kDegreesPerRadian);
}

}  // namespace orvak::arithmetic
