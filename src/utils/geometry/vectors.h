#pragma once

#include <algorithm>
#include <cmath>
#include <functional>

namespace orvak {

/// What the float vectors share. `Vector` supplies `Zip`, `Any`, `dot` and `extent`. Division is not guarded.
template <typename Vector>
struct VectorOperations {
    friend constexpr Vector operator+(Vector a, Vector b) { return a.Zip(b, std::plus()); }
    friend constexpr Vector operator-(Vector a, Vector b) { return a.Zip(b, std::minus()); }
    friend constexpr Vector operator*(Vector a, Vector b) { return a.Zip(b, std::multiplies()); }
    friend constexpr Vector operator-(Vector a) { return Map(a, std::negate()); }
    friend constexpr Vector operator*(Vector a, float factor) {
        return Map(a, [factor](float part) { return part * factor; });
    }
    friend constexpr Vector operator/(Vector a, float divisor) {
        return Map(a, [divisor](float part) { return part / divisor; });
    }
    friend constexpr Vector& operator+=(Vector& a, Vector b) { return a = a + b; }
    friend constexpr Vector& operator-=(Vector& a, Vector b) { return a = a - b; }
    friend constexpr Vector& operator*=(Vector& a, Vector b) { return a = a * b; }
    friend constexpr Vector& operator*=(Vector& a, float factor) { return a = a * factor; }
    friend constexpr Vector& operator/=(Vector& a, float divisor) { return a = a / divisor; }

    friend constexpr bool operator==(Vector a, Vector b) { return !a.Any(b, std::not_equal_to()); }
    /// True when any one component is smaller, or greater: a test against a box, not an order.
    friend constexpr bool operator<(Vector a, Vector b) { return a.Any(b, std::less()); }
    friend constexpr bool operator>(Vector a, Vector b) { return a.Any(b, std::greater()); }

    constexpr void Clear() { static_cast<Vector&>(*this) = {}; }
    float length() const { return std::sqrt(Self().dot(Self())); }

    /// A vector of no length stays as it is.
    Vector unit() const {
        const float current = length();
        return current == 0 ? Self() : Self() / current;
    }
    Vector lengthTo(float wanted) const {
        const float current = length();
        return current == 0 ? Self() : Self() * (wanted / current);
    }

    constexpr Vector interpolate(Vector to, float t) const { return Self() + (to - Self()) * t; }
    constexpr Vector projectOnto(Vector axis) const { return axis * (Self().dot(axis) / axis.dot(axis)); }

private:
    constexpr const Vector& Self() const { return static_cast<const Vector&>(*this); }

    static constexpr Vector Map(Vector vector, auto change) {
        return vector.Zip(vector, [change](float part, float) { return change(part); });
    }
};

struct ZalkVec3 : VectorOperations<ZalkVec3> {
    float x = 0;
    float y = 0;
    float z = 0;

    constexpr ZalkVec3() = default;
    constexpr ZalkVec3(float x, float y, float z) : x(x), y(y), z(z) {}

    /// Combine, or test, two vectors component by component.
    constexpr ZalkVec3 Zip(ZalkVec3 b, auto combine) const {
        return {combine(x, b.x), combine(y, b.y), combine(z, b.z)};
    }
    constexpr bool Any(ZalkVec3 b, auto test) const { return test(x, b.x) || test(y, b.y) || test(z, b.z); }

    constexpr float dot(ZalkVec3 b) const {
        return static_cast<float>(double{x} * b.x + double{y} * b.y + double{z} * b.z);
    }
    constexpr ZalkVec3 cross(ZalkVec3 b) const { return {y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x}; }
    /// The largest magnitude among the components.
    float extent() const { return std::max({std::fabs(x), std::fabs(y), std::fabs(z)}); }
};

struct ZalkVec4 : VectorOperations<ZalkVec4> {
    float x = 0;
    float y = 0;
    float z = 0;
    float w = 0;

    constexpr ZalkVec4() = default;
    constexpr ZalkVec4(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}
    constexpr explicit ZalkVec4(ZalkVec3 vector) : x(vector.x), y(vector.y), z(vector.z) {}

    constexpr ZalkVec4 Zip(ZalkVec4 b, auto combine) const {
        return {combine(x, b.x), combine(y, b.y), combine(z, b.z), combine(w, b.w)};
    }
    constexpr bool Any(ZalkVec4 b, auto test) const {
        return test(x, b.x) || test(y, b.y) || test(z, b.z) || test(w, b.w);
    }

    constexpr float dot(ZalkVec4 b) const { return x * b.x + y * b.y + z * b.z + w * b.w; }
    float extent() const { return std::max({std::fabs(x), std::fabs(y), std::fabs(z), std::fabs(w)}); }
};

}  // namespace orvak
