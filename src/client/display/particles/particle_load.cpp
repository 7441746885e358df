// The particle sets of a frame, stepped side by side.

#include "client/display/particles/particle_load.h"

#include <algorithm>

#include "utils/scheduling/time_lib.h"

namespace orvak::client {

// Hands a frame's sets to the threaded load it derives from. The list, the clock and the tick are
// stored before `Run`, because `RunItem` reads them from the members. Ten sets make its last two
// arguments 4 and 2; three sets make them 3 and 1.
void ParticleLoad::Step(std::span<ParticleSet* const> sets, float now, float tick) {
    if (sets.empty()) return;
    pending.assign(sets.begin(), sets.end());
    stepTime = now;
    tickLength = tick;
    const int count = static_cast<int>(pending.size());
    Run(0, 0, std::min(count, kMostWorkers), std::max(1, count / 4));
}

void ParticleLoad::Prepare(uintptr_t, uintptr_t) {
    passClock = stepTime;
    next = 0;
    threadOf = {};
    if (profiler) passStarted = TimeLib::Ticks();
}

void ParticleLoad::OnFinish() {
    if (profiler) profiler(kPassProfileCategory, TimeLib::Ticks() - passStarted);
}

std::vector<std::thread::id> ParticleLoad::LastThreads() const {
    std::vector<std::thread::id> used;
    // Entries that no worker wrote since `Prepare` still hold the default id, so they are left
    // out.
    for (const std::thread::id thread : threadOf) {
        if (thread != std::thread::id()) used.push_back(thread);
    }
    return used;
}

}  // namespace orvak::client
