/*
 * Draws from hand-built generators with seeded MTRand streams, so each run sees the same numbers
 * and a tolerance that holds once keeps holding. The distribution and weight tests compare counts
 * over many draws with expected shares, while the operation test wraps constant operands whose
 * results can be worked out on paper. Colour gradients are sampled at, between and beyond their
 * points.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "icons/effects/color_gradient.h"
#include "icons/effects/generate.h"

namespace orvak {
namespace {

using enum GeneratorOp;

// For a share of 0.25 the standard deviation over 20000 draws is about 0.003, so a tolerance of
// 0.01 is more than three of them.
constexpr int kDraws = 20000;

template <typename Left, typename Right>
Generator Operation(Left left, GeneratorOp op, Right right) {
    return Generator::Operation(op, Share(Generator::Constant(left)), Share(Generator::Constant(right)));
}

TEST(Generator, DistributionsPutTheRightShareInTheLowestQuarter) {
    // The lowest quarter of 0 to 8 lies below 2. Uniform draws land there with 1/4, linear ones
    // with (1/4)^2 = 0.0625 and square ones with (1/4)^3, about 0.0156.
    const std::pair<Distribution, double> kShares[] = {{Distribution::kUniform, 0.25},
                                                       {Distribution::kNormal, 0.136},
                                                       {Distribution::kLinear, 0.0625},
                                                       {Distribution::kSquare, 0.0156}};
    MTRand random(1);
    for (const auto& [distribution, share] : kShares) {
        const Generator range = Generator::Range(GeneratorKind::kNumber, distribution, 0.0f, 8.0f);
        int low = 0;
        for (int i = 0; i < kDraws; ++i) {
            const float number = GenerateNumber(range, random);
            ASSERT_TRUE(number >= 0 && number <= 8);
            low += number < 2;
        }
        EXPECT_NEAR(static_cast<double>(low) / kDraws, share, 0.01);
    }
}

TEST(Generator, ShapesGivePointsAtTheirRadius) {
    MTRand random(2);
    const auto draw = [&](GeneratorShape shape) { return GenerateVector(Generator::Shape(shape, {}, 3, 3), random); };
    const auto largest = [](GeneratorVector v) {
        return std::max({std::fabs(v[0]), std::fabs(v[1]), std::fabs(v[2])});
    };
    for (int i = 0; i < 200; ++i) {
        const GeneratorVector onCircle = draw(GeneratorShape::kCircle);
        const GeneratorVector onSphere = draw(GeneratorShape::kSphere);
        EXPECT_NEAR(std::hypot(onCircle[0], onCircle[1]), 3, 1e-4);
        EXPECT_EQ(onCircle[2], 0);
        EXPECT_NEAR(std::hypot(onSphere[0], onSphere[1], onSphere[2]), 3, 1e-4);
        EXPECT_EQ(largest(draw(GeneratorShape::kSquare)), 3);
        EXPECT_EQ(largest(draw(GeneratorShape::kCube)), 3);
    }
}

TEST(Generator, PicksByWeight) {
    // Weights count relative to their sum of 4, so red is due 3/4 of the draws: 15000, give or
    // take 200.
    const Generator choice = Generator::Choice(WeightedTexts{{"never", 0}, {"red", 3}, {"blue", 1}});
    MTRand random(3);
    int reds = 0;
    for (int i = 0; i < kDraws; ++i) reds += GenerateColor(choice, random).r == 255;
    EXPECT_NEAR(reds, kDraws * 0.75, kDraws * 0.01);
}

TEST(Generator, CombinesByThePairOfKinds) {
    MTRand random(4);
    const GeneratorVector vector{1, 2, 3};
    const ColRGBA color{100, 200, 50, 128};
    EXPECT_EQ(GenerateNumber(Operation(7.0f, kSubtractAssign, 2.0f), random), 5);
    EXPECT_EQ(GenerateVector(Operation(6.0f, kDivide, vector), random), (GeneratorVector{6, 3, 2}));
    EXPECT_NEAR(GenerateVector(Operation(vector, kTurn, 90.0f), random)[0], -2, 1e-5);
    // The colour acts as fractions of 255, here 1, 0 and 1.
    EXPECT_EQ(GenerateVector(Operation(vector, kMultiply, ColRGBA{255, 0, 255, 255}), random),
              (GeneratorVector{1, 0, 3}));
    // Green would be 200 * 1.5 = 300 and stops at 255; alpha is not scaled.
    EXPECT_EQ(GenerateColor(Operation(color, kMultiply, 1.5f), random), (ColRGBA{150, 255, 75, 128}));
    // Adding colours multiplies their alphas: 128 * 128 / 255 is about 64.
    EXPECT_EQ(GenerateColor(Operation(color, kAdd, color), random), (ColRGBA{200, 255, 100, 64}));
    EXPECT_EQ(GenerateColor(Operation(color, kAdd, vector), random), color);
    // Dividing by a matrix of zeros leaves the left side as it is.
    EXPECT_EQ(GenerateMatrix(Operation(kIdentityColorMatrix, kDivide, kZeroColorMatrix), random), kIdentityColorMatrix);

    const Generator negated = Generator::Operation(kNegate, Share(Operation(2.0f, kPower, 3.0f)), nullptr);
    EXPECT_EQ(GenerateNumber(negated, random), -8);
}

TEST(ColorGradient, BlendsClampsAndLoops) {
    ColorGradient gradient;
    EXPECT_EQ(gradient.Interpolate(0), kTransparentBlack);
    // The points are added out of order on purpose: the gradient has to sort them by position.
    gradient.Add({1, kOpaqueWhite});
    gradient.Add({0, kOpaqueBlack});
    EXPECT_EQ(gradient.Interpolate(0.5f), (ColRGBA{127, 127, 127, 255}));
    EXPECT_EQ(gradient.Interpolate(-1), kOpaqueBlack);
    EXPECT_EQ(gradient.Interpolate(7), kOpaqueWhite);

    gradient.loop = true;
    EXPECT_EQ(gradient.Interpolate(1.25f), gradient.Interpolate(0.25f));
    // Looping wraps 1 round to 0, so the end gives black where clamping gave white.
    EXPECT_EQ(gradient.Interpolate(1), kOpaqueBlack);

    gradient.Add({0.5f, {255, 0, 0, 255}});
    gradient.Add({0.5f, {0, 0, 255, 255}});
    // Of two points at one position, the one added last decides the colour there.
    EXPECT_EQ(gradient.Interpolate(0.5f), (ColRGBA{0, 0, 255, 255}));
}

}  // namespace
}  // namespace orvak
