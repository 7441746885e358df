// Random numbers.

#include "icons/effects/generate.h"
#include "server/builtins/noise_hash.h"
#include "server/builtins/random.h"
#include "server/interpreter/operation.h"
#include "server/model/appearances/appearance_color.h"
#include "server/model/effects/generator_values.h"
#include "server/model/tables/lists.h"
#include "utils/markup/color_text.h"

namespace orvak::server {
namespace {

/// In [0, 1).
float Draw() {
    return UsesMersenneTwister() ? ScriptRandom().RandFloat() : static_cast<float>(RandFrac());
}

float WholePart(float number) {
    return static_cast<float>(FloatToInt32Clamped(number));
}

/// A number, a list of three, a colour or a colour matrix.
OwnedValue GeneratorRand(const Generator& generator, MTRand& random) {
    switch (GeneratorResultKind(generator)) {
        case GeneratorResult::kNumber: break;
        case GeneratorResult::kVector: {
            const GeneratorVector vector = GenerateVector(generator, random);
            return NewList(
                std::array{MakeNumberValue(vector[0]), MakeNumberValue(vector[1]), MakeNumberValue(vector[2])});
        }
        case GeneratorResult::kColor:
            return OwnedValue(InternStringValue(RGBToString(GenerateColor(generator, random))));
        case GeneratorResult::kColorMatrix: return ColorMatrixToList(GenerateMatrix(generator, random));
    }
    return OwnedValue(MakeNumberValue(GenerateNumber(generator, random)));
}

void Prob(Operation& op) {
    op.ReturnTruth(op.Number(0) > Draw() * 100);
}

void Rand(Operation& op) {
    if (!op[0].IsNull() && !op[0].Is(ValueTag::kInternalObject))
        return op.ReturnNumber(WholePart(Draw() * (op.Number(0) + 1)));
    const SharedGenerator generator = GetGenerator(op[0]);
    generator ? op.Return(GeneratorRand(*generator, ScriptRandom())) : op.ReturnNumber(Draw());
}

void RandRange(Operation& op) {
    op.ReturnNumber(WholePart(op.Number(0)) + WholePart(Draw() * (op.Number(1) + 1 - op.Number(0))));
}

void RandSeed(Operation& op) {
    const auto seed = static_cast<uint32_t>(FloatToInt32Clamped(op.Number(0)));
    UsesMersenneTwister() ? ScriptRandom().Init(seed) : SeedRandom(seed);
}

void Noise(Operation& op) {
    if (op.Count() > 0) op.ReturnNumber(NoiseHash(op.Arguments()));
}

constexpr HandlerRow kRows[] = {
    {Opcode::kProb, Prob},         {Opcode::kRand, Rand},       {Opcode::kRandRange, RandRange},
    {Opcode::kRandSeed, RandSeed}, {Opcode::kNoiseHash, Noise},
};

}  // namespace

HandlerRows ChanceInstructions() {
    return kRows;
}

}  // namespace orvak::server
