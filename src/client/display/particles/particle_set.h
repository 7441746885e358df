#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/client_profile.h"
#include "api/particles.h"
#include "icons/effects/color_gradient.h"
#include "icons/effects/effect_records.h"
#include "icons/effects/generator.h"
#include "utils/containers/flags.h"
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

/// The simulation of one movable's particle set, stepped once a frame on the particle workers. Only one worker steps
/// an instance at a time; between steps the client thread may read it.
class ParticleSet final : public ParticleSource {
public:
    /// A frame that particles may be drawn with: its handle, as display entries name frames, and its size.
    struct IconFrame {
        uint32_t handle = kNoParticleIcon;
        uint16_t width = 0, height = 0;
    };
    /// The frame that a particle of an icon's state is born with; its handle is `kNoParticleIcon` while the icon is
    /// not loaded or has no such state.
    using IconFrameFinder = std::function<std::optional<IconFrame>(uint32_t resource, std::string_view state)>;
    /// Adds the time that a step took, in `TimeLib::Ticks`, to a category of the client's profile; any thread.
    using Profiler = std::function<void(unsigned category, uint64_t time)>;
    static constexpr unsigned kStepProfileCategory = ToUnderlying(ClientProfileCategory::kParticlesPerSet);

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
    /// Finds the frames of the icons and states that its particles may take, which the steps on the workers then
    /// read: client thread, between steps.
    void ResolveIcons(const IconFrameFinder& find);
    /// The icon resources that its particles may take.
    std::vector<uint32_t> IconResources() const;
    /// While set, each step adds its time to the profile.
    Profiler profiler;

    void ReadParticles(ParticleSetData& out) const override;
    uint16_t AreaWidth() const override { return width; }
    uint16_t AreaHeight() const override { return height; }
    int32_t ParticleCount() const override { return static_cast<int32_t>(particles.size()); }
    int32_t ActiveCount() const override { return live; }
    float SpawnRate() const override { return rate; }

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
    void SpawnIcon(Particle& particle);
    /// The rotation and scale of a particle drawn with an icon, and the transform that draws it so.
    static void Turn(Particle& particle, float dt);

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
    std::map<std::pair<uint32_t, std::string>, IconFrame, std::less<>> iconFrames;

    std::vector<Particle> particles;
    int live = 0;
    float created;
    float accumulated = 0;
    float lastStep = 0;
};

}  // namespace orvak::client
