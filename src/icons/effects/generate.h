#pragma once

#include <string_view>

#include "icons/effects/generator.h"
#include "utils/numbers/random.h"

// Drawing values from generators. Any generator can be asked for any kind of value: a number gives a grey, a vector a
// colour, and so on. All chance comes from `random`, so the same seed gives the same values.

namespace orvak {

float GenerateNumber(const Generator& generator, MTRand& random);
GeneratorVector GenerateVector(const Generator& generator, MTRand& random);
ColRGBA GenerateColor(const Generator& generator, MTRand& random);
ColorMatrix GenerateMatrix(const Generator& generator, MTRand& random);

/// A pick from weighted texts, which lives as long as the generator. Empty for every other kind.
std::string_view GenerateText(const Generator& generator, MTRand& random);
/// A pick from weighted resources; `kNoId` for every other kind.
ResourceId GenerateResource(const Generator& generator, MTRand& random);

/// Draws both operands of an operation and gives their combination as a constant.
Generator EvaluateCombination(const Generator& operation, MTRand& random);

}  // namespace orvak
