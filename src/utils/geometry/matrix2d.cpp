/*
 * Inverts, rotates, compares and blends 2D matrices whose fields c and f hold the translation.
 * Blending takes two steps: MatrixPreInterpolate splits both ends into a turn and a residual and
 * records how they change, and MatrixInterpolate applies that record to the starting matrix for a
 * given t. Without a clear turn, the record is a plain difference of the six numbers.
 */
#include "utils/geometry/matrix2d.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>

namespace orvak {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kHalfTurnDegrees = 180;
constexpr float kRadiansPerDegree = 0.017453292f;

/// Below this, a determinant or a squared length counts as zero.
constexpr float kNearlyZero = 1e-6f;
/// Below this, a difference of angles or of cosines counts as none.
constexpr float kAngleTolerance = 0.0001f;
constexpr float kNearlyOne = 0.9999f;

struct Turn {
    float cosine = 1;
    float sine = 0;

    Turn Reversed() const { return {cosine, -sine}; }
    Matrix2D ToMatrix() const { return {cosine, sine, 0, -sine, cosine, 0}; }
};

/// Folds the angle into the first eighth of the circle, so that quarter turns come out exact.
Turn TurnOf(float angle, float halfTurn, float radiansPerUnit) {
    if (angle < 0) return TurnOf(-angle, halfTurn, radiansPerUnit).Reversed();

    // 120 degrees folds to 60 and then to 30, with cosine 0.866 and sine 0.5; the swap makes them
    // 0.5 and 0.866, and the sign gives -0.5. The folds are undone in reverse order, or the minus
    // would land on the sine.
    const bool pastQuarter = angle > halfTurn / 2;
    if (pastQuarter) angle = halfTurn - angle;
    const bool pastEighth = angle > halfTurn / 4;
    if (pastEighth) angle = halfTurn / 2 - angle;

    const double radians = angle * radiansPerUnit;
    Turn turn{static_cast<float>(std::cos(radians)), static_cast<float>(std::sin(radians))};
    if (pastEighth) std::swap(turn.cosine, turn.sine);
    if (pastQuarter) turn.cosine = -turn.cosine;
    return turn;
}

Turn TurnOfRadians(float radians) {
    return TurnOf(radians, kPi, 1);
}

float WithinHalfTurn(float degrees) {
    if (degrees > -kHalfTurnDegrees && degrees <= kHalfTurnDegrees) return degrees;
    // The rest has the sign of the number divided, hence the two corrections: 270 leaves 90 and
    // gives -90, while -270 leaves -90 and gives 90.
    const float rest = std::fmod(degrees + kHalfTurnDegrees, 2 * kHalfTurnDegrees);
    return rest < 0 ? rest + kHalfTurnDegrees : rest - kHalfTurnDegrees;
}

/// Turns the linear part and leaves the translation alone.
Matrix2D TurnedInPlace(const Matrix2D& m, Turn turn) {
    Matrix2D turned = m * turn.ToMatrix();
    turned.c = m.c;
    turned.f = m.f;
    return turned;
}

Matrix2D AddScaled(const Matrix2D& m, const Matrix2D& step, float t) {
    return {m.a + step.a * t, m.b + step.b * t, m.c + step.c * t, m.d + step.d * t, m.e + step.e * t, m.f + step.f * t};
}

Matrix2D Difference(const Matrix2D& to, const Matrix2D& from) {
    return AddScaled(to, from, -1);
}

/// Moves one of the two angles by a full turn so that they lie at most half a turn apart.
void TakeShorterWay(float& lower, float& higher) {
    if (higher - lower <= kPi) return;
    if (higher < 0) {
        lower += 2 * kPi;
    } else {
        // Angles of -170 and 170 degrees become -170 and -190: 20 apart, not 340.
        higher -= 2 * kPi;
    }
}

}  // namespace

bool Matrix2D::IsSingular() const {
    return std::fabs(Determinant()) < kNearlyZero;
}

// On false the matrix is left as it was.
bool MatrixInvert(Matrix2D& m) {
    if (m.IsSingular()) return false;
    const float det = m.Determinant();
    m = {m.e / det, -m.b / det, (m.f * m.b - m.c * m.e) / det, -m.d / det, m.a / det, (m.c * m.d - m.f * m.a) / det};
    return true;
}

