#pragma once

#include <array>
#include <span>

namespace orvak {

/// An affine transform: (x, y) goes to (ax + by + c, dx + ey + f). The default is the identity, and so is a null
/// pointer to one, unless a function says otherwise.
struct Matrix2D {
    float a = 1;
    float b = 0;
    float c = 0;
    float d = 0;
    float e = 1;
    float f = 0;

    static constexpr Matrix2D FromFloats(std::span<const float, 6> m) { return {m[0], m[1], m[2], m[3], m[4], m[5]}; }
    constexpr std::array<float, 6> ToFloats() const { return {a, b, c, d, e, f}; }

    constexpr float Determinant() const { return a * e - b * d; }
    /// Whether the determinant is too near zero for an inverse.
    bool IsSingular() const;

    constexpr bool operator==(const Matrix2D&) const = default;

    /// This transform followed by `q`.
    constexpr Matrix2D operator*(const Matrix2D& q) const {
        return {q.a * a + q.b * d, q.a * b + q.b * e, q.a * c + q.b * f + q.c,
                q.d * a + q.e * d, q.d * b + q.e * e, q.d * c + q.e * f + q.f};
    }
    constexpr Matrix2D& operator*=(const Matrix2D& q) { return *this = *this * q; }
};

inline constexpr Matrix2D kIdentityMatrix;

constexpr const Matrix2D* IdentityMatrix() {
    return &kIdentityMatrix;
}
constexpr const Matrix2D& MatrixOrIdentity(const Matrix2D* m) {
    return m ? *m : kIdentityMatrix;
}
constexpr void MatrixInit(Matrix2D& m) {
    m = kIdentityMatrix;
}
constexpr void MatrixCopy(Matrix2D& to, const Matrix2D& from) {
    to = from;
}
constexpr void MatrixMultiply(Matrix2D& m, const Matrix2D& q) {
    m *= q;
}
constexpr void MatrixMultiply(const Matrix2D& p, const Matrix2D& q, Matrix2D& out) {
    out = p * q;
}
constexpr bool MatrixEquals(const Matrix2D* p, const Matrix2D* q) {
    return MatrixOrIdentity(p) == MatrixOrIdentity(q);
}
constexpr bool MatrixIsDefault(const Matrix2D* m) {
    return MatrixOrIdentity(m) == kIdentityMatrix;
}

/// False, with `m` unchanged, when it is singular.
bool MatrixInvert(Matrix2D& m);

/// Follows `m` by a clockwise turn, which is exact at multiples of 90 degrees.
void MatrixRotate(Matrix2D& m, float degrees);

/// -1, 0 or 1 by the matrices' bytes: an order for sorting, with no geometric meaning.
int MatrixCmp(const Matrix2D& p, const Matrix2D& q);
/// Here null comes before every matrix, the identity too.
int MatrixCmpSafe(const Matrix2D* p, const Matrix2D* q);

/// Splits `m` into a residual and the turn, in radians, that follows it. When `m` flattens an axis it gives false,
/// with `m` itself and no turn.
bool MatrixDeconstruct(const Matrix2D& m, Matrix2D& residual, float& angle);

/// The way from one matrix to another: by turning where that makes sense, else number by number.
struct MatrixPath {
    Matrix2D delta;
    float angleFrom = 0;
    float angleTo = 0;
    bool linear = true;
};

MatrixPath MatrixPreInterpolate(const Matrix2D& from, const Matrix2D& to);

/// Moves `m`, the matrix from which the path starts, the fraction `t` along it.
void MatrixInterpolate(Matrix2D& m, const MatrixPath& path, float t);

}  // namespace orvak
