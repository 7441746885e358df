#pragma once

#include "server/procs/proc_frame.h"

// Those who want to know of every proc that runs: the profiler, the crash trace and the front end.

namespace orvak::server {

bool AreProcsObserved();

enum class ProcEntry : bool { kStart, kResumption };

/// The frame has just become the running one.
void ObserveEntry(ProcFrame& frame, ProcEntry entry);

/// It is about to end or to leave the chain.
void ObserveExit(ProcFrame& frame);

}  // namespace orvak::server
