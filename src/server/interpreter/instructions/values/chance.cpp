// Random numbers.

#include "server/builtins/noise_hash.h"
#include "server/builtins/script_random.h"
#include "server/interpreter/operation.h"
#include "server/model/effects/generator_values.h"

namespace orvak::server {
namespace {

/// In [0, 1).
float Draw() {
    return UsesMersenneTwister() ? ScriptRandom().RandFloat() : static_cast<float>(RandFrac());
}

float WholePart(float number) {
    return static_cast<float>(FloatToInt32Clamped(number));
}

void Prob(Operation& op) {
    op.ReturnTruth(op.Number(0) > Draw() * 100);
}

void Rand(Operation& op) {
    if (!op[0].IsNull() && !op[0].Is(ValueTag::kInternalObject))
        return op.ReturnNumber(WholePart(Draw() * (op.Number(0) + 1)));
    const SharedGenerator generator = GetGenerator(op[0]);
    generator ? op.Return(SampleGenerator(*generator, ScriptRandom())) : op.ReturnNumber(Draw());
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
