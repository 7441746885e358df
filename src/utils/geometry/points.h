#pragma once

#include <compare>
#include <concepts>
#include <cstdint>

#include "utils/numbers/conversions.h"

/// Whole-number positions and sizes. Their arithmetic wraps, and a constructor keeps the low bits of a wider number.
namespace orvak {

/// How far below a whole number a float may lie and still count as that pixel.
inline constexpr float kPixelTolerance = 1.0f / 4096;

/// The pixel in which a coordinate lies.
inline int32_t FloorToPixel(float coordinate) {
    return TruncateToInt32(std::floor(coordinate + kPixelTolerance));
}

/// Two 16-bit fields as the one word by which they are ordered and hashed.
constexpr uint32_t PackHalves(int low, int high) {
    return uint32_t{static_cast<uint16_t>(low)} | uint32_t{static_cast<uint16_t>(high)} << 16;
}

struct PixelSize {
    uint16_t w = 0;
    uint16_t h = 0;

    constexpr PixelSize() = default;
    constexpr PixelSize(std::integral auto w, std::integral auto h)
        : w(static_cast<uint16_t>(w)), h(static_cast<uint16_t>(h)) {}
    PixelSize(float w, float h) : PixelSize(FloorToPixel(w), FloorToPixel(h)) {}

    constexpr void Clear() { *this = {}; }
    constexpr bool operator==(const PixelSize&) const = default;

    constexpr PixelSize operator+(PixelSize other) const { return {w + other.w, h + other.h}; }
    /// Stops at zero.
    constexpr PixelSize operator-(PixelSize other) const {
        return {w > other.w ? w - other.w : 0, h > other.h ? h - other.h : 0};
    }
    constexpr PixelSize& operator+=(PixelSize other) { return *this = *this + other; }
    constexpr PixelSize& operator-=(PixelSize other) { return *this = *this - other; }
};

struct PixelPoint {
    int16_t x = 0;
    int16_t y = 0;

    constexpr PixelPoint() = default;
    constexpr PixelPoint(std::integral auto x, std::integral auto y)
        : x(static_cast<int16_t>(x)), y(static_cast<int16_t>(y)) {}
    PixelPoint(float x, float y) : PixelPoint(FloorToPixel(x), FloorToPixel(y)) {}

    constexpr void Clear() { *this = {}; }
    constexpr bool IsClear() const { return *this == PixelPoint(); }
    constexpr bool operator==(const PixelPoint&) const = default;

    constexpr PixelPoint operator+(PixelPoint other) const { return {x + other.x, y + other.y}; }
    constexpr PixelPoint operator-(PixelPoint other) const { return {x - other.x, y - other.y}; }
    constexpr PixelPoint operator+(PixelSize size) const { return {x + size.w, y + size.h}; }
    constexpr PixelPoint operator-(PixelSize size) const { return {x - size.w, y - size.h}; }
    constexpr PixelPoint operator-() const { return {-x, -y}; }
    constexpr PixelPoint operator*(int factor) const { return {int64_t{x} * factor, int64_t{y} * factor}; }
    constexpr PixelPoint& operator+=(PixelPoint other) { return *this = *this + other; }
    constexpr PixelPoint& operator-=(PixelPoint other) { return *this = *this - other; }
    constexpr PixelPoint& operator+=(PixelSize size) { return *this = *this + size; }
    constexpr PixelPoint& operator-=(PixelSize size) { return *this = *this - size; }
    constexpr PixelPoint& operator*=(int factor) { return *this = *this * factor; }

    constexpr void Offset(PixelPoint by) { *this += by; }
    constexpr void Offset(int dx, int dy) { *this += PixelPoint(dx, dy); }
};

struct LongPixelPoint {
    int32_t x = 0;
    int32_t y = 0;

    constexpr LongPixelPoint() = default;
    constexpr LongPixelPoint(std::integral auto x, std::integral auto y)
        : x(static_cast<int32_t>(x)), y(static_cast<int32_t>(y)) {}
    LongPixelPoint(float x, float y) : x(FloorToPixel(x)), y(FloorToPixel(y)) {}
    constexpr LongPixelPoint(PixelPoint point) : x(point.x), y(point.y) {}

    constexpr PixelPoint ToShort() const { return {x, y}; }
    constexpr void Clear() { *this = {}; }
    constexpr bool IsClear() const { return *this == LongPixelPoint(); }
    constexpr bool operator==(const LongPixelPoint&) const = default;

