#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace orvak::server {

/// How much of its ticks a world uses, in percent, and how many map updates to leave out when that is too much.
class TickLoad {
public:
    /// Whether this tick leaves its map updates out. Ask once a tick.
    bool TakeSkip();

    /// A tick that sent maps, with its usage before and after that.
    void RecordSendingTick(float beforeMaps, float total, uint32_t tickMilliseconds);
    void RecordSkippingTick(float total) { wholeTicks.Add(total); }

    float WorldCpu() const { return wholeTicks.Average(); }
    float MapCpu() const { return wholeTicks.Average() - ticksBeforeMaps.Average(); }

private:
    class RecentSamples {
    public:
        void Add(float sample) { samples[next++ % samples.size()] = sample; }
        float Average() const;

    private:
        std::array<float, 16> samples{};
        size_t next = 0;
    };

    RecentSamples ticksBeforeMaps;
    RecentSamples wholeTicks;
    int skipsLeft = 0;
};

}  // namespace orvak::server
