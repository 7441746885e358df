/*
 * Exercises points, boxes, vectors and 2D matrices, mostly with exact comparisons, and then
 * Transform2D, which wraps a matrix. A matrix lists a, b, c, d, e, f and maps x to a*x + b*y + c
 * and y to d*x + e*y + f; left-out members are those of the identity. Rotated and ExpectNear serve
 * the matrix tests, the latter where sines and cosines leave rounding errors.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "utils/geometry/bounds.h"
#include "utils/geometry/transform2d.h"
#include "utils/geometry/vectors.h"

namespace orvak {
namespace {

// The matrix is a copy, so the caller's stays unturned; without one, the turn starts from the
// identity.
Matrix2D Rotated(float degrees, Matrix2D m = {}) {
    MatrixRotate(m, degrees);
    return m;
}

void ExpectNear(const Matrix2D& actual, const Matrix2D& expected) {
    for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(actual.ToFloats()[i], expected.ToFloats()[i], 1e-4) << "element " << i;
}

TEST(Points, WrapSaturateAndRoundByTheirOwnRules) {
    // Coordinates wrap at 16 bits, whereas sizes stop at zero: 3 - 4 gives 0 below.
    EXPECT_EQ(PixelPoint(32767, 0) + PixelPoint(1, 0), PixelPoint(-32768, 0));
    EXPECT_EQ(LongPixelPoint(INT32_MAX, 0) + PixelPoint(1, -1), LongPixelPoint(INT32_MIN, -1));
    EXPECT_EQ(PixelSize(3, 5) - PixelSize(4, 2), PixelSize(0, 3));
    // Conversion rounds down, but a value just short of a whole number counts as that number:
    // 2.9998 gives 3, while 2.9997 in the next check gives 2.
    EXPECT_EQ(PixelPoint(2.9998f, -1.2f), PixelPoint(3, -2));
    EXPECT_EQ(PixelPoint(ZalkFPoint(2.9997f, -0.0001f)), PixelPoint(2, 0));
    // Halves round away from zero.
    EXPECT_EQ(ZalkFPoint(-2.5f, 2.5f).Round(), ZalkFPoint(-3, 3));
    // The second member outranks the first: 0 against 1 decides, although the first members alone
    // would say the opposite.
    EXPECT_LT(PixelOffsets(1, 0, 9, 9), PixelOffsets(0, 1, 0, 0));
    EXPECT_EQ(SimpleBounds(-1, 0, 0, 0).Compare({1, 0, 0, 0}), 1);
}

TEST(Bounds, FarEdgesLieOutside) {
    PixelBounds box(0, 0, 10, 10);
    EXPECT_EQ(box & PixelBounds(5, 5, 20, 20), PixelBounds(5, 5, 10, 10));
    // Boxes that do not meet give an empty box at the near corner of the second, not one with its
    // edges reversed.
    EXPECT_EQ(box & PixelBounds(20, 20, 30, 30), PixelBounds(20, 20, 20, 20));
    EXPECT_FALSE(box.Contains(PixelPoint(10, 5)) || box.Intersects({10, 0, 20, 10}));
    EXPECT_TRUE(box.ContainsInclusive(PixelPoint(10, 5)) && box.Contains(ZalkFPoint(9.5f, 0.0f)));
    box.ExpandTo(-2, 12);
    EXPECT_EQ(box, SimpleBounds(-2, 0, 12, 12));
}

TEST(Vectors, ScaleAndProject) {
    // A zero vector has no direction and comes back unchanged, where dividing by its length would
    // give NaN.
    EXPECT_EQ(ZalkVec3().unit(), ZalkVec3());
    EXPECT_EQ(ZalkVec3(3, 0, -4).lengthTo(10), ZalkVec3(6, 0, -8));
    EXPECT_EQ(ZalkVec3(1, 0, 0).cross({0, 1, 0}), ZalkVec3(0, 0, 1));
    // The dot product 8 over the squared length 4 is 2, and twice (0, 0, 0, 2) gives the 4.
    EXPECT_EQ(ZalkVec4(1, 2, 3, 4).projectOnto({0, 0, 0, 2}), ZalkVec4(0, 0, 0, 4));
    EXPECT_TRUE(ZalkVec3(0, 2, 0) < ZalkVec3(1, 1, 0) && ZalkVec3(0, 2, 0) > ZalkVec3(1, 1, 0));
}

TEST(Matrix2D, QuarterTurnsAreExact) {
    // Compared without tolerance: sines and cosines of a rounded angle would leave tiny remainders
    // instead of zeros.
    EXPECT_EQ(Rotated(90), (Matrix2D{0, 1, 0, -1, 0, 0}));
    EXPECT_EQ(Rotated(270), Rotated(-90));
    EXPECT_EQ(Rotated(540), (Matrix2D{-1, 0, 0, 0, -1, 0}));
    EXPECT_EQ(Rotated(-720), kIdentityMatrix);
}

TEST(Matrix2D, InvertsUnlessSingular) {
    Matrix2D m{2, 0, 4, 0, 2, 6};
    EXPECT_TRUE(MatrixInvert(m));
    // x' = 2x + 4 solves to x = 0.5x' - 2, and y' = 2y + 6 to y = 0.5y' - 3.
    EXPECT_EQ(m, (Matrix2D{0.5, 0, -2, 0, 0.5, -3}));

    // The determinant is 1*4 - 2*2 = 0, so there is no inverse, and dividing a point by this
    // matrix returns the point.
    m = {1, 2, 0, 2, 4, 0};
    EXPECT_FALSE(MatrixInvert(m));
    EXPECT_EQ(CartesianPoint(3, 4) / m, CartesianPoint(3, 4));
    EXPECT_EQ(MatrixCmpSafe(nullptr, IdentityMatrix()), -1);
}

TEST(Matrix2D, SplitsIntoAResidualAndATurn) {
    Matrix2D residual;
    float angle = 0;
    EXPECT_TRUE(MatrixDeconstruct(Rotated(-30, {.a = 2, .e = 3}), residual, angle));
    ExpectNear(residual, {.a = 2, .e = 3});
    // Turns go in as degrees but come out as radians: -30 degrees is about -0.5236.
    EXPECT_NEAR(angle, -0.5236, 1e-4);

    EXPECT_TRUE(MatrixDeconstruct({-1, 0, 5, 0, -1, 7}, residual, angle));
    // The offset 5, 7 stays in the residual as it was, not turned with the rest.
    EXPECT_EQ(residual, (Matrix2D{1, 0, 5, 0, 1, 7}));
    EXPECT_EQ(angle, std::numbers::pi_v<float>);
    EXPECT_FALSE(MatrixDeconstruct({.a = 0}, residual, angle));
}

// From 150 to -110 degrees the short way is 100 degrees through 180, so halfway is 200. An exact
// half turn has no shorter side, and there the elements are averaged: 1 and -1 give 0, and the
// offset 2 becomes 1.
TEST(Matrix2D, InterpolatesByTheShorterTurn) {
    const struct {
        Matrix2D from, to, halfway;
    } cases[] = {
        {{}, Rotated(90, {.a = 3, .e = 3}), Rotated(45, {.a = 2, .e = 2})},
        {Rotated(150), Rotated(-110), Rotated(200)},
        {Rotated(-110), Rotated(150), Rotated(200)},
        {{.c = 2}, Rotated(180), {0, 0, 1, 0, 0, 0}},
    };
    for (const auto& [from, to, halfway] : cases) {
        Matrix2D m = from;
        MatrixInterpolate(m, MatrixPreInterpolate(from, to), 0.5f);
        ExpectNear(m, halfway);
    }
}

TEST(Matrix2D, MovesPointsAndBoxesInBothFrames) {
    const Matrix2D m{0, 1, 3, -1, 0, 5};
    // x = 0*1 + 1*2 + 3 = 5 and y = -1*1 + 0*2 + 5 = 4. Display points run downwards, so the next
    // check has the same numbers with y negated.
    EXPECT_EQ(CartesianPoint(1, 2) * m, CartesianPoint(5, 4));
    EXPECT_EQ(DisplayPoint(1, -2) * m, DisplayPoint(5, -4));
    EXPECT_EQ(DisplayPoint(1, 2).Transform(&m, 8, 6).TransformInverse(&m, 8, 6), DisplayPoint(1, 2));

    const Matrix2D quarter = Rotated(90);
    const Matrix2D flat{.a = 0, .e = 0};
    EXPECT_EQ(PixelBounds(0, 0, 3, 3).Transform(IdentityMatrix(), 7, 9), PixelBounds(0, 0, 3, 3));
    // The turn is about the middle of the 4 by 4 area. The box covers one half of its height and
    // lands on the left half, or on the right half when y runs downwards as in the next check.
    EXPECT_EQ(PixelBounds(0, 0, 4, 2).Transform(&quarter, 4, 4), PixelBounds(0, 0, 2, 4));
    EXPECT_EQ(PixelBounds(0, 0, 4, 2).TransformDisplay(&quarter, 4, 4), PixelBounds(2, 0, 4, 4));
    EXPECT_EQ(PixelBounds(0, 0, 4, 3).Transform(&flat, 0, 0), PixelBounds(0, 0, 2, 1));
}

TEST(Transform2D, SharesItsMatrixUntilItChanges) {
    Transform2D first;
    EXPECT_EQ(first, Transform2D(kIdentityMatrix));
    first.Translate(1, 2);
    Transform2D second = Transform2D() * first;
    // Multiplying by the identity hands on the other operand's matrix.
    EXPECT_EQ(second.Get(), first.Get());

    second.Scale(2, 4);
    // Both operands are the same object, so the old values must be read before they are
    // overwritten: 2x + 2 applied twice is 4x + 6, and 4y + 8 becomes 16y + 40. The first
    // transform must not notice.
    second *= second;
    EXPECT_EQ(first.Matrix(), (Matrix2D{.c = 1, .f = 2}));
    EXPECT_EQ(second.Matrix(), (Matrix2D{4, 0, 6, 0, 16, 40}));
    EXPECT_TRUE((second / second).IsIdentity());
    EXPECT_EQ((first / Matrix2D{.a = 0}).Get(), first.Get());
}

}  // namespace
}  // namespace orvak
