#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "client/display/particles/particle_load.h"
#include "client/display/particles/particle_set.h"
#include "utils/containers/byte_view.h"
#include "utils/containers/cid.h"

namespace orvak::client {

/// The particle sets of the client's movables, by their movable, and the workers that step them each frame. Only the
/// active sets are stepped: a set is active from its making, and again whenever a display list shows it; a set that
/// has finished, or that no list has shown for a while, leaves the active set at the sweep after a pass. Client thread
/// only, apart from the steps themselves.
class ParticleSets {
public:
    /// Where each new set's chances come from; by default a set's own address and the time.
    using SeedSource = std::function<uint32_t()>;

    /// What the world describes for a movable; the set id `kNone` takes its set away. A description that does not
    /// read is reported and changes nothing.
    void Apply(Cid owner, uint32_t setId, ByteView record, uint32_t build, float now);
    /// Null when the movable has none.
    const ParticleSet* Find(Cid owner) const;
    /// The movable's set for a display list that shows it at the client clock `now`, kept alive for as long as the list
    /// holds it; null when it has none. The set is active again, as of `now`.
    std::shared_ptr<const ParticleSource> Use(Cid owner, float now);
    /// Steps every active set to `now`, on the workers, once the frames of their icons are found with `findFrame`.
    /// False, and nothing done, when no set is active or the last pass was at the same clock.
    bool StepAll(float now, float tick, const ParticleSet::IconFrameFinder& findFrame = {});
    /// After a pass: takes out of the active set those last made or shown before `now` that have finished (no live
    /// particles and no spawning) or that were shown more than `kUnseenLimit` before it.
    void Sweep(float now);
    /// Whether the movable's set is stepped by the passes.
    bool IsActive(Cid owner) const { return active.contains(KeyOf(owner)); }
    /// Ten seconds, in the client clock's tenths.
    static constexpr float kUnseenLimit = 100;
    /// The icon resources that the movable's particles may take, and those of every set.
    std::vector<uint32_t> IconResources(Cid owner) const;
    std::vector<uint32_t> AllIconResources() const;
    /// While set, the steps and the passes of the workers add their times to the profile.
    ParticleSet::Profiler profiler;
    void Clear() {
        sets.clear();
        active.clear();
    }
    size_t Count() const { return sets.size(); }

    static constexpr uint32_t kNone = 0xFFFF;
    SeedSource seeds;
    ParticleLoad& Load() { return load; }

private:
    using Key = std::pair<CidKind, uint32_t>;
    static Key KeyOf(Cid owner) { return {owner.kind, owner.index}; }

    /// The movables' own references to their sets.
    std::map<Key, std::shared_ptr<ParticleSet>> sets;
    /// The active sets, each with the client clock at which it was made or last shown.
    std::map<Key, float> active;
    std::vector<ParticleSet*> frame;
    ParticleLoad load;
};

}  // namespace orvak::client
