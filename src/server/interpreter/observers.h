#pragma once

#include "server/model/hosting/hosting_state.h"
#include "server/model/world/world.h"
#include "server/procs/proc_frame.h"
#include "utils/diagnostics/crash_trace.h"

// Those who want to know of every proc that runs: the profiler, the crash trace and the front end.

namespace orvak::server {

/// Asked at every entry and exit of C++ into the interpreter.
inline bool AreProcsObserved() {
    return world.header.flags.Has(WorldFlag::kProfiling) || orvak_crash_trace || hosting.recordsProcs;
}

enum class ProcEntry : bool { kStart, kResumption };

/// The frame has just become the running one.
void ObserveEntry(ProcFrame& frame, ProcEntry entry);

/// It is about to end or to leave the chain.
void ObserveExit(ProcFrame& frame);

}  // namespace orvak::server
