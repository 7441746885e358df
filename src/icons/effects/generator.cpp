/*
 * Builds the nodes of generator trees and tells what kind of value a tree makes. The factories
 * fill in only the fields that their kind uses and leave the others at their defaults. They take
 * operands by value and move the larger ones into the node, which afterwards owns them or shares
 * them.
 */
#include "icons/effects/generator.h"

#include <algorithm>

namespace orvak {
namespace {

// `ApplyGeneratorOp` has no cases for the assigning operators and would return the left operand
// unchanged, so they must be replaced before a node is made.
GeneratorOp WithoutAssignment(GeneratorOp op) {
    switch (op) {
        case GeneratorOp::kAddAssign: return GeneratorOp::kAdd;
        case GeneratorOp::kSubtractAssign: return GeneratorOp::kSubtract;
        case GeneratorOp::kMultiplyAssign: return GeneratorOp::kMultiply;
        case GeneratorOp::kDivideAssign: return GeneratorOp::kDivide;
        default: return op;
    }
}

}  // namespace

// The operands must hold the types that `kind` calls for. A mismatch goes unnoticed here and makes
// a later `A` or `B` throw `std::bad_variant_access`.
Generator Generator::Range(GeneratorKind kind, Distribution rand, Operand a, Operand b) {
    return {.kind = kind, .rand = rand, .a = std::move(a), .b = std::move(b)};
}

Generator Generator::Shape(GeneratorShape shape, Distribution rand, float innerRadius, float outerRadius) {
    return {.kind = GeneratorKind::kShape, .rand = rand, .shape = shape, .a = innerRadius, .b = outerRadius};
}

Generator Generator::Operation(GeneratorOp op, SharedGenerator left, SharedGenerator right) {
    // Must be computed before the operands are moved away below. A leaf has depth 1 and a null
    // right operand counts as 0, so a leaf combined with a tree of depth 3 gives 4.
    const uint32_t depth = 1 + std::max(left->depth, right ? right->depth : 0);
    return {.kind = GeneratorKind::kOperation,
            .op = WithoutAssignment(op),
            .depth = depth,
            .a = std::move(left),
            .b = std::move(right)};
}

Generator Generator::Choice(WeightedResources choices) {
    return {.kind = GeneratorKind::kWeightedResources, .a = std::move(choices)};
}

Generator Generator::Choice(WeightedTexts choices) {
    return {.kind = GeneratorKind::kWeightedTexts, .a = std::move(choices)};
}

Generator Generator::Constant(float number) {
    return {.kind = GeneratorKind::kConstantNumber, .a = number};
}

Generator Generator::Constant(const GeneratorVector& vector) {
    return {.kind = GeneratorKind::kConstantVector, .a = vector};
}

Generator Generator::Constant(ColRGBA color) {
    return {.kind = GeneratorKind::kConstantColor, .a = color};
}

Generator Generator::Constant(const ColorMatrix& matrix) {
    return {.kind = GeneratorKind::kConstantColorMatrix, .a = matrix};
}

GeneratorResult GeneratorResultKind(const Generator& generator) {
    using enum GeneratorKind;
    switch (generator.kind) {
        // Only the chain of left operands is followed. A number plus a vector therefore reports a
        // number, though `EvaluateCombination` makes a vector of it.
        case kOperation: return GeneratorResultKind(*generator.A<SharedGenerator>());
        case kVector:
        case kBox:
        case kShape:
        case kConstantVector: return GeneratorResult::kVector;
        case kColor:
        case kConstantColor: return GeneratorResult::kColor;
        case kColorMatrix:
        case kConstantColorMatrix: return GeneratorResult::kColorMatrix;
        // Weighted lists end up here as well and count as numbers.
        default: return GeneratorResult::kNumber;
    }
}

}  // namespace orvak
