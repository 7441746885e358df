#pragma once

#include <chrono>

#include "server/model/world/world.h"
#include "server/procs/proc_frame.h"

// A proc that loops for long without sleeping is made to give way. Each loop jump counts against the frame's budget; a
// proc in the background has a small one, and looks at the clock whenever that is spent.

namespace orvak::server {

/// How long a proc may loop before it is suspected of looping for ever, and how long each slice of it runs after that.
/// A harness that runs worlds made to break the server lowers both, so that a world whose every proc loops still loads
/// in a moment; the server never changes them.
struct LoopLimits {
    uint32_t checkedBudget = 0xFFFFF;  ///< Loop jumps before the switch to the background.
    std::chrono::milliseconds backgroundSlice{50};
};

[[gnu::visibility("hidden")]] extern LoopLimits loopLimits;

inline uint32_t InitialLoopBudget() {
    return world.header.flags.Has(WorldFlag::kNoLoopChecks) ? UINT32_MAX : loopLimits.checkedBudget;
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
