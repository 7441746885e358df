// The client's particle sets, kept by movable and stepped together.

#include "client/display/particles/particle_sets.h"

#include <ctime>

#include "icons/effects/effect_records.h"
#include "utils/bytes/byte_reader.h"
#include "utils/diagnostics/debug_io.h"

namespace orvak::client {

void ParticleSets::Apply(Cid owner, uint32_t setId, ByteView record, uint32_t build, float now) {
    const Key key = KeyOf(owner);
    if (setId == kNone) {
        sets.erase(key);
        return;
    }
    ByteReader in(record);
    const std::optional<ParticleSetRecord> read = ReadParticleSetRecord(in, build);
    if (!read) {
        InternalBugPrinter("Unreadable particle set %u\n", setId);
        return;
    }
    std::unique_ptr<ParticleSet>& set = sets[key];
    if (set && set->Id() != setId) set->Reset();
    if (!set || set->Id() != setId) {
        // A set's chances are its own: the time and where it lives, unless the client chooses the seeds.
        const auto seed =
            seeds ? seeds() : static_cast<uint32_t>(std::time(nullptr) ^ reinterpret_cast<uintptr_t>(&set));
        set = std::make_unique<ParticleSet>(setId, seed, now);
    }
    set->Apply(*read);
}

const ParticleSet* ParticleSets::Find(Cid owner) const {
    const auto found = sets.find(KeyOf(owner));
    return found == sets.end() ? nullptr : found->second.get();
}

void ParticleSets::StepAll(float now, float tick) {
    frame.clear();
    for (const auto& [owner, set] : sets) frame.push_back(set.get());
    load.Step(frame, now, tick);
}

}  // namespace orvak::client
