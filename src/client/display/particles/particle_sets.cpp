// The client's particle sets, kept by movable and stepped together.

#include "client/display/particles/particle_sets.h"

#include <algorithm>
#include <ctime>
#include <iterator>

#include "icons/effects/effect_records.h"
#include "utils/bytes/byte_reader.h"
#include "utils/diagnostics/debug_io.h"

namespace orvak::client {

// Keeps the set of each movable in `sets`, and in `active` the clock at which those to be stepped
// were made or last shown. Every key of `active` must also be in `sets`, because `StepAll` and
// `Sweep` look it up with `at`. `Apply` makes or updates a set, `Use` marks it as shown, and
// `Sweep` removes only the active entry, so a later `Use` brings the set back with its particles.
void ParticleSets::Apply(Cid owner, uint32_t setId, ByteView record, uint32_t build, float now) {
    const Key key = KeyOf(owner);
    if (setId == kNone) {
        sets.erase(key);
        active.erase(key);
        return;
    }
    ByteReader in(record);
    const std::optional<ParticleSetRecord> read = ReadParticleSetRecord(in, build);
    if (!read) {
        InternalBugPrinter("Unreadable particle set %u\n", setId);
        return;
    }
    std::shared_ptr<ParticleSet>& set = sets[key];
    // Only a movable that had no set becomes active here; a set replaced under another id keeps
    // the activity of the old one.
    if (!set) active[key] = now;
    // A display list may still hold the old set through `Use`, so its particles are cleared before
    // the pointer is replaced.
    if (set && set->Id() != setId) set->Reset();
    if (!set || set->Id() != setId) {
        // A set's chances are its own: the time and where it lives, unless the client chooses the seeds.
        const auto seed =
            seeds ? seeds() : static_cast<uint32_t>(std::time(nullptr) ^ reinterpret_cast<uintptr_t>(&set));
        set = std::make_shared<ParticleSet>(setId, seed, now);
    }
    set->Apply(*read);
}

const ParticleSet* ParticleSets::Find(Cid owner) const {
    const auto found = sets.find(KeyOf(owner));
    return found == sets.end() ? nullptr : found->second.get();
}

std::shared_ptr<const ParticleSource> ParticleSets::Use(Cid owner, float now) {
    const Key key = KeyOf(owner);
    const auto found = sets.find(key);
    if (found == sets.end()) return nullptr;
    active[key] = now;
    return found->second;
}

std::vector<uint32_t> ParticleSets::IconResources(Cid owner) const {
    const ParticleSet* set = Find(owner);
    return set ? set->IconResources() : std::vector<uint32_t>();
}

std::vector<uint32_t> ParticleSets::AllIconResources() const {
    std::vector<uint32_t> all;
    for (const auto& [owner, set] : sets) std::ranges::copy(set->IconResources(), std::back_inserter(all));
    return all;
}

bool ParticleSets::StepAll(float now, float tick, const ParticleSet::IconFrameFinder& findFrame) {
    // A pass at the same clock would find nothing to do.
    if (active.empty() || now == load.PassClock()) return false;
    frame.clear();
    for (const auto& [key, shown] : active) {
        ParticleSet& set = *sets.at(key);
        // Icons and profiler are set before `load.Step`, as the workers read both.
        set.ResolveIcons(findFrame);
        set.profiler = profiler;
        frame.push_back(&set);
    }
    load.profiler = profiler;
    load.Step(frame, now, tick);
    return true;
}

void ParticleSets::Sweep(float now) {
    std::erase_if(active, [&](const auto& entry) {
        const auto& [key, shown] = entry;
        if (shown >= now) return false;
        const ParticleSet& set = *sets.at(key);
        const bool finished = set.LiveCount() == 0 && set.SpawnRate() == 0;
        // Shown at 50, a set that still has particles stays at clock 150 and leaves at 151.
        return finished || now - shown > kUnseenLimit;
    });
}

}  // namespace orvak::client
