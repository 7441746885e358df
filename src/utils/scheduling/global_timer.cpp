#include "utils/scheduling/global_timer.h"

#include <utility>

namespace orvak {

void GlobalTimer::Start(TimeValue interval, TimerMode mode, TimeLib::Callback callback) {
    Abort();
    id = timers.AddTimer(interval, mode, [this, mode, callback = std::move(callback)] {
        if (mode == TimerMode::kOneShot) Abort();
        callback ? callback() : TimerFired();
    });
}

void GlobalTimer::QuickCallback(TimeLib::Callback callback) {
    Start(TimeLib::NullTime(), TimerMode::kOneShot, std::move(callback));
}

void GlobalTimer::Abort() {
    if (IsRunning()) timers.RemoveTimer(std::exchange(id, kNoTimer));
}

}  // namespace orvak
