/*
 * Keeps track of the procs that run and of those that have left to sleep or to wait for a reply.
 * Running frames are linked through `caller` from the innermost outwards; once detached, a frame
 * is linked through `waiter` to the callers that sleep along with it. Unwinding only sets
 * interrupts on frames and leaves the ending to the interpreter. Searches go through the running
 * chain first, then the reply waits and the sleepers.
 */
#include "server/procs/call_stack.h"

#include "server/model/values/strings.h"
#include "server/procs/execution.h"
#include "server/procs/reply_waits.h"
#include "server/procs/scheduler.h"

namespace orvak::server {
namespace {

// A frame without extras has no instance id, so it matches none, not even 0.
bool HasInstanceId(const ProcFrame& frame, uint32_t instanceId) {
    const FrameExtras* extras = frame.FindExtras();
    return extras && extras->instanceId == instanceId;
}

/// The caller that sleeps along with this frame, if any does.
ProcFrame* WaiterOf(const ProcFrame& frame) {
    ProcFrame* caller = frame.caller;
    // A frame that runs by itself holds nobody up, and a caller that is already detached has been
    // accounted for.
    if (!caller || frame.flags.Has(CallFlag::kByItself) || caller->interrupts.Has(Interrupt::kDetached)) return nullptr;
    // A caller reached through C++ can sleep only if its instruction announced that with
    // `CallingOut`.
    if (frame.duties.Has(ExitDuty::kNativeCaller) && !caller->callingOut) return nullptr;
    const FrameExtras* extras = caller->FindExtras();
    return frame.layout->isWaitedFor || (extras && extras->waitDepth > 0) ? caller : nullptr;
}

SourcePosition CurrentPosition() {
    return callStack.running ? ErrorPositionOf(*callStack.running) : SourcePosition();
}

}  // namespace

CallStack callStack;

SourcePosition ErrorPositionOf(const ProcFrame& frame) {
    if (&frame != callStack.settingUp) return PositionOf(frame);
    // An outermost proc that is still being set up has no calling line, so the position is empty.
    return frame.caller ? PositionOf(*frame.caller) : SourcePosition();
}

bool DetachProc(ProcFrame& frame) {
    if (frame.interrupts.Has(Interrupt::kDetached)) return false;
    for (ProcFrame* next = &frame; next; next = next->waiter) {
        // The chain ends at the first caller that does not wait. If A calls B and B calls C, and
        // only B waits for C, then C gets B as its waiter, both are detached, and A goes on.
        next->waiter = WaiterOf(*next);
        next->interrupts.Set(Interrupt::kDetached);
    }
    return true;
}

void DiscardDetachedProc(ProcFrame& frame) {
    for (ProcFrame* next = &frame; next;) {
        // The step to the waiter is taken first, because the frame may be freed below.
        ProcFrame& discarded = *std::exchange(next, next->waiter);
        if (discarded.interrupts.Has(Interrupt::kDetached)) {
            // It is still in the running chain, and is freed when it leaves that.
            discarded.interrupts = Interrupt::kUnwind;
        } else {
            ReleaseFrameContents(discarded);
            FreeFrame(discarded);
        }
    }
}

void UnwindCallerFrames() {
    if (!callStack.running) return;
    for (ProcFrame* frame = callStack.running->caller; frame; frame = frame->caller) {
        frame->interrupts.Set(Interrupt::kUnwind);
    }
}

void UnwindCallersAboveErrorFloor() {
    // If the running proc is the floor itself, the walk would start above it, never meet it, and
    // unwind callers that must be spared.
    if (!callStack.running || callStack.running == callStack.errorFloor) return;
    for (ProcFrame* frame = callStack.running->caller; frame && frame != callStack.errorFloor; frame = frame->caller) {
        frame->interrupts.Set(Interrupt::kUnwind);
    }
}

// The floor is left out because errors above it do not reach it.
bool IsRunningFrameEnding() {
    const ProcFrame* frame = callStack.running;
    return frame && frame != callStack.errorFloor &&
           frame->interrupts.Has({Interrupt::kUnwind, Interrupt::kException, Interrupt::kCrashed});
}

void UnwindAllFrames() {
    UnwindCallerFrames();
    if (callStack.running) callStack.running->interrupts.Set(Interrupt::kUnwind);
}

ProcFrame* FindRunningFrame(const std::function<bool(ProcFrame&)>& visit) {
    for (ProcFrame* frame = callStack.running; frame; frame = frame->caller) {
        // Detached frames count as sleeping or waiting, not as running, even while they are still
        // in the chain.
        if (!frame->interrupts.Has(Interrupt::kDetached) && visit(*frame)) return frame;
    }
    return nullptr;
}

ProcFrame* FindFrame(const std::function<bool(ProcFrame&)>& visit) {
    if (ProcFrame* running = FindRunningFrame(visit)) return running;
    ProcFrame* found = nullptr;
    const auto search = [&](ProcFrame* frame) {
        // Follows `waiter`, as one queued frame stands for its whole sleeping chain. Once
        // something is found, the searches that remain do nothing.
        for (; frame && !found; frame = frame->waiter) found = visit(*frame) ? frame : nullptr;
    };
    for (const ReplyWait& wait : ReplyWaits()) search(wait.context);
    Sleepers().ForEach([&](ProcFrame& sleeper) { search(&sleeper); });
    return found;
}

ProcFrame* FindProcContextById(uint32_t instanceId) {
    return FindFrame([instanceId](const ProcFrame& frame) { return HasInstanceId(frame, instanceId); });
}

// Unlike `FindProcContextById`, this also accepts a detached frame that has not left the chain
// yet, but finds no sleeper outside it.
std::optional<std::span<Value>> ProcArgsOfInstance(uint32_t instanceId) {
    for (ProcFrame* frame = callStack.running; frame; frame = frame->caller) {
        if (HasInstanceId(*frame, instanceId)) return frame->Arguments();
    }
    return std::nullopt;
}

MemoryUsage ProcMemoryStats() {
    constexpr uint32_t kFrameBytes = 148;
    constexpr uint32_t kContextBytes = 140;
    constexpr uint32_t kValueBytes = 8;
    constexpr uint32_t kWaitBytes = 28;

    const auto waits = static_cast<uint32_t>(ReplyWaits().size());
    MemoryUsage usage{waits, waits * kWaitBytes};
    // The visitor returns false each time, so that every frame is counted. One with 2 arguments
    // and 10 stack slots adds 148 + 140 + 12 * 8 = 384 bytes.
    FindFrame([&](const ProcFrame& frame) {
        const uint32_t stackSlots = frame.layout->firstConstantSlot - frame.layout->firstStackSlot;
        ++usage.count;
        usage.bytes += kFrameBytes + kContextBytes + (frame.argCount + stackSlots) * kValueBytes;
        return false;
    });
    return usage;
}

std::optional<ProcInstance> DescribeProcInstance(uint32_t instanceId) {
    const ProcFrame* frame = FindProcContextById(instanceId);
    if (!frame) return std::nullopt;
    // Only the innermost frame counts as running here; a caller further out gives false.
    return ProcInstance{frame->layout->id, frame == callStack.running};
}

std::string_view GetCurrentProcFile() {
    return StringText(CurrentPosition().file);
}

uint32_t GetCurrentProcLine() {
    return CurrentPosition().line;
}

// While a call is being set up this already names the new proc, whereas the file and line are
// still those of its caller.
std::string_view GetCurrentProcName() {
    return StringText(callStack.running ? callStack.running->layout->name : kNoId);
}

}  // namespace orvak::server
