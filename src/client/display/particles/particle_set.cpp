// Particles: spawned from the generators of their set, aged, faded, moved and killed, one step a frame.

#include "client/display/particles/particle_set.h"

#include <algorithm>
#include <cmath>

#include "icons/color/color_math.h"
#include "icons/effects/generate.h"
#include "utils/scheduling/time_lib.h"

namespace orvak::client {
namespace {

// Simulates one set of particles. `Apply` files the generators by slot, and `Step` turns rate and
// time into whole particles to spawn: it updates the living first, drops the dead, then fills the
// room up to the limit, updating each newborn at once. Every draw comes from the one `random` of
// the set, so the order of the draws decides the values. `SpawnIcon` looks only at the frames that
// `ResolveIcons` stored, which therefore has to run before the step that needs them.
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
    // With six values the sixth lands in row 2, column 1; with seven there are three to a row, and
    // the seventh lands in row 2, column 0. Elements without a value keep the identity's, and
    // values past the sixteenth are ignored.
    for (size_t index = 0; index < values.size() && index < 16; ++index) {
        const size_t row = index / perRow;
        if (row < 4) matrix[row * 4 + index % perRow] = values[index];
    }
    return matrix;
}

/// The sine and cosine of an angle in degrees, exact at every multiple of 45 degrees: the angle is folded into the
/// first eighth of the circle first.
std::pair<float, float> SineCosine(float degrees) {
    constexpr float kRadiansPerDegree = 3.14159265358979f / 180;
    // `Turn` passes an angle that `FoldRotation` has brought within 180 either way, so the two
    // folds leave 0 to 45. For 120: the first gives 60 and a negated cosine, the second 30 and a
    // swap, hence sine 0.866 and cosine -0.5.
    float angle = std::abs(degrees);
    bool negateCosine = false, swap = false;
    if (angle > 90) {
        angle = 180 - angle;
        negateCosine = true;
    }
    if (angle > 45) {
        angle = 90 - angle;
        swap = true;
    }
    float sine = angle == 45 ? std::sqrt(0.5f) : std::sin(angle * kRadiansPerDegree);
    float cosine = angle == 45 ? sine : std::cos(angle * kRadiansPerDegree);
    // The swap comes before the signs, which belong to the sine and cosine of the full angle and
    // not to those of the folded one.
    if (swap) std::swap(sine, cosine);
    if (negateCosine) cosine = -cosine;
    if (degrees < 0) sine = -sine;
    return {sine, cosine};
}

/// Keeps a rotation within (-180, 180].
float FoldRotation(float degrees) {
    if (degrees > -180 && degrees <= 180) return degrees;
    // The remainder takes the sign of the dividend, so each side is shifted back its own way: 190
    // gives 10 and then -170, while -190 gives -10 and then 170.
    const float folded = std::fmod(degrees + 180, 360.0f);
    return folded < 0 ? folded + 180 : folded - 180;
}

// Both bounds are inclusive, and one axis outside is enough to fail. Where low is above high on an
// axis, no number lies within.
bool Within(const GeneratorVector& position, const std::array<float, 3>& low, const std::array<float, 3>& high) {
    for (size_t axis = 0; axis < 3; ++axis) {
        if (position[axis] < low[axis] || position[axis] > high[axis]) return false;
    }
    return true;
}

}  // namespace

ParticleSet::ParticleSet(uint32_t id, uint32_t seed, float now) : id(id), random(seed), created(now) {}

// Turns the sparse ids of the record into dense indexes of `generators`. An id without a slot
// gives no value, and `Apply` passes over that var.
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
    // The transform is taken anew from each record, so a record without one removes it. Generators
    // differ: a var that the record does not list keeps the one it had.
    transform.reset();
    if (!record.transform.empty()) transform = TransformOf(record.transform);
    if (!record.gradient || record.gradient->Stops().empty()) {
        gradient.reset();
    } else if (!gradient || !(*gradient == *record.gradient)) {
        gradient = std::make_shared<const ColorGradient>(*record.gradient);
    }
    for (const ParticleSetRecord::Var& var : record.vars) {
        const std::optional<Slot> slot = SlotOf(var.name);
        if (!slot) continue;
        // Icons come only from a choice among icons, their states only from a choice among texts.
        const GeneratorKind kind = var.generator ? var.generator->kind : GeneratorKind::kWeightedResources;
        // `IconResources` and `SpawnIcon` read the icon generator as a choice among resources
        // without looking at its kind, so no other kind may enter the slot.
        if (*slot == kIconSlot && kind != GeneratorKind::kWeightedResources) continue;
        if (*slot == kIconStateSlot && kind != GeneratorKind::kWeightedTexts) continue;
        generators[*slot] = var.generator;
    }
}

