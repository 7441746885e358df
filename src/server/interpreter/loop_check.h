#pragma once

#include "server/model/world.h"
#include "server/procs/proc_frame.h"

// A proc that loops for long without sleeping is made to give way. Each loop jump counts against the frame's budget; a
// proc in the background has a small one, and looks at the clock whenever that is spent.

namespace orvak::server {

inline uint32_t InitialLoopBudget() {
    constexpr uint32_t kCheckedLoopBudget = 0xFFFFF;
    return world.header.flags.Has(WorldFlag::kNoLoopChecks) ? UINT32_MAX : kCheckedLoopBudget;
}

/// Whether the frame runs in slices of time, as a proc set to the background or one that loops too long does.
inline bool IsInBackground(const ProcFrame& frame) {
    const FrameExtras* extras = frame.FindExtras();
    return frame.layout->isBackground || (extras && extras->sliceDeadline);
}

/// A frame in the background starts a slice.
void StartSlice(ProcFrame& frame);

/// For a frame that starts or wakes.
inline void ResetLoopBudget(ProcFrame& frame) {
    frame.loopBudget = InitialLoopBudget();
    if (IsInBackground(frame)) StartSlice(frame);
}

/// For one whose budget is spent. False when it has been put to sleep instead.
bool RenewLoopBudget(ProcFrame& frame);

}  // namespace orvak::server
