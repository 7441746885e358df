#pragma once

#include <optional>

#include "utils/scheduling/time_lib.h"

namespace orvak {

/// Owns at most one timer and removes it when destroyed: the usual way to use timers, since a member of this type can
/// never call into an owner that is gone. The callback may restart, abort or destroy the object.
class GlobalTimer {
public:
    GlobalTimer() : GlobalTimer(TimeLib::Instance()) {}
    explicit GlobalTimer(TimeLib& timers) : timers(timers) {}
    virtual ~GlobalTimer() { Abort(); }
    GlobalTimer(const GlobalTimer&) = delete;
    GlobalTimer& operator=(const GlobalTimer&) = delete;

    /// Replaces the running timer, if any. Without a callback, `TimerFired` is called.
    void Start(TimeValue interval, TimerMode mode, TimeLib::Callback callback = nullptr);
    /// Once, on the next turn of the event loop.
    void QuickCallback(TimeLib::Callback callback);
    void Abort();
    /// The new interval counts from when the old one began.
    void Adjust(TimeValue interval) { timers.AdjustTimer(id, interval, false); }

    /// A one-shot timer has already stopped when its callback runs.
    bool IsRunning() const { return id != kNoTimer; }
    /// When it is due next, or nothing when it does not run.
    std::optional<platform::MonotonicTime> Due() const { return timers.DueTime(id); }
    /// For `TimeLib::AdjustTimer` and `TimeLib::RestartTimer`.
    TimerId Id() const { return id; }

protected:
    virtual void TimerFired() {}

private:
    TimeLib& timers;
    TimerId id = kNoTimer;
};

}  // namespace orvak