// The count has to go to zero together with the list. Generators, the spawn fraction and the time
// of the last step stay, so the next step goes on spawning.
void ParticleSet::Reset() {
    for (Particle& particle : particles) particle.Cleanup();
    particles.clear();
    live = 0;
}

// An empty slot gives the fallback without a draw, so it does not advance the random sequence.
float ParticleSet::Number(Slot slot, float fallback) {
    return generators[slot] ? GenerateNumber(*generators[slot], random) : fallback;
}

GeneratorVector ParticleSet::Vector(Slot slot, GeneratorVector fallback) {
    return generators[slot] ? GenerateVector(*generators[slot], random) : fallback;
}

void ParticleSet::Step(float now, float tick) {
    const uint64_t started = profiler ? TimeLib::Ticks() : 0;
    // On the first step, or when the clock has gone back, one tick stands for the elapsed time, so
    // the elapsed time does not come out negative or as the whole age of the clock.
    if (lastStep == 0 || std::isnan(lastStep) || lastStep > now) lastStep = now - tick;
    const float elapsed = now - lastStep;
    accumulated += rate * elapsed;
    // Float sums may fall just short of a whole particle: 2.99995 becomes 3 and spawns three now,
    // while 2.9 stays and spawns two.
    if (std::floor(accumulated + kSpawnRounding) > std::floor(accumulated)) {
        accumulated = std::floor(accumulated + kSpawnRounding);
    }
    // The living go first, so that places freed by deaths count as room below the limit and
    // newborns are not updated twice.
    for (Particle& particle : particles) Update(particle, now);
    Compact();

    // Slots of particles that die at birth are used again; the cap ends a step whose particles all do.
    size_t slot = particles.size();
    uint32_t spawned = 0;
    while (accumulated >= 1 && slot < limit && spawned < kMostSpawnsPerStep) {
        if (slot == particles.size()) particles.emplace_back();
        // The reference is taken after the list may have grown, since growing can move the
        // particles.
        Particle& particle = particles[slot];
        Spawn(particle, now, elapsed);
        ++spawned;
        Update(particle, now);
        if (particle.alive) ++slot;
    }
    // Cuts off a last slot whose newborn died. A list already above a lowered limit is left as it
    // is, because `slot` starts at its size.
    particles.resize(slot);
    // Only the fraction is carried over. With 7.4 due and room for three, 4.4 remain after
    // spawning and 0.4 is kept, so a full set does not save up a burst.
    accumulated -= std::floor(accumulated);
    lastStep = now;
    if (profiler) profiler(kStepProfileCategory, TimeLib::Ticks() - started);
}

void ParticleSet::ResolveIcons(const IconFrameFinder& find) {
    // The frames are found afresh each time, so an icon that has since been loaded is picked up.
    // Without an icon generator or a finder the map stays empty.
    iconFrames.clear();
    if (!generators[kIconSlot] || !find) return;
    std::vector<std::string_view> states{""};
    if (const Generator* state = generators[kIconStateSlot].get()) {
        states.clear();
        for (const Weighted<std::string>& choice : state->A<WeightedTexts>()) states.push_back(choice.item);
    }
    for (const uint32_t resource : IconResources()) {
        for (const std::string_view state : states) {
            if (const std::optional<IconFrame> frame = find(resource, state)) {
                // Two resources and three states make six lookups, and a pair that is not found
                // gets no entry. For a pair listed twice, `emplace` keeps the first frame.
                iconFrames.emplace(std::pair{resource, std::string(state)}, *frame);
            }
        }
    }
}

