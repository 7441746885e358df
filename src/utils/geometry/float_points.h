#pragma once

#include <cmath>
#include <concepts>

#include "utils/geometry/points.h"

namespace orvak {

struct Matrix2D;

/// What the three kinds of float point share. Arithmetic keeps the kind, `Point`.
template <typename Point>
struct FloatPoint {
    float x = 0;
    float y = 0;

    constexpr FloatPoint() = default;
    constexpr FloatPoint(float x, float y) : x(x), y(y) {}
    constexpr FloatPoint(std::integral auto x, std::integral auto y)
        : x(static_cast<float>(x)), y(static_cast<float>(y)) {}
    constexpr FloatPoint(PixelPoint point) : x(point.x), y(point.y) {}
    /// The same numbers as another kind.
    template <typename Other>
    constexpr explicit FloatPoint(const FloatPoint<Other>& other) : x(other.x), y(other.y) {}

    /// The pixel in which the point lies.
    explicit operator PixelPoint() const { return {x, y}; }

    constexpr void Clear() { x = y = 0; }
    constexpr bool IsClear() const { return x == 0 && y == 0; }
    friend constexpr bool operator==(Point a, Point b) { return a.x == b.x && a.y == b.y; }

    friend constexpr Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
    friend constexpr Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
    friend constexpr Point operator-(Point a) { return {-a.x, -a.y}; }
    friend constexpr Point operator*(Point a, float factor) { return {a.x * factor, a.y * factor}; }
    friend constexpr Point operator/(Point a, float divisor) { return {a.x / divisor, a.y / divisor}; }
    friend constexpr Point& operator+=(Point& a, Point b) { return a = a + b; }
    friend constexpr Point& operator-=(Point& a, Point b) { return a = a - b; }
    friend constexpr Point& operator*=(Point& a, float factor) { return a = a * factor; }
    friend constexpr Point& operator/=(Point& a, float divisor) { return a = a / divisor; }

    constexpr void Offset(Point by) { Offset(by.x, by.y); }
    constexpr void Offset(float dx, float dy) { *this = {x + dx, y + dy}; }

    Point Abs() const { return {std::fabs(x), std::fabs(y)}; }
    Point Floor() const { return {std::floor(x + kPixelTolerance), std::floor(y + kPixelTolerance)}; }
    /// Halves go away from zero.
    Point Round() const { return {RoundOutward(x), RoundOutward(y)}; }

private:
    static float RoundOutward(float number) {
        return number < 0 ? std::ceil(number - 0.5f) : std::floor(number + 0.5f);
    }
};

struct ZalkFPoint : FloatPoint<ZalkFPoint> {
    using FloatPoint::FloatPoint;
};

/// A point whose y grows upwards, as the scripts' do.
///
/// A null matrix, or dividing by one that has no inverse, leaves a point as it is. The operators work about the
/// origin, the named forms about the centre of a frame of the given size.
struct CartesianPoint : FloatPoint<CartesianPoint> {
    using FloatPoint::FloatPoint;

    CartesianPoint operator*(const Matrix2D& matrix) const;
    CartesianPoint operator/(const Matrix2D& matrix) const;
    [[nodiscard]] CartesianPoint Transform(const Matrix2D* matrix, float width, float height) const;
    [[nodiscard]] CartesianPoint TransformInverse(const Matrix2D* matrix, float width, float height) const;
};

/// A point whose y grows downwards, as a screen's does. The same matrix moves it the same way on the screen.
struct DisplayPoint : FloatPoint<DisplayPoint> {
    using FloatPoint::FloatPoint;

    DisplayPoint operator*(const Matrix2D& matrix) const;
    DisplayPoint operator/(const Matrix2D& matrix) const;
    [[nodiscard]] DisplayPoint Transform(const Matrix2D* matrix, float width, float height) const;
    [[nodiscard]] DisplayPoint TransformInverse(const Matrix2D* matrix, float width, float height) const;
};

}  // namespace orvak
