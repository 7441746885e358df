#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "icons/effects/color_gradient.h"
#include "icons/effects/effect_records.h"
#include "icons/effects/generator.h"
#include "utils/markup/col_rgba.h"
#include "utils/numbers/random.h"

namespace orvak::client {

/// The vars of a particle set that a generator may describe, by the id that the world sends for each.
enum class ParticleVar : uint16_t {
    kIcon = 43,
    kIconState = 44,
    kColor = 242,
    kExtra = 305,
    kLifespan = 325,
    kFade = 326,
    kPosition = 327,
    kVelocity = 328,
    kColorChange = 330,
    kFriction = 331,
    kDrift = 332,
    kScale = 333,
    kRotation = 334,
    kSpin = 335,
    kGrow = 345,
    kFadeIn = 346,
};

/// One particle, which the client alone brings to life, moves, fades and kills.
struct Particle {
    float lifespan = 0;
    float fade = 0;
    float fadeIn = 0;
    GeneratorVector position{};
    GeneratorVector velocity{};
    GeneratorVector drift{};
    /// A packed colour, or with a gradient the position on it.
    ColRGBA color;
    float gradientPosition = 0;
    ColRGBA displayColor;
    std::shared_ptr<const ColorGradient> gradient;
    float colorChange = 0;
    float extra = 0;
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

    void Cleanup() {
        alive = false;
        gradient.reset();
    }
};

/// The simulation of one movable's particle set, stepped once a frame on the particle workers. Only one worker steps
/// an instance at a time; between steps the client thread may read it.
class ParticleSet {
public:
    /// A step spawns no more than this many particles, whatever the rate: particles that die at birth would otherwise
    /// keep a step spawning for ever.
    static constexpr uint32_t kMostSpawnsPerStep = 4096;

    /// `seed` chooses the particles' chances.
    ParticleSet(uint32_t id, uint32_t seed, float now);

    /// Takes what the world describes; the particles alive stay.
    void Apply(const ParticleSetRecord& record);
    /// Kills every particle.
    void Reset();
    /// Brings the particles to `now`: ages, moves and kills them, then spawns what the rate asks. `tick` is the length
    /// of the world's tick, which stands for the time before the first step.
    void Step(float now, float tick);

    uint32_t Id() const { return id; }
    const std::vector<Particle>& Particles() const { return particles; }
    int LiveCount() const { return live; }
    uint16_t Width() const { return width; }
    uint16_t Height() const { return height; }
    const std::optional<std::array<float, 16>>& Transform() const { return transform; }

private:
    enum Slot : uint8_t {
        kLifespanSlot,
        kFadeSlot,
        kFadeInSlot,
        kPositionSlot,
        kVelocitySlot,
        kColorSlot,
        kColorChangeSlot,
        kExtraSlot,
        kFrictionSlot,
        kDriftSlot,
        kScaleSlot,
        kGrowSlot,
        kRotationSlot,
        kSpinSlot,
        kIconSlot,
        kIconStateSlot,
        kSlotCount,
    };
    static std::optional<Slot> SlotOf(uint16_t var);

    float Number(Slot slot, float fallback);
    GeneratorVector Vector(Slot slot, GeneratorVector fallback);
    void Spawn(Particle& particle, float now, float elapsed);
    void Update(Particle& particle, float now);
    void Move(Particle& particle, float dt);
    void Compact();

    uint32_t id;
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t limit = 0;
    float rate = 0;
    std::array<float, 3> bound1{-1000, -1000, -1000};
    std::array<float, 3> bound2{1000, 1000, 1000};
    std::array<float, 3> gravity{};
    std::optional<std::array<float, 16>> transform;
    std::shared_ptr<const ColorGradient> gradient;
    std::array<SharedGenerator, kSlotCount> generators;
    MTRand random;

    std::vector<Particle> particles;
    int live = 0;
    float created;
    float accumulated = 0;
    float lastStep = 0;
};

}  // namespace orvak::client
