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

/// The particle sets of the client's movables, by their movable, and the workers that step them each frame. Client
/// thread only, apart from the steps themselves.
class ParticleSets {
public:
    /// Where each new set's chances come from; by default a set's own address and the time.
    using SeedSource = std::function<uint32_t()>;

    /// What the world describes for a movable; the set id `kNone` takes its set away. A description that does not
    /// read is reported and changes nothing.
    void Apply(Cid owner, uint32_t setId, ByteView record, uint32_t build, float now);
    /// Null when the movable has none.
    const ParticleSet* Find(Cid owner) const;
    /// The movable's set, kept alive for as long as a display list shows it; null when it has none.
    std::shared_ptr<const ParticleSource> Share(Cid owner) const;
    /// Steps every set to `now`, on the workers, once the frames of their icons are found with `findFrame`; nothing
    /// when the last pass was at the same clock.
    void StepAll(float now, float tick, const ParticleSet::IconFrameFinder& findFrame = {});
    /// The icon resources that the movable's particles may take, and those of every set.
    std::vector<uint32_t> IconResources(Cid owner) const;
    std::vector<uint32_t> AllIconResources() const;
    /// While set, the steps and the passes of the workers add their times to the profile.
    ParticleSet::Profiler profiler;
    void Clear() { sets.clear(); }
    size_t Count() const { return sets.size(); }

    static constexpr uint32_t kNone = 0xFFFF;
    SeedSource seeds;
    ParticleLoad& Load() { return load; }

private:
    using Key = std::pair<CidKind, uint32_t>;
    static Key KeyOf(Cid owner) { return {owner.kind, owner.index}; }

    std::map<Key, std::shared_ptr<ParticleSet>> sets;
    std::vector<ParticleSet*> frame;
    ParticleLoad load;
};

}  // namespace orvak::client
