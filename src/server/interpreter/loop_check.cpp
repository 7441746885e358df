#include "server/interpreter/loop_check.h"

#include <chrono>

#include "server/model/hosting/server_log.h"
#include "server/model/world.h"
#include "server/procs/runtime_errors.h"
#include "server/procs/scheduler.h"

namespace orvak::server {
namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kCheckedLoopBudget = 0xFFFFF;
constexpr uint32_t kBackgroundLoopBudget = 10;
constexpr std::chrono::milliseconds kBackgroundSlice(50);

bool IsInBackground(const ProcFrame& frame) {
    const FrameExtras* extras = frame.FindExtras();
    return frame.layout->isBackground || (extras && extras->sliceDeadline);
}

void SwitchToBackground(ProcFrame& frame) {
    ServerLogPrintf(
        "Infinite loop suspected--switching proc to background.\nIf it is not an infinite loop, either do 'set "
        "background=1' or set world.loop_checks=0.\n");
    ServerLogPrintf("%s", FormatCallStack(StackDetail::kFull).c_str());
    frame.Extras().sliceDeadline = Clock::now();
}

}  // namespace

uint32_t InitialLoopBudget() {
    return world.header.flags.Has(WorldFlag::kNoLoopChecks) ? UINT32_MAX : kCheckedLoopBudget;
}

void ResetLoopBudget(ProcFrame& frame) {
    frame.loopBudget = InitialLoopBudget();
    if (!IsInBackground(frame)) return;
    frame.loopBudget = kBackgroundLoopBudget;
    frame.Extras().sliceDeadline = Clock::now() + kBackgroundSlice;
}

bool RenewLoopBudget(ProcFrame& frame) {
    if (!IsInBackground(frame)) {
        SwitchToBackground(frame);
    } else if (Clock::now() <= frame.Extras().sliceDeadline) {
        frame.loopBudget = kBackgroundLoopBudget;
        return true;
    }
    SleepFrame(frame, 0);
    return false;
}

}  // namespace orvak::server