void MatrixRotate(Matrix2D& m, float degrees) {
    m *= TurnOf(WithinHalfTurn(degrees), kHalfTurnDegrees, kRadiansPerDegree).ToMatrix();
}

// Orders by raw bytes, which is consistent but not numeric: 0 and -0 differ.
int MatrixCmp(const Matrix2D& p, const Matrix2D& q) {
    const int order = std::memcmp(&p, &q, sizeof p);
    return (order > 0) - (order < 0);
}

int MatrixCmpSafe(const Matrix2D* p, const Matrix2D* q) {
    // Null comes before a matrix, and two nulls are equal.
    return p && q ? MatrixCmp(*p, *q) : (p != nullptr) - (q != nullptr);
}

bool MatrixDeconstruct(const Matrix2D& m, Matrix2D& residual, float& angle) {
    residual = m;
    angle = 0;
    const float xAxisSquared = m.a * m.a + m.d * m.d;
    const float yAxisSquared = m.b * m.b + m.e * m.e;
    if (xAxisSquared < kNearlyZero || yAxisSquared < kNearlyZero) return false;

    // The axis that has turned less decides.
    const float xCosine = m.a / std::sqrt(xAxisSquared);
    const float yCosine = m.e / std::sqrt(yAxisSquared);
    // A mirror image with a = -1 and e = 1 has cosines of -1 and 1. The y axis wins, so the angle
    // is 0 and the flip stays in the residual instead of passing for a half turn.
    const bool byYAxis = yCosine > xCosine;
    float cosine = byYAxis ? yCosine : xCosine;
    const float direction = (byYAxis ? m.b : -m.d) < 0 ? -1 : 1;

    if (cosine >= kNearlyOne) return true;
    if (cosine <= -kNearlyOne) {
        residual = {-m.a, -m.b, m.c, -m.d, -m.e, m.f};
        angle = kPi;
        return true;
    }
    // Makes a quarter turn exact, as the sine below then comes out as 1.
    if (std::fabs(cosine) < kAngleTolerance) cosine = 0;
    angle = direction * std::acos(cosine);
    // Turning the residual in place by `angle` gives m back, which MatrixInterpolate relies on.
    residual = TurnedInPlace(m, Turn{cosine, direction * std::sqrt(1 - cosine * cosine)}.Reversed());
    return true;
}

MatrixPath MatrixPreInterpolate(const Matrix2D& from, const Matrix2D& to) {
    const MatrixPath straight{.delta = Difference(to, from)};
    MatrixPath turning{.linear = false};
    Matrix2D fromResidual;
    Matrix2D toResidual;
    if (!MatrixDeconstruct(from, fromResidual, turning.angleFrom)) return straight;
    if (!MatrixDeconstruct(to, toResidual, turning.angleTo)) return straight;

    if (turning.angleFrom < turning.angleTo) {
        TakeShorterWay(turning.angleFrom, turning.angleTo);
    } else {
        TakeShorterWay(turning.angleTo, turning.angleFrom);
    }
    // With no turn, or half a turn, there is no telling which way round to go.
    const float sweep = std::fabs(turning.angleTo - turning.angleFrom);
    if (sweep < kAngleTolerance || std::fabs(sweep - kPi) < kAngleTolerance) return straight;

    turning.delta = Difference(toResidual, fromResidual);
    return turning;
}

// The matrix passed in must be the `from` of the path, since its turn is undone first to get back
// to the residual. Halfway from 0 to 90 degrees this gives a turn of 45 at full size, where
// blending the numbers would give 0.5 for both cosine and sine and shrink everything to about
// 0.71.
void MatrixInterpolate(Matrix2D& m, const MatrixPath& path, float t) {
    if (path.linear) {
        m = AddScaled(m, path.delta, t);
        return;
    }
    if (std::fabs(path.angleFrom) > kAngleTolerance) m = TurnedInPlace(m, TurnOfRadians(path.angleFrom).Reversed());
    m = AddScaled(m, path.delta, t);
    const float angle = path.angleFrom + (path.angleTo - path.angleFrom) * t;
    if (std::fabs(angle) > kAngleTolerance) m = TurnedInPlace(m, TurnOfRadians(angle));
}

}  // namespace orvak
