#pragma once

#include <cstdint>

#include "platform/clocks.h"
#include "utils/scheduling/global_timer.h"

namespace orvak::client {

class ZalkClientCore;

/// The client's periodic work, and its orderly end. The front end calls the tick from its own timer; the client keeps
/// a timer of its own with the same body, pushed back by every tick, so it only fires when no tick came for a whole
/// interval. Client thread only.
class ClientTick {
public:
    static constexpr uint32_t kDefaultIntervalMicroseconds = 100000;
    static constexpr int kMostShutdownPolls = 20;

    explicit ClientTick(ZalkClientCore& client);

    void Start();
    void Stop();
    void Tick();
    /// The world's tick lags, from its tick-lag message.
    void SetTickLags(uint32_t serverMilliseconds, uint32_t clientMilliseconds);

    /// Starts the shutdown; a second call while one runs finishes it.
    void StartShutdown();
    /// The world's state is being cleared: a shutdown under way is forgotten.
    void ClearShutdown();
    int ShutdownState() const { return shutdownState; }
    /// The world's clock starts again from 0 now, as for a client that has seen no world.
    void ResetClock();

    /// Set by whatever changes what the map shows.
    bool redraw = false;
    uint32_t counter = 0;
    uint32_t intervalMicroseconds = kDefaultIntervalMicroseconds;
    uint32_t serverTickLagMicroseconds = kDefaultIntervalMicroseconds;
    uint32_t clientTickLagMilliseconds = 100;

private:
    /// Advances the world's clock, its animations and glides.
    void StepWorld();
    /// Whether the map must be drawn again, for a change to it or to what the front end was told; clears the marks.
    bool TakeRedraw();
    /// Tells the front end what the main map shows, after the view changed.
    void NotifyViewChanged();
    /// The state sweep, and the release of what it let go.
    void SweepWorld();
    void PollShutdown();
    bool NothingPending() const;

    ZalkClientCore& client;
    GlobalTimer timer;
    GlobalTimer shutdownPoll;
    int shutdownState = 0;
    /// When the world's clock was last at 0.
    platform::MonotonicTime clearTime{};
};

}  // namespace orvak::client
