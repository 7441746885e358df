// One entry of C++ into the interpreter: it runs the dispatch loop, and sees to all that makes that loop stop.

#include <cstdint>
#include <utility>

#include "server/interpreter/dispatch.h"
#include "server/interpreter/loop_check.h"
#include "server/interpreter/observers.h"
#include "server/model/values/owned_value.h"
#include "server/procs/call_stack.h"
#include "server/procs/execution.h"
#include "server/procs/runtime_errors.h"

namespace orvak::server {
namespace {

/// With loop checks, the call that reaches this depth fails, and every one deeper.
constexpr uint32_t kRecursionLimit = 200;

// Without them, recursion is bounded only so that memory does not run out.
constexpr uint32_t kDeepestChain = 200'000;
constexpr uintptr_t kMostNativeStackBytes = 5 << 20;

/// How much deeper than the limits the world's `Error` proc may call, so that it can handle an error raised at one.
struct DepthAllowance {
    uint32_t calls = 0;
    uintptr_t nativeStackBytes = 0;
};
constexpr DepthAllowance kErrorProcAllowance{50, 512 << 10};

/// Where the native stack stood when the outermost proc was entered.
uintptr_t nativeStackBase = 0;

/// What calls may use beyond the limits now.
DepthAllowance allowance;

bool HasLoopChecks() {
    return !world.header.flags.Has(WorldFlag::kNoLoopChecks);
}

uintptr_t NativeStackPosition() {
    return reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
}

[[gnu::always_inline]] inline void BeginActivation() {
    if (!callStack.running) nativeStackBase = NativeStackPosition();
    callStack.quickCallDepth = AreProcsObserved() ? 0 : (HasLoopChecks() ? kRecursionLimit : kDeepestChain) - 1;
    dispatchLimits.loopBudget = InitialLoopBudget();
}

/// Why a call may not nest any deeper.
enum class DepthLimit : uint8_t {
    kNone,
    kLoopChecks,   ///< The world's own safety check, which the author may turn off.
    kServerLimit,  ///< What the server's memory and native stack allow, with or without that check.
};

DepthLimit ReachedDepthLimit() {
    if (callStack.depth >= kRecursionLimit + allowance.calls && HasLoopChecks()) return DepthLimit::kLoopChecks;
    const bool isTooDeep = callStack.depth >= kDeepestChain + allowance.calls ||
                           NativeStackPosition() + kMostNativeStackBytes + allowance.nativeStackBytes < nativeStackBase;
    return isTooDeep ? DepthLimit::kServerLimit : DepthLimit::kNone;
}

/// Only the world's own check may be turned off, so only its error says how.
void RaiseRecursionError(DepthLimit limit) {
    if (!FindTryFrame(callStack.running)) UnwindCallersAboveErrorFloor();
    RuntimeError(limit == DepthLimit::kLoopChecks
                     ? "Maximum recursion level reached (perhaps there is an infinite loop)\nTo avoid this safety "
                       "check, set world.loop_checks=0."
                     : "Maximum recursion level reached (perhaps there is an infinite loop)\nThe server allows no "
                       "deeper calls, even without loop checks.");
}

[[gnu::always_inline]] inline void Link(ProcFrame& frame, ProcEntry entry) {
    frame.caller = std::exchange(callStack.running, &frame);
    ++callStack.depth;
    ResetLoopBudget(frame);
    if (AreProcsObserved()) ObserveEntry(frame, entry);
}

void Unlink(ProcFrame& frame) {
    callStack.running = frame.caller;
    --callStack.depth;
}

// Exceptions.

void SetThrown(ProcFrame& frame, OwnedValue value) {
    frame.interrupts.Set(Interrupt::kException);
    ValueDecRef(std::exchange(frame.Extras().thrown, value.Release()));
}

template <typename Action>
void RunCatching(Action action) {
    try {
        action();
    } catch (QXException& exception) {
        SetThrown(*callStack.running, std::move(exception.value));
    }
}

/// Puts the frame back as it was at its innermost `try`, and goes on at the `catch`.
void EnterCatch(ProcFrame& frame) {
    FrameExtras& extras = frame.Extras();
    const TryHandler handler = extras.tryHandlers.back();
    extras.tryHandlers.pop_back();
    extras.waitDepth = handler.waitDepth;
    frame.interrupts.Clear({Interrupt::kStepPending, Interrupt::kStepDone});
    frame.branch = ProcFrame::kNoBranch;
    frame.pc = handler.catchStep;
    CloseLoops(frame, handler.loopDepth);
    ValueClear(frame.result);
    ValueArrayClear(frame.StackFrom(handler.stackTop));
    frame.Slots()[handler.stackTop] = std::exchange(extras.thrown, kNullValue);
}

/// The failing frame is ending, and the handler runs apart from it; it may nest deeper than the frame could.
void CallErrorProc(ProcFrame& frame, ProcId errorProc, Value& thrown) {
    const ErrorBarrier barrier;
    const DepthAllowance outer = std::exchange(allowance, kErrorProcAllowance);
    CallProcWithArgs(frame.Usr(), kServerCall, errorProc, 0, kWorldValue, {&thrown, 1});
    allowance = outer;
}

void HandleException(ProcFrame& frame) {
    frame.interrupts.Clear(Interrupt::kException);
    ProcFrame* catcher = frame.interrupts.Has(Interrupt::kCrashed) ? nullptr : FindTryFrame(&frame);
    if (catcher == &frame) return EnterCatch(frame);

    Value& thrown = frame.Extras().thrown;
    if (catcher) {
        for (ProcFrame* between = frame.caller; between != catcher; between = between->caller) {
            between->interrupts.Set(Interrupt::kUnwind);
        }
        SetThrown(*catcher, OwnedValue::Adopt(std::exchange(thrown, kNullValue)));
    } else if (const ProcId errorProc = WorldErrorHandler(); errorProc != kNoId) {
        CallErrorProc(frame, errorProc, thrown);
    }
    frame.interrupts.Set(Interrupt::kUnwind);
}

/// Works off the frame's interrupts. False when it is to leave the running chain.
bool Attend(ProcFrame& frame) {
    using enum Interrupt;
    Flags<Interrupt>& interrupts = frame.interrupts;
    while (!interrupts.IsEmpty()) {
        if (interrupts.Has({kDetached, kUnwind})) return false;
        if (interrupts.Has(kException)) {
            HandleException(frame);
            continue;
        }
        if (interrupts.Has({kCrashed, kReturned}) || frame.Src().Is(ValueTag::kDeleted)) return false;
        const Flags<Interrupt> seen = std::exchange(interrupts, {});
        if (seen.Has(kStepPending)) {
            frame.pc = CompleteStep(frame);
        } else if (seen.Has(kStepDone)) {
            ValueClear(frame.result);
            ++frame.pc;
        }
    }
    return true;
}

// Leaving. Each gives the frame's result with a reference.

Value LeaveDetached(ProcFrame& frame) {
    frame.interrupts.Clear(Interrupt::kDetached);
    Unlink(frame);
    if (frame.waiter || frame.flags.Has(CallFlag::kNoResult)) return kNullValue;
    ValueIncRef(frame.Dot());
    return frame.Dot();
}

OwnedValue ReleaseAllButResult(ProcFrame& frame) {
    RootedValue result(OwnedValue::Adopt(std::exchange(frame.Dot(), kNullValue)));
    ReleaseFrameContents(frame);
    return result.Take();
}

Value LeaveEnded(ProcFrame& frame) {
    const bool isWanted = !frame.flags.Has(CallFlag::kNoResult);
    FrameExtras* extras = frame.FindExtras();
    const ProcCallback callback = extras ? std::move(extras->callback) : nullptr;
    OwnedValue result = ReleaseAllButResult(frame);
    Unlink(frame);
    FreeFrame(frame);
    if (callback) callback(result.Get());
    return isWanted && !callback ? result.Release() : kNullValue;
}

/// Runs until a frame that C++ has entered leaves the chain, and gives its result.
Value RunActivation() {
    for (;;) {
        while (Attend(*callStack.running)) RunCatching(RunSteps);

        ProcFrame& frame = *callStack.running;
        const bool returnsToNative = frame.duties.Has(ExitDuty::kNativeCaller);
        const bool givesResult = !frame.flags.Has(CallFlag::kNoResult);
        if (AreProcsObserved()) ObserveExit(frame);
        if (returnsToNative) callStack.nativeCallCrashed = frame.interrupts.Has(Interrupt::kCrashed);
        const Value result = frame.interrupts.Has(Interrupt::kDetached) ? LeaveDetached(frame) : LeaveEnded(frame);
        if (returnsToNative) return result;

        ProcFrame& caller = *callStack.running;
        caller.interrupts.Set(Interrupt::kStepPending);
        if (givesResult) ValueDecRef(std::exchange(caller.result, result));
    }
}

/// Turns the chain of waiters around, so that each one's `waiter` is the frame that it waits for, and gives its start.
ProcFrame& ReverseWaiters(ProcFrame& innermost) {
    ProcFrame* outermost = nullptr;
    for (ProcFrame* next = &innermost; next;) {
        ProcFrame* frame = std::exchange(next, next->waiter);
        frame->waiter = std::exchange(outermost, frame);
    }
    return *outermost;
}

void TakeAnswer(ProcFrame& frame) {
    FrameExtras* extras = frame.FindExtras();
    if (extras && extras->answer)
        ValueDecRef(std::exchange(frame.result, *std::exchange(extras->answer, std::nullopt)));
}

}  // namespace

Value ExecuteProc(ProcFrame& frame, std::string_view fault) {
    BeginActivation();
    frame.duties.Set(ExitDuty::kNativeCaller);
    frame.interrupts.Set(Interrupt::kSourceDeleted, frame.Src().Is(ValueTag::kDeleted));
    Link(frame, ProcEntry::kStart);
    const DepthLimit limit = ReachedDepthLimit();
    if (limit != DepthLimit::kNone && IsDescribingError()) [[unlikely]] {
        // An error's report names the values of procs at the limit by their types, and raises no error of its own.
        frame.interrupts.Set(Interrupt::kUnwind);
    } else if (!fault.empty() || limit != DepthLimit::kNone) [[unlikely]] {
        const ProcFrame* outer = std::exchange(callStack.settingUp, &frame);
        RunCatching([fault, limit] { fault.empty() ? RaiseRecursionError(limit) : RuntimeError(fault); });
        callStack.settingUp = outer;
    }
    return RunActivation();
}

SourcePosition PositionOf(const ProcFrame& frame) {
    return ProcOf(frame).InfoOf(frame.pc).source;
}

void ResumeProc(ProcFrame& innermost) {
    BeginActivation();
    ProcFrame& outermost = ReverseWaiters(innermost);
    for (ProcFrame* frame = &outermost; frame; frame = std::exchange(frame->waiter, nullptr)) {
        if (frame->duties.Has(ExitDuty::kNativeCaller)) {
            frame->duties = frame->duties.Without(ExitDuty::kNativeCaller) | ExitDuty::kResumesWaiter;
        }
        Link(*frame, ProcEntry::kResumption);
    }
    outermost.duties.Set(ExitDuty::kNativeCaller);
    outermost.flags.Set(CallFlag::kNoResult);
    TakeAnswer(innermost);
    RunActivation();
}

}  // namespace orvak::server
