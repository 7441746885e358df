#pragma once

#include <string_view>

#include "server/procs/proc_frame.h"

// This folder's calls upward into the interpreter, which defines them.

namespace orvak::server {

/// The proc, made ready to run on first use. Null when there is no such proc.
FrameLayout* PrepareProc(ProcId proc);

/// Runs a new frame until it ends or is detached, and takes it over. Gives its result, or what `.` holds when it falls
/// asleep, with a reference. `fault`, unless empty, is raised in it as a runtime error before anything else. No
/// `QXException` comes out.
Value ExecuteProc(ProcFrame& frame, std::string_view fault = {});

/// The same for a detached frame and its waiters.
void ResumeProc(ProcFrame& frame);

/// Of the statement that the frame is at.
SourcePosition PositionOf(const ProcFrame& frame);

/// Drops what the interpreter remembers of the world's procs and types.
void ForgetPreparedProcs();

}  // namespace orvak::server
