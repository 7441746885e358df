#pragma once

#include <algorithm>
#include <chrono>

#include "server/model/world/world.h"
#include "server/procs/proc_frame.h"

// A proc that loops for long without sleeping is made to give way. Each loop jump counts against the frame's budget; a
// proc in the background has a small one, and looks at the clock whenever that is spent. A proc that loops also hears
// that the program is ending, as a wait does: its budget is spent a stretch at a time, and between two stretches it
// looks, and at the next turn whenever a look is due, however long each turn takes.

namespace orvak::server {

/// How long a proc may loop before it is suspected of looping for ever, and how long each slice of it runs after that.
/// A harness that runs worlds made to break the server lowers both, so that a world whose every proc loops still loads
/// in a moment; the server never changes them.
struct LoopLimits {
    uint32_t checkedBudget = 0xFFFFF;  ///< Loop jumps before the switch to the background.
    std::chrono::milliseconds backgroundSlice{50};
};

[[gnu::visibility("hidden")]] extern LoopLimits loopLimits;

/// Loop jumps between two looks at whether the program is ending. Small enough that a loop whose every turn builds a
/// long text looks often, large enough that a look costs a loop nothing that can be measured.
inline constexpr uint32_t kJumpsBetweenLooks = 0x4000;

/// The loop jumps that a frame in the foreground may make before it is suspected of looping for ever: with the world's
/// loop checks turned off, so many that it is in effect never.
inline uint32_t WholeLoopBudget() {
    return world.header.flags.Has(WorldFlag::kNoLoopChecks) ? UINT32_MAX : loopLimits.checkedBudget;
}

/// The first stretch of the budget, which a frame starts with.
inline uint32_t InitialLoopBudget() {
    return std::min(WholeLoopBudget(), kJumpsBetweenLooks);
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
    if (FrameExtras* extras = frame.FindExtras()) extras->loopJumpsTaken = 0;
    if (IsInBackground(frame)) StartSlice(frame);
}

/// For one whose budget, or the stretch of it, is spent. False when it has been put to sleep instead, or is to end with
/// the program.
bool RenewLoopBudget(ProcFrame& frame);

}  // namespace orvak::server