std::vector<uint32_t> ParticleSet::IconResources() const {
    std::vector<uint32_t> resources;
    if (const Generator* icon = generators[kIconSlot].get()) {
        for (const Weighted<ResourceId>& choice : icon->A<WeightedResources>()) resources.push_back(choice.item);
    }
    return resources;
}

void ParticleSet::ReadParticles(ParticleSetData& out) const {
    // The pointer leads into the set's own list and holds only until a step or a reset changes it.
    out.particles = particles.data();
    out.liveCount = live;
    if (!transform) return;
    out.flags |= ParticleSetData::kHasTransform;
    out.transform = *transform;
}

void ParticleSet::Compact() {
    // `live` counts the particles that are alive, so equal numbers mean that there is nothing to
    // remove. This relies on each death lowering the count exactly once.
    if (static_cast<size_t>(live) >= particles.size()) return;
    std::erase_if(particles, [](const Particle& particle) { return !particle.alive; });
}

void ParticleSet::Spawn(Particle& particle, float now, float elapsed) {
    particle = Particle();
    ++live;
    accumulated -= 1;
    particle.alive = true;
    // Spreads the births over the step, the oldest first. At rate 2 with 1 elapsed and 2 due, the
    // first particle is left with 1 due and gets age 0.5, the second age 0. As `lastUpdate` is the
    // birth too, the update that follows moves each by its own age.
    const float age = rate > 0 ? elapsed * (accumulated / rate) : 0;
    particle.birth = particle.lastUpdate = now - age;
    // By default a particle lives as long as the rate needs to fill the set: a limit of 100 at
    // rate 5 gives 20.
    particle.lifespan = Number(kLifespanSlot, rate > 0 ? limit / rate : 0);
    particle.fade = Number(kFadeSlot, 0);
    particle.fadeIn = Number(kFadeInSlot, 0);
    particle.position = Vector(kPositionSlot, {});
    particle.velocity = Vector(kVelocitySlot, {});
    // The color slot has two meanings: with a gradient its generator gives a number, the position
    // along it; without one it gives the color itself.
    if (gradient) {
        particle.gradient = gradient;
        particle.color.position = Number(kColorSlot, 0);
        particle.colorChange = Number(kColorChangeSlot, 0);
    } else {
        particle.color.rgba = generators[kColorSlot] ? GenerateColor(*generators[kColorSlot], random) : kOpaqueWhite;
    }
    particle.extra = Number(kExtraSlot, 0);
    // Friction above 1 would make the base of the power in `Move` negative.
    particle.friction = std::clamp(Number(kFrictionSlot, 0), 0.0f, 1.0f);
    const GeneratorVector scale = Vector(kScaleSlot, {1, 1, 1});
    particle.scale = {scale[0], scale[1]};
    const GeneratorVector grow = Vector(kGrowSlot, {});
    particle.grow = {grow[0], grow[1]};
    particle.rotation = Number(kRotationSlot, 0);
    particle.spin = Number(kSpinSlot, 0);
    SpawnIcon(particle);
}

void ParticleSet::SpawnIcon(Particle& particle) {
    const Generator* icon = generators[kIconSlot].get();
    if (!icon) return;
    const std::string_view state =
        generators[kIconStateSlot] ? GenerateText(*generators[kIconStateSlot], random) : std::string_view();
    // State and resource are drawn before the lookup, so the random sequence does not depend on
    // which icons are loaded.
    const ResourceId resource = GenerateResource(*icon, random);
    // An icon that is not loaded yet leaves the particle to be drawn as a point.
    const auto found = iconFrames.find(std::pair{static_cast<uint32_t>(resource), std::string(state)});
    if (found == iconFrames.end()) return;
    particle.icon = found->second.handle;
    particle.iconWidth = found->second.width;
    particle.iconHeight = found->second.height;
}

