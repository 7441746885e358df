#pragma once

#include "server/procs/proc_frame.h"

// A proc that loops for long without sleeping is made to give way. Each loop jump counts against the frame's budget; a
// proc in the background has a small one, and looks at the clock whenever that is spent.

namespace orvak::server {

uint32_t InitialLoopBudget();

/// For a frame that starts or wakes.
void ResetLoopBudget(ProcFrame& frame);

/// For one whose budget is spent. False when it has been put to sleep instead.
bool RenewLoopBudget(ProcFrame& frame);

}  // namespace orvak::server
