#include "utils/geometry/transform2d.h"

namespace orvak {

Matrix2D& Transform2D::Clone() {
    if (!shared || shared->RefCount() > 1) shared = MakeRef<RefMatrix2D>(Matrix());
    return *shared;
}

Transform2D& Transform2D::operator*=(const Transform2D& next) {
    if (!shared) return *this = next;
    if (next.shared) Clone() *= next.Matrix();
    return *this;
}

Transform2D& Transform2D::operator/=(const Transform2D& undone) {
    Matrix2D inverse = undone.Matrix();
    return undone.shared && MatrixInvert(inverse) ? *this *= inverse : *this;
}

void Transform2D::Rotate(float degrees) {
    MatrixRotate(Clone(), degrees);
}

void Transform2D::Scale(float x, float y) {
    Matrix2D& m = Clone();
    m = {m.a * x, m.b * x, m.c * x, m.d * y, m.e * y, m.f * y};
}

void Transform2D::Skew(float x, float y) {
    *this *= Matrix2D{.b = x, .d = y};
}

void Transform2D::Translate(float x, float y) {
    Matrix2D& m = Clone();
    m.c += x;
    m.f += y;
}

}  // namespace orvak
