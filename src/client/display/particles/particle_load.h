#pragma once

#include <array>
#include <span>
#include <thread>
#include <vector>

#include "api/client_profile.h"
#include "client/display/particles/particle_set.h"
#include "utils/containers/flags.h"
#include "utils/scheduling/threaded_load.h"

namespace orvak::client {

/// Steps the particle sets of a frame on worker threads, each set on one worker. The workers are kept from one frame to
/// the next, so a frame does not pay for starting threads. Owner's thread only; `Step` returns when every set is done.
class ParticleLoad final : public ZalkThreadedLoad {
public:
    static constexpr int kMostWorkers = 4;

    ~ParticleLoad() override { Shutdown(); }

    /// Brings every set to `now`; `tick` is the world's tick length.
    void Step(std::span<ParticleSet* const> sets, float now, float tick);
    /// The client clock of the last pass; below any clock before the first.
    float PassClock() const { return passClock; }
    /// The threads that took part in the last step, by worker.
    std::vector<std::thread::id> LastThreads() const;
    /// While set, each pass adds its time to the profile.
    ParticleSet::Profiler profiler;
    static constexpr unsigned kPassProfileCategory = ToUnderlying(ClientProfileCategory::kParticlesTotal);

private:
    void Prepare(uintptr_t, uintptr_t) override;
    void OnFinish() override;
    Batch TakeWork() override { return TakeFromRange(next, static_cast<int>(pending.size())); }
    void RunItem(int item) override { pending[static_cast<size_t>(item)]->Step(stepTime, tickLength); }
    void ThreadStart(int worker) override { threadOf[static_cast<size_t>(worker)] = std::this_thread::get_id(); }

    std::vector<ParticleSet*> pending;
    int next = 0;
    float stepTime = 0;
    float tickLength = 0;
    float passClock = -1.0f;
    uint64_t passStarted = 0;
    /// Each worker writes its own entry, before the owner reads them all.
    std::array<std::thread::id, kMostWorkers> threadOf{};
};

}  // namespace orvak::client
