#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "server/model/every_kind/memory_report.h"
#include "server/procs/proc_frame.h"

// The procs that are running, and questions about them. World thread only, like all of this folder.

namespace orvak::server {

struct CallStack {
    ProcFrame* running = nullptr;  ///< Its `caller` links lead to the outermost.
    uint32_t depth = 0;

    /// At this depth the dispatch loop's calls go through C++, as every call does while procs are profiled or
    /// observed. Set whenever C++ enters the interpreter.
    uint32_t quickCallDepth = 0;

    /// Errors in the procs above this frame do not reach it or its callers.
    ProcFrame* errorFloor = nullptr;

    /// The world's procs are being stopped, and no new one starts.
    bool isStopping = false;

    /// The last proc that returned to C++ was ended by an error that nothing caught.
    bool nativeCallCrashed = false;

    /// Its call is binding its arguments, and has yet to run a line of it: an error now is the call's.
    const ProcFrame* settingUp = nullptr;
};

[[gnu::visibility("hidden")]] extern CallStack callStack;

/// Where the frame stands for the reports of its errors: where its caller stands while the call sets the frame up, so
/// that an error in its arguments names the line of the call rather than the first line of the proc, or no line at all.
SourcePosition ErrorPositionOf(const ProcFrame& frame);

/// Null when no proc is running.
inline Value RunningUsr() {
    return callStack.running ? callStack.running->Usr() : kNullValue;
}

/// Marks the running instruction as one that is calling procs. When one of them sleeps, the frame sleeps with it, and
/// the instruction's result is replaced by that proc's once it has ended. The C++ in between goes on at once.
class CallingOut {
public:
    explicit CallingOut(ProcFrame& frame) : frame(frame), before(std::exchange(frame.callingOut, true)) {}
    CallingOut(const CallingOut&) = delete;
    ~CallingOut() { frame.callingOut = before; }

private:
    ProcFrame& frame;
    bool before;
};

/// Makes the frame, and the callers that wait for it, leave the running chain as soon as their instructions end. The
/// frame then stands for them all in the sleep queue or a reply wait. False when it has been detached already.
[[nodiscard]] bool DetachProc(ProcFrame& frame);

/// Releases a detached frame and its waiters without running them.
void DiscardDetachedProc(ProcFrame& frame);

/// Ends every caller of the running proc, and with `UnwindAllFrames` that proc too, when their instructions end.
void UnwindCallerFrames();
void UnwindAllFrames();

/// The same for the callers that an error of the running proc can reach: those above the error floor.
void UnwindCallersAboveErrorFloor();

/// Whether the running proc is to end, or to leave for a `catch`, as soon as its instruction ends. The procs that the
/// instruction would still call are not started, so that C++ that goes on after a failed call cannot start the same
/// failing chain again and again. What runs behind an `ErrorBarrier` is apart from it.
bool IsRunningFrameEnding();

/// Every frame that runs, waits or sleeps, in that order, until `visit` returns true. Gives that frame.
ProcFrame* FindFrame(const std::function<bool(ProcFrame&)>& visit);
/// The same among the frames that run only.
ProcFrame* FindRunningFrame(const std::function<bool(ProcFrame&)>& visit);

/// The call with this instance id, wherever it is, or null.
ProcFrame* FindProcContextById(uint32_t instanceId);

/// The arguments of a call in the running chain. Write them with `ValueAssign`.
std::optional<std::span<Value>> ProcArgsOfInstance(uint32_t instanceId);

/// For the server's memory report, in its fixed figures.
MemoryUsage ProcMemoryStats();

}  // namespace orvak::server
