#pragma once

#include "utils/containers/ref_counted.h"
#include "utils/geometry/matrix2d.h"

namespace orvak {

/// A matrix with a reference count.
struct RefMatrix2D final : Matrix2D, RefCounted<RefMatrix2D> {
    explicit RefMatrix2D(const Matrix2D& matrix = kIdentityMatrix) : Matrix2D(matrix) {}
};

/// A matrix that is one pointer large: null for the identity, shared between copies until one of them changes.
/// Each change makes the transform do what it did, followed by the new step.
class Transform2D {
public:
    Transform2D() = default;
    Transform2D(const Matrix2D& matrix) : shared(MakeRef<RefMatrix2D>(matrix)) {}
    Transform2D(const Matrix2D* matrix) : shared(matrix ? MakeRef<RefMatrix2D>(*matrix) : nullptr) {}

    /// Null when no matrix is held.
    const Matrix2D* Get() const { return shared.Get(); }
    const Matrix2D& Matrix() const { return MatrixOrIdentity(Get()); }
    bool IsIdentity() const { return MatrixIsDefault(Get()); }
    bool operator==(const Transform2D& other) const { return MatrixEquals(Get(), other.Get()); }

    /// Makes the matrix private, and returns it for editing.
    Matrix2D& Clone();

    Transform2D& operator*=(const Transform2D& next);
    /// Dividing by a singular matrix changes nothing.
    Transform2D& operator/=(const Transform2D& undone);
    friend Transform2D operator*(Transform2D first, const Transform2D& next) { return first *= next; }
    friend Transform2D operator/(Transform2D first, const Transform2D& undone) { return first /= undone; }

    void Rotate(float degrees);
    void Scale(float x, float y);
    void Skew(float x, float y);
    void Translate(float x, float y);

private:
    RefPtr<RefMatrix2D> shared;
};

}  // namespace orvak
