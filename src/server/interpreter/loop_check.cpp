#include "server/interpreter/loop_check.h"

#include <algorithm>
#include <chrono>

#include "platform/io/input_during_waits.h"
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

namespace {

/// The next stretch of the frame's budget; false once the whole budget is spent.
bool TakeNextStretch(ProcFrame& frame) {
    uint32_t& taken = frame.Extras().loopJumpsTaken;
    const uint32_t left = WholeLoopBudget() - InitialLoopBudget() - taken;
    if (left == 0) return false;
    frame.loopBudget = std::min(left, kJumpsBetweenLooks);
    taken += frame.loopBudget;
    return true;
}

/// Past the moment by which the waits of an ending program end, the procs that run end too; the loop takes its next
/// step from the frame, which will not run it.
bool IsCutWhileRunning(ProcFrame& frame) {
    if (!platform::LookWhileRunning()) return false;
    frame.loopBudget = kJumpsBetweenLooks;
    return true;
}

}  // namespace

bool RenewLoopBudget(ProcFrame& frame) {
    // A look at a turn whose stretch is not spent, which the program's end or input that came asked for.
    if (frame.loopBudget != 0) return !IsCutWhileRunning(frame);
    if (!IsInBackground(frame)) {
        if (IsCutWhileRunning(frame)) return false;
        if (TakeNextStretch(frame)) return true;
        SwitchToBackground(frame);
    } else if (Clock::now() <= frame.Extras().sliceDeadline) {
        frame.loopBudget = kBackgroundLoopBudget;
        return true;
    }
    GiveWay(frame);
    return false;
}

}  // namespace orvak::server
