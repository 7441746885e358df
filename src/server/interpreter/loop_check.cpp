#include "server/interpreter/loop_check.h"

#include <algorithm>
#include <chrono>

#include "server/model/hosting/run_requests.h"
#include "server/model/hosting/server_log.h"
#include "server/model/world/world.h"
#include "server/procs/runtime_errors.h"
#include "server/procs/scheduler.h"

namespace orvak::server {
namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kBackgroundLoopBudget = 10;

void SwitchToBackground(ProcFrame& frame) {
    ServerLogPrintf(
        "Infinite loop suspected--switching proc to background.\nIf it is not an infinite loop, either do 'set "
        "background=1' or set world.loop_checks=0.\n");
    ServerLogPrintf("%s", FormatCallStack(StackDetail::kFull).c_str());
    frame.Extras().sliceDeadline = Clock::now();
}

}  // namespace

LoopLimits loopLimits;

/// A slice ends by the next tick, so that the tick is never late for it.
void StartSlice(ProcFrame& frame) {
    frame.loopBudget = kBackgroundLoopBudget;
    const Clock::time_point end = Clock::now() + loopLimits.backgroundSlice;
    frame.Extras().sliceDeadline = std::min(end, NextTickDue().value_or(end));
}

bool RenewLoopBudget(ProcFrame& frame) {
    if (!IsInBackground(frame)) {
        SwitchToBackground(frame);
    } else if (Clock::now() <= frame.Extras().sliceDeadline) {
        frame.loopBudget = kBackgroundLoopBudget;
        return true;
    }
    GiveWay(frame);
    return false;
}

}  // namespace orvak::server
