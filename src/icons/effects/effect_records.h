#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "icons/effects/color_gradient.h"
#include "icons/effects/generator.h"
#include "utils/bytes/byte_reader.h"
#include "utils/bytes/byte_writer.h"

// How generators, colour gradients and particle sets travel to a client, which draws particles itself. Floats go as
// their bits; a length counts the bytes that follow it.

namespace orvak {

/// Stands for no generator where one could be.
inline constexpr uint8_t kNoGeneratorRecord = 0xFF;

/// Kind, then the length of the rest, the distribution and the operands. A generator whose record would be longer than
/// a length can say goes as `kNoGeneratorRecord`, as does a null one.
void WriteGeneratorRecord(ByteWriter& out, const Generator* generator);
/// Null for `kNoGeneratorRecord`; nothing for a record that is cut short, too deep or makes no sense.
std::optional<SharedGenerator> ReadGeneratorRecord(ByteReader& in, uint32_t depth = 1);

/// The count of stops (0 for none, and then nothing more), each stop's position and packed colour, the loop flag and
/// the colour space.
void WriteGradientRecord(ByteWriter& out, const ColorGradient* gradient, size_t mostStops = UINT16_MAX);
/// Nothing for a record cut short; a record of no stops gives a gradient of none.
std::optional<ColorGradient> ReadGradientRecord(ByteReader& in);

/// What a particle set sends, and which generator each of its vars has.
struct ParticleSetRecord {
    /// From this build on, `spawning` is a float, and `grow` is sent.
    static constexpr uint32_t kFloatSpawningBuild = 1547;
    /// From this build on, `fadein` is sent.
    static constexpr uint32_t kFadeInBuild = 1561;
    static constexpr size_t kMostTransformValues = 16;

    struct Var {
        uint16_t name = 0;          ///< The id of the var's name, never 0.
        SharedGenerator generator;  ///< Null for a value that no generator describes.
    };

    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t count = 0;
    float spawning = 0;
    std::array<float, 3> bound1{-1000, -1000, -1000};
    std::array<float, 3> bound2{1000, 1000, 1000};
    std::array<float, 3> gravity{};
    std::vector<float> transform;  ///< At most `kMostTransformValues`.
    std::optional<ColorGradient> gradient;
    std::vector<Var> vars;
};

/// From the head's length to the closing zero, for a client of that build. The head is cut to what its length can
/// say: a gradient loses the stops that would not fit.
void WriteParticleSetRecord(ByteWriter& out, const ParticleSetRecord& record, uint32_t build);
std::optional<ParticleSetRecord> ReadParticleSetRecord(ByteReader& in, uint32_t build);

}  // namespace orvak
