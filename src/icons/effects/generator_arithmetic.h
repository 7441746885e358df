#pragma once

#include "icons/effects/generator.h"

// What each operation of a generator does to each pair of values. A unary operation has the number 0 as its second
// operand, and an operation that means nothing for a pair gives the first operand. Angles are in degrees.

namespace orvak {

float ApplyGeneratorOp(GeneratorOp op, float a, float b);
GeneratorVector ApplyGeneratorOp(GeneratorOp op, GeneratorVector a, float b);
GeneratorVector ApplyGeneratorOp(GeneratorOp op, GeneratorVector a, const GeneratorVector& b);
ColRGBA ApplyGeneratorOp(GeneratorOp op, ColRGBA a, float b);
ColRGBA ApplyGeneratorOp(GeneratorOp op, ColRGBA a, ColRGBA b);
ColorMatrix ApplyGeneratorOp(GeneratorOp op, ColorMatrix a, float b);
ColorMatrix ApplyGeneratorOp(GeneratorOp op, ColorMatrix a, const ColorMatrix& b);

}  // namespace orvak
