#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "icons/effects/color_gradient.h"
#include "icons/effects/generator.h"
#include "utils/markup/col_rgba.h"

// The particles that the front end draws: the client brings them to life from the particle sets that the world
// describes, and hands each set's array to the front end through the display list that shows it.

namespace orvak::client {

inline constexpr uint32_t kNoParticleIcon = 0xFFFF;

/// Something of the front end's own that it may hang on a particle; the client attaches none. Whoever holds the last
/// reference destroys it.
class ParticleEffect {
public:
    virtual ~ParticleEffect() = default;
};

/// A particle's colour: its packed colour, or, when the particle has a gradient, its place on the gradient.
union ParticleColor {
    ColRGBA rgba{};
    float position;
};

/// One particle, which the client alone brings to life, moves, fades and kills. The front end reads the fields in
/// this order.
struct Particle {
    uint32_t reserved = 0;  ///< The front end's own; the client neither sets nor reads it.
    std::shared_ptr<ParticleEffect> effect;
    float lifespan = 0;
    float fade = 0;
    float fadeIn = 0;
    GeneratorVector position{};
    GeneratorVector velocity{};
    GeneratorVector drift{};
    ParticleColor color;
    ColRGBA displayColor;
    std::shared_ptr<const ColorGradient> gradient;
    float colorChange = 0;
    /// The frame to draw it with, as display entries name frames, and that frame's size; `kNoParticleIcon` draws a
    /// point of its colour.
    uint32_t icon = kNoParticleIcon;
    uint16_t iconWidth = 0, iconHeight = 0;
    float extra = 0;          ///< A value of the world's own for the front end's drawing.
    float reservedValue = 0;  ///< The front end's own; the client neither sets nor reads it.
    float friction = 0;
    std::array<float, 2> scale{1, 1};
    std::array<float, 2> grow{};
    float rotation = 0;
    float spin = 0;
    /// a, b, c, d, e, f of the 2 by 3 matrix that draws it.
    std::array<float, 6> transform{1, 0, 0, 0, 1, 0};
    float birth = 0;
    float lastUpdate = 0;
    bool alive = false;
    /// Where its movable stood when it was born, in tiles, and on which level; the client records no place, so the
    /// level stays `kNoOwnerLevel`.
    std::array<float, 2> ownerPosition{};
    uint16_t ownerLevel = kNoOwnerLevel;

    static constexpr uint16_t kNoOwnerLevel = 0xFFFF;

    void Cleanup() {
        alive = false;
        gradient.reset();
        effect.reset();
    }
};

/// What the front end reads of a particle set: its particles, of which the first `liveCount` live, and the transform
/// of the whole set.
struct ParticleSetData {
    enum Flag : uint32_t { kHasTransform = 1 };

    const Particle* particles = nullptr;
    int32_t liveCount = 0;
    uint32_t flags = 0;
    std::array<float, 16> transform{};  ///< Row by row, 4 by 4; only with `kHasTransform`.
};

/// A particle set as a display list holds it, for as long as the list keeps the entries that show it.
class ParticleSource {
public:
    virtual ~ParticleSource() = default;
    /// Fills the particle array, its live count and, when the set has one, its transform. Other flags are kept.
    virtual void ReadParticles(ParticleSetData& out) const = 0;
    /// The size of the area that the particles are drawn in.
    virtual uint16_t AreaWidth() const = 0;
    virtual uint16_t AreaHeight() const = 0;
    /// For the dump of the list: how many particles it keeps and how many live, and its spawn rate.
    virtual int32_t ParticleCount() const = 0;
    virtual int32_t ActiveCount() const = 0;
    virtual float SpawnRate() const = 0;
};

}  // namespace orvak::client