    constexpr LongPixelPoint operator+(LongPixelPoint b) const { return {int64_t{x} + b.x, int64_t{y} + b.y}; }
    constexpr LongPixelPoint operator-(LongPixelPoint b) const { return {int64_t{x} - b.x, int64_t{y} - b.y}; }
    constexpr LongPixelPoint operator-() const { return LongPixelPoint() - *this; }
    constexpr LongPixelPoint& operator+=(LongPixelPoint other) { return *this = *this + other; }
    constexpr LongPixelPoint& operator-=(LongPixelPoint other) { return *this = *this - other; }

    constexpr void Offset(LongPixelPoint by) { *this += by; }
    constexpr void Offset(int dx, int dy) { *this += LongPixelPoint(dx, dy); }
};

/// A place on the map: column, row and level.
struct XYZPoint {
    int16_t x = 0;
    int16_t y = 0;
    int16_t z = 0;

    constexpr XYZPoint() = default;
    constexpr XYZPoint(int x, int y, int z)
        : x(static_cast<int16_t>(x)), y(static_cast<int16_t>(y)), z(static_cast<int16_t>(z)) {}
    constexpr XYZPoint(PixelPoint point, int z) : XYZPoint(point.x, point.y, z) {}

    constexpr PixelPoint XY() const { return {x, y}; }
    constexpr void Clear() { *this = {}; }
    constexpr bool operator==(const XYZPoint&) const = default;

    constexpr XYZPoint operator+(XYZPoint other) const { return {x + other.x, y + other.y, z + other.z}; }
    constexpr XYZPoint operator-(XYZPoint other) const { return {x - other.x, y - other.y, z - other.z}; }
    constexpr XYZPoint operator+(PixelPoint by) const { return {XY() + by, z}; }
    constexpr XYZPoint operator-(PixelPoint by) const { return {XY() - by, z}; }
    constexpr XYZPoint& operator+=(XYZPoint other) { return *this = *this + other; }
    constexpr XYZPoint& operator-=(XYZPoint other) { return *this = *this - other; }
    constexpr XYZPoint& operator+=(PixelPoint by) { return *this = *this + by; }
    constexpr XYZPoint& operator-=(PixelPoint by) { return *this = *this - by; }

    constexpr void Offset(PixelPoint by) { *this += by; }
    constexpr void Offset(int dx, int dy, int dz) { *this += XYZPoint(dx, dy, dz); }
};

/// The four pixel offsets of an appearance.
struct PixelOffsets {
    int16_t x = 0;
    int16_t y = 0;
    int16_t w = 0;
    int16_t z = 0;

    constexpr PixelOffsets() = default;
    constexpr PixelOffsets(PixelPoint xy, PixelPoint wz) : x(xy.x), y(xy.y), w(wz.x), z(wz.y) {}
    constexpr PixelOffsets(int x, int y, int w, int z) : PixelOffsets(PixelPoint(x, y), PixelPoint(w, z)) {}

    constexpr PixelPoint XY() const { return {x, y}; }
    constexpr PixelPoint WZ() const { return {w, z}; }
    constexpr void Clear() { *this = {}; }
    constexpr bool IsClear() const { return *this == PixelOffsets(); }

    /// -1, 0 or 1: by y, x, z and w, each taken as unsigned.
    constexpr int Compare(PixelOffsets other) const { return (*this > other) - (*this < other); }
    constexpr bool operator==(const PixelOffsets&) const = default;
    constexpr std::strong_ordering operator<=>(const PixelOffsets& other) const {
        const std::strong_ordering order = PackHalves(x, y) <=> PackHalves(other.x, other.y);
        return order != 0 ? order : PackHalves(w, z) <=> PackHalves(other.w, other.z);
    }

    constexpr PixelOffsets operator+(PixelOffsets other) const { return {XY() + other.XY(), WZ() + other.WZ()}; }
    constexpr PixelOffsets operator-(PixelOffsets other) const { return {XY() - other.XY(), WZ() - other.WZ()}; }
    constexpr PixelOffsets operator-() const { return {-XY(), -WZ()}; }
    constexpr PixelOffsets operator+(PixelPoint by) const { return {XY() + by, WZ()}; }
    constexpr PixelOffsets operator-(PixelPoint by) const { return {XY() - by, WZ()}; }
    constexpr PixelOffsets& operator+=(PixelOffsets other) { return *this = *this + other; }
    constexpr PixelOffsets& operator-=(PixelOffsets other) { return *this = *this - other; }
    constexpr PixelOffsets& operator+=(PixelPoint by) { return *this = *this + by; }
    constexpr PixelOffsets& operator-=(PixelPoint by) { return *this = *this - by; }
};

}  // namespace orvak
