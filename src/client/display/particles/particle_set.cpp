// Particles: spawned from the generators of their set, aged, faded, moved and killed, one step a frame.

#include "client/display/particles/particle_set.h"

#include <algorithm>
#include <cmath>

#include "icons/color/color_math.h"
#include "icons/effects/generate.h"

namespace orvak::client {
namespace {

constexpr ColRGBA kOpaqueWhite{255, 255, 255, 255};
/// Below this alpha a particle is drawn fading.
constexpr float kFullAlpha = 0.9980392f;
/// The spawn count is rounded up when it is this close to the next whole particle.
constexpr float kSpawnRounding = 0.0001f;
/// Longer sub-steps of a particle under friction or drift are halved.
constexpr float kLongSubStep = 4;

/// The transform values fill the rows of an identity matrix: two to a row for up to six values, three for up to
/// twelve, four beyond.
std::array<float, 16> TransformOf(const std::vector<float>& values) {
    std::array<float, 16> matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const size_t perRow = values.size() <= 6 ? 2 : values.size() <= 12 ? 3 : 4;
    for (size_t index = 0; index < values.size() && index < 16; ++index) {
        const size_t row = index / perRow;
        if (row < 4) matrix[row * 4 + index % perRow] = values[index];
    }
    return matrix;
}

bool Within(const GeneratorVector& position, const std::array<float, 3>& low, const std::array<float, 3>& high) {
    for (size_t axis = 0; axis < 3; ++axis) {
        if (position[axis] < low[axis] || position[axis] > high[axis]) return false;
    }
    return true;
}

}  // namespace

ParticleSet::ParticleSet(uint32_t id, uint32_t seed, float now) : id(id), random(seed), created(now) {}

std::optional<ParticleSet::Slot> ParticleSet::SlotOf(uint16_t var) {
    switch (static_cast<ParticleVar>(var)) {
        case ParticleVar::kLifespan: return kLifespanSlot;
        case ParticleVar::kFade: return kFadeSlot;
        case ParticleVar::kFadeIn: return kFadeInSlot;
        case ParticleVar::kPosition: return kPositionSlot;
        case ParticleVar::kVelocity: return kVelocitySlot;
        case ParticleVar::kColor: return kColorSlot;
        case ParticleVar::kColorChange: return kColorChangeSlot;
        case ParticleVar::kExtra: return kExtraSlot;
        case ParticleVar::kFriction: return kFrictionSlot;
        case ParticleVar::kDrift: return kDriftSlot;
        case ParticleVar::kScale: return kScaleSlot;
        case ParticleVar::kGrow: return kGrowSlot;
        case ParticleVar::kRotation: return kRotationSlot;
        case ParticleVar::kSpin: return kSpinSlot;
        case ParticleVar::kIcon: return kIconSlot;
        case ParticleVar::kIconState: return kIconStateSlot;
    }
    return std::nullopt;
}

void ParticleSet::Apply(const ParticleSetRecord& record) {
    width = record.width;
    height = record.height;
    limit = record.count;
    rate = record.spawning;
    bound1 = record.bound1;
    bound2 = record.bound2;
    gravity = record.gravity;
    transform.reset();
    if (!record.transform.empty()) transform = TransformOf(record.transform);
    if (!record.gradient || record.gradient->Stops().empty()) {
        gradient.reset();
    } else if (!gradient || !(*gradient == *record.gradient)) {
        gradient = std::make_shared<const ColorGradient>(*record.gradient);
    }
    for (const ParticleSetRecord::Var& var : record.vars) {
        const std::optional<Slot> slot = SlotOf(var.name);
        if (slot) generators[*slot] = var.generator;
    }
}

void ParticleSet::Reset() {
    for (Particle& particle : particles) particle.Cleanup();
    particles.clear();
    live = 0;
}

float ParticleSet::Number(Slot slot, float fallback) {
    return generators[slot] ? GenerateNumber(*generators[slot], random) : fallback;
}

GeneratorVector ParticleSet::Vector(Slot slot, GeneratorVector fallback) {
    return generators[slot] ? GenerateVector(*generators[slot], random) : fallback;
}

void ParticleSet::Step(float now, float tick) {
    if (lastStep == 0 || std::isnan(lastStep) || lastStep > now) lastStep = now - tick;
    const float elapsed = now - lastStep;
    accumulated += rate * elapsed;
    if (std::floor(accumulated + kSpawnRounding) > std::floor(accumulated)) {
        accumulated = std::floor(accumulated + kSpawnRounding);
    }
    for (Particle& particle : particles) Update(particle, now);
    Compact();

    // Slots of particles that die at birth are used again; the cap ends a step whose particles all do.
    size_t slot = particles.size();
    uint32_t spawned = 0;
    while (accumulated >= 1 && slot < limit && spawned < kMostSpawnsPerStep) {
        if (slot == particles.size()) particles.emplace_back();
        Particle& particle = particles[slot];
        Spawn(particle, now, elapsed);
        ++spawned;
        Update(particle, now);
        if (particle.alive) ++slot;
    }
    particles.resize(slot);
    accumulated -= std::floor(accumulated);
    lastStep = now;
}

void ParticleSet::Compact() {
    if (static_cast<size_t>(live) >= particles.size()) return;
    std::erase_if(particles, [](const Particle& particle) { return !particle.alive; });
}

void ParticleSet::Spawn(Particle& particle, float now, float elapsed) {
    particle = Particle();
    ++live;
    accumulated -= 1;
    particle.alive = true;
    const float age = rate > 0 ? elapsed * (accumulated / rate) : 0;
    particle.birth = particle.lastUpdate = now - age;
    particle.lifespan = Number(kLifespanSlot, rate > 0 ? limit / rate : 0);
    particle.fade = Number(kFadeSlot, 0);
    particle.fadeIn = Number(kFadeInSlot, 0);
    particle.position = Vector(kPositionSlot, {});
    particle.velocity = Vector(kVelocitySlot, {});
    if (gradient) {
        particle.gradient = gradient;
        particle.gradientPosition = Number(kColorSlot, 0);
        particle.colorChange = Number(kColorChangeSlot, 0);
    } else {
        particle.color = generators[kColorSlot] ? GenerateColor(*generators[kColorSlot], random) : kOpaqueWhite;
    }
    particle.extra = Number(kExtraSlot, 0);
    particle.friction = std::clamp(Number(kFrictionSlot, 0), 0.0f, 1.0f);
    const GeneratorVector scale = Vector(kScaleSlot, {1, 1, 1});
    particle.scale = {scale[0], scale[1]};
    const GeneratorVector grow = Vector(kGrowSlot, {});
    particle.grow = {grow[0], grow[1]};
    particle.rotation = Number(kRotationSlot, 0);
    particle.spin = Number(kSpinSlot, 0);
}

void ParticleSet::Update(Particle& particle, float now) {
    if (!particle.alive) return;
    const float age = now - particle.birth;
    if (age > particle.lifespan) {
        particle.Cleanup();
        --live;
        return;
    }
    float alpha = 1;
    if (particle.fade > 0) alpha = std::clamp((particle.lifespan - age) / particle.fade, 0.0f, 1.0f);
    if (particle.fadeIn > 0) alpha *= std::clamp(age / particle.fadeIn, 0.0f, 1.0f);
    const float dt = now - particle.lastUpdate;
    if (particle.gradient) {
        particle.gradientPosition += particle.colorChange * dt;
        particle.displayColor = particle.gradient->Interpolate(particle.gradientPosition);
    } else {
        particle.displayColor = particle.color;
    }
    if (alpha < kFullAlpha) {
        const auto faded = static_cast<uint8_t>(std::clamp(static_cast<int>(alpha * 255 + 0.5f), 0, 255));
        particle.displayColor = ColorMultiply(particle.displayColor, kOpaqueWhite.WithAlpha(faded));
    }
    Move(particle, dt);
    if (!Within(particle.position, bound1, bound2)) {
        particle.Cleanup();
        --live;
        return;
    }
    particle.lastUpdate = now;
}

void ParticleSet::Move(Particle& particle, float dt) {
    const auto advance = [&](float h) {
        for (size_t axis = 0; axis < 3; ++axis) {
            const float acceleration = gravity[axis] + particle.drift[axis];
            particle.position[axis] += (particle.velocity[axis] + acceleration * h / 2) * h;
            particle.velocity[axis] += acceleration * h;
        }
    };
    if (!generators[kDriftSlot] && particle.friction == 0) return advance(dt);
    for (float remaining = dt; remaining > 0;) {
        const float h = remaining > kLongSubStep ? remaining / 2 : std::min(remaining, 1.0f);
        if (particle.friction != 0) {
            const float keep = std::pow(1 - particle.friction, h);
            for (size_t axis = 0; axis < 3; ++axis) {
                particle.velocity[axis] *= keep;
                particle.drift[axis] *= keep;
            }
        }
        if (generators[kDriftSlot]) {
            const GeneratorVector drift = GenerateVector(*generators[kDriftSlot], random);
            for (size_t axis = 0; axis < 3; ++axis) particle.drift[axis] += drift[axis] * h;
        }
        advance(h);
        remaining -= h;
    }
}

}  // namespace orvak::client
