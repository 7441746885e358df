#include "server/host/tick_load.h"

#include <algorithm>
#include <numeric>

namespace orvak::server {
namespace {

constexpr float kOverloadPercent = 120;
constexpr uint32_t kMillisecondsPerSecond = 1000;

}  // namespace

float TickLoad::RecentSamples::Average() const {
    return std::accumulate(samples.begin(), samples.end(), 0.0f) / static_cast<float>(samples.size());
}

bool TickLoad::TakeSkip() {
    if (skipsLeft == 0) return false;
    --skipsLeft;
    return true;
}

void TickLoad::RecordSendingTick(float beforeMaps, float total, uint32_t tickMilliseconds) {
    ticksBeforeMaps.Add(beforeMaps);
    wholeTicks.Add(total);
    if (WorldCpu() <= kOverloadPercent || MapCpu() < 0) return;

    // Maps get no more time than the rest of the tick, but still go out once a second.
    const auto mostSkips = static_cast<float>(std::max(kMillisecondsPerSecond / tickMilliseconds, 2u) - 1);
    const float rest = ticksBeforeMaps.Average();
    skipsLeft = static_cast<int>((rest > 0 ? std::min(MapCpu() / rest, mostSkips) : mostSkips) + 0.5f);
}

}  // namespace orvak::server