void ParticleSet::Update(Particle& particle, float now) {
    if (!particle.alive) return;
    const float age = now - particle.birth;
    // A particle still lives at exactly its lifespan. Each death pairs `Cleanup` with lowering
    // `live`, which `Compact` depends on.
    if (age > particle.lifespan) {
        particle.Cleanup();
        --live;
        return;
    }
    float alpha = 1;
    // With lifespan 10 and fade 4, age 8 gives 0.5. Where fading in and fading out overlap, the
    // two factors multiply.
    if (particle.fade > 0) alpha = std::clamp((particle.lifespan - age) / particle.fade, 0.0f, 1.0f);
    if (particle.fadeIn > 0) alpha *= std::clamp(age / particle.fadeIn, 0.0f, 1.0f);
    const float dt = now - particle.lastUpdate;
    if (particle.gradient) {
        particle.color.position += particle.colorChange * dt;
        particle.displayColor = particle.gradient->Interpolate(particle.color.position);
    } else {
        particle.displayColor = particle.color.rgba;
    }
    // The shown color starts from the particle's own color in each update, so fading does not
    // build up from step to step. An alpha of 0.5 becomes 128.
    if (alpha < kFullAlpha) {
        const auto faded = static_cast<uint8_t>(std::clamp(static_cast<int>(alpha * 255 + 0.5f), 0, 255));
        particle.displayColor = ColorMultiply(particle.displayColor, kOpaqueWhite.WithAlpha(faded));
    }
    Move(particle, dt);
    if (particle.icon != kNoParticleIcon) Turn(particle, dt);
    // The position is tested after the move, so a particle born outside the bounds and not carried
    // back in dies in the step that spawned it.
    if (!Within(particle.position, bound1, bound2)) {
        particle.Cleanup();
        --live;
        return;
    }
    particle.lastUpdate = now;
}

void ParticleSet::Turn(Particle& particle, float dt) {
    // Rotation and scale advance before the matrix is made, so it shows the end of the step. At 90
    // degrees with scales 2 and 1 the matrix is 0, 2, 0, -1, 0, 0.
    particle.rotation = FoldRotation(particle.rotation + particle.spin * dt);
    particle.scale[0] += particle.grow[0] * dt;
    particle.scale[1] += particle.grow[1] * dt;
    const auto [sine, cosine] = SineCosine(particle.rotation);
    particle.transform = {cosine * particle.scale[0], sine * particle.scale[0],   0,
                          -sine * particle.scale[1],  cosine * particle.scale[1], 0};
}

void ParticleSet::Move(Particle& particle, float dt) {
    const auto advance = [&](float h) {
        for (size_t axis = 0; axis < 3; ++axis) {
            const float acceleration = gravity[axis] + particle.drift[axis];
            // The position moves by the mean velocity of the sub-step and so must come before the
            // velocity changes. Velocity 4 with acceleration 2 over 1 moves by 5 and ends at
            // velocity 6.
            particle.position[axis] += (particle.velocity[axis] + acceleration * h / 2) * h;
            particle.velocity[axis] += acceleration * h;
        }
    };
    // Under constant acceleration one advance is exact for any length, so sub-steps are needed
    // only for friction or newly drawn drift.
    if (!generators[kDriftSlot] && particle.friction == 0) return advance(dt);
    for (float remaining = dt; remaining > 0;) {
        // A time of 10 is cut into 5, 2.5, 1, 1 and 0.5: a long gap costs few sub-steps, and its
        // end is followed finely.
        const float h = remaining > kLongSubStep ? remaining / 2 : std::min(remaining, 1.0f);
        if (particle.friction != 0) {
            // The power makes the loss independent of how the time is cut: friction 0.5 keeps a
            // quarter over 2, as it does over twice 1. Friction 1 stops the particle's velocity
            // and clears its drift.
            const float keep = std::pow(1 - particle.friction, h);
            for (size_t axis = 0; axis < 3; ++axis) {
                particle.velocity[axis] *= keep;
                particle.drift[axis] *= keep;
            }
        }
        if (generators[kDriftSlot]) {
            const GeneratorVector drift = GenerateVector(*generators[kDriftSlot], random);
            // Drift adds up as an acceleration, with a new draw for each sub-step weighted by its
            // length.
            for (size_t axis = 0; axis < 3; ++axis) particle.drift[axis] += drift[axis] * h;
        }
        advance(h);
        remaining -= h;
    }
}

}  // namespace orvak::client
