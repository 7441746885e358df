// Matrices applied to points and rectangles.

#include "utils/geometry/bounds.h"
#include "utils/geometry/float_points.h"
#include "utils/geometry/matrix2d.h"

namespace orvak {
namespace {

/// How far a transformed edge may stray over a pixel's border without claiming that pixel.
constexpr float kEdgeTolerance = 0.0001f;

/// The matrix that does in a frame with y growing downwards what `m` does in one with y growing upwards.
Matrix2D Flipped(const Matrix2D& m) {
    return {m.a, -m.b, m.c, -m.d, m.e, -m.f};
}

template <typename Point>
Point TransformAboutCenter(Point point, const Matrix2D* m, float width, float height) {
    const Point center(width / 2, height / 2);
    return m ? (point - center) * *m + center : point;
}

template <typename Point>
Point InvertAboutCenter(Point point, const Matrix2D* m, float width, float height) {
    const Point center(width / 2, height / 2);
    return m && !m->IsSingular() ? (point - center) / *m + center : point;
}

struct PixelRange {
    int16_t near;
    int16_t far;
};

/// The pixels, along one axis, that are covered by a corner and the two edges that leave it.
PixelRange CoveredPixels(float corner, float firstEdge, float secondEdge, int oldLength) {
    float lowest = corner;
    float highest = corner;
    for (const float edge : {firstEdge, secondEdge}) (edge < 0 ? lowest : highest) += edge;

    const int64_t near = TruncateToInt32(std::floor(lowest + kEdgeTolerance));
    int64_t far = std::max<int64_t>(TruncateToInt32(std::ceil(highest - kEdgeTolerance)), near + 1);
    // Keeping the parity keeps the centre from jumping by half a pixel.
    if ((far - near - oldLength) % 2 != 0) ++far;
    return {static_cast<int16_t>(near), static_cast<int16_t>(far)};
}

}  // namespace

CartesianPoint CartesianPoint::operator*(const Matrix2D& m) const {
    return {m.a * x + m.b * y + m.c, m.d * x + m.e * y + m.f};
}

CartesianPoint CartesianPoint::operator/(const Matrix2D& m) const {
    if (m.IsSingular()) return *this;
    const CartesianPoint moved(x - m.c, y - m.f);
    return CartesianPoint(m.e * moved.x - m.b * moved.y, m.a * moved.y - m.d * moved.x) / m.Determinant();
}

CartesianPoint CartesianPoint::Transform(const Matrix2D* matrix, float width, float height) const {
    return TransformAboutCenter(*this, matrix, width, height);
}

CartesianPoint CartesianPoint::TransformInverse(const Matrix2D* matrix, float width, float height) const {
    return InvertAboutCenter(*this, matrix, width, height);
}

DisplayPoint DisplayPoint::operator*(const Matrix2D& m) const {
    return DisplayPoint(CartesianPoint(*this) * Flipped(m));
}

DisplayPoint DisplayPoint::operator/(const Matrix2D& m) const {
    return DisplayPoint(CartesianPoint(*this) / Flipped(m));
}

DisplayPoint DisplayPoint::Transform(const Matrix2D* matrix, float width, float height) const {
    return TransformAboutCenter(*this, matrix, width, height);
}

DisplayPoint DisplayPoint::TransformInverse(const Matrix2D* matrix, float width, float height) const {
    return InvertAboutCenter(*this, matrix, width, height);
}

PixelBounds PixelBounds::Transform(const Matrix2D* m, int width, int height) const {
    if (!m) return *this;
    const CartesianPoint corner =
        CartesianPoint(XY0()).Transform(m, static_cast<float>(width), static_cast<float>(height));
    const CartesianPoint size(Width(), Height());
    const PixelRange across = CoveredPixels(corner.x, m->a * size.x, m->b * size.y, Width());
    const PixelRange up = CoveredPixels(corner.y, m->d * size.x, m->e * size.y, Height());
    return {across.near, up.near, across.far, up.far};
}

PixelBounds PixelBounds::TransformDisplay(const Matrix2D* matrix, int width, int height) const {
    if (!matrix) return *this;
    const Matrix2D flipped = Flipped(*matrix);
    return Transform(&flipped, width, height);
}

}  // namespace orvak
