#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

/// From the scripts' floats to the integers that the world stores. All are defined for every float: fractions are cut
/// towards zero unless the name says otherwise, and NaN gives what the low bits of `INT32_MIN` give.
namespace orvak {

inline constexpr float kTwoToThe31 = 2147483648.0f;
inline constexpr float kTwoToThe32 = 4294967296.0f;

/// As the processor converts: `INT32_MIN` for NaN and for anything out of range.
constexpr int32_t TruncateToInt32(double number) {
    const bool fits = number > -2147483649.0 && number < 2147483648.0;
    return fits ? static_cast<int32_t>(number) : std::numeric_limits<int32_t>::min();
}

/// The same for 64 bits.
constexpr int64_t TruncateToInt64(double number) {
    const bool fits = number >= -0x1p63 && number < 0x1p63;
    return fits ? static_cast<int64_t>(number) : std::numeric_limits<int64_t>::min();
}

/// For the narrow types, whose limits a float holds exactly.
template <typename Integer, int kLowest, int kHighest>
constexpr Integer TruncateWithin(float number) {
    if (number > kHighest) return kHighest;
    if (number < kLowest) return kLowest;
    return static_cast<Integer>(TruncateToInt32(number));
}

constexpr int8_t FloatToInt8Clamped(float number) {
    return TruncateWithin<int8_t, -127, 127>(number);
}
constexpr int16_t FloatToInt16Clamped(float number) {
    return TruncateWithin<int16_t, -32767, 32767>(number);
}
constexpr uint8_t FloatToU8Clamped(float number) {
    return TruncateWithin<uint8_t, 0, 255>(number);
}
constexpr uint16_t FloatToU16Clamped(float number) {
    return TruncateWithin<uint16_t, 0, 65535>(number);
}

/// Beyond the range it gives 2147483647 or its negative.
constexpr int32_t FloatToInt32Clamped(float number) {
    if (number >= kTwoToThe31) return std::numeric_limits<int32_t>::max();
    if (number < -kTwoToThe31) return -std::numeric_limits<int32_t>::max();
    return TruncateToInt32(number);
}

constexpr uint32_t FloatToU32Clamped(float number) {
    if (number >= kTwoToThe32) return std::numeric_limits<uint32_t>::max();
    if (number < 0) return 0;
    return static_cast<uint32_t>(TruncateToInt64(number));
}

/// What `RemainderByInverse` multiplies by for a divisor of at least 1: 2^64 / divisor, rounded up, modulo 2^64.
constexpr uint64_t RemainderInverse(uint32_t divisor) {
    return std::numeric_limits<uint64_t>::max() / divisor + 1;
}

/// `value % divisor`, exact for every value and every divisor of at least 1, by two multiplications in place of a
/// division: the low 64 bits of value times the inverse are the fraction of the quotient, which times the divisor gives
/// the remainder in its high 64 bits.
constexpr uint32_t RemainderByInverse(uint32_t value, uint32_t divisor, uint64_t inverse) {
    const uint64_t fraction = inverse * value;
    return static_cast<uint32_t>((static_cast<unsigned __int128>(fraction) * divisor) >> 64);
}

/// The widths of the scripts' bitwise operators: old worlds have 16 bits, newer ones 24.
inline constexpr uint32_t kIntegerMask16 = 0xFFFF;
inline constexpr uint32_t kIntegerMask24 = 0xFFFFFF;

constexpr uint32_t FloatToU24(float number) {
    return static_cast<uint32_t>(FloatToInt32Clamped(number)) & kIntegerMask24;
}

/// The mask of the running world; its loader sets it.
inline uint32_t scriptIntegerMask = kIntegerMask24;

inline uint32_t FloatToMaskedInt(float number) {
    return static_cast<uint32_t>(FloatToInt32Clamped(number)) & scriptIntegerMask;
}

/// To the nearest, ties to even. Beyond the range, and for NaN, they give the highest value with the float's sign.
int32_t RoundFloatToInt(float number);
int16_t RoundFloatToShort(float number);

/// The nearest whole number if it is less than 1/1024 away, else the number itself.
float SnapToWhole(float number);

/// Has the sign of `x`.
inline float FloatMod(float x, float y) {
    return static_cast<float>(std::fmod(double{x}, double{y}));
}
inline float FloorToFloat(float number) {
    return std::floor(number);
}
inline float CeilToFloat(float number) {
    return std::ceil(number);
}

}  // namespace orvak
