// The dispatch loop. Its hard rules:
//
// 1. It checks nothing that the verifier has: slots, globals, jump targets and stack depths are sound.
// 2. Every slot but the constants owns its value. A step that consumes a counted operand leaves null in its slot, and
//    one that writes a slot releases what was there.
// 3. A release may run `Del` procs, which may delete anything. So it comes last, after the value has left its slot, and
//    no pointer to a record is kept across it. It never throws and never puts the running proc to sleep.
// 4. A step that has no quick way changes nothing (but the chain object) and calls `RunHandler`. Only that can throw,
//    and only there, and in a call, is the position stored in the frame.
// 5. Sleep, errors and whatever else is rare set an interrupt on the frame, and are seen to in activation.cpp.

#include "server/interpreter/dispatch.h"

#include "server/interpreter/loop_check.h"
#include "server/interpreter/operation.h"
#include "server/interpreter/steps/call_steps.h"
#include "server/procs/scheduler.h"

namespace orvak::server {
namespace {

ORVAK_INLINE const Step* Complete(ProcFrame& frame, const Step* step, const StepInfo& info) {
    const Value result = std::exchange(frame.result, kNullValue);
    int32_t distance = 1;
    if (frame.branch != ProcFrame::kNoBranch) {
        distance = info.branches[std::exchange(frame.branch, ProcFrame::kNoBranch)];
    } else if (info.completion == Completion::kStore) {
        Store(frame.Slots()[step->a], result);
        return step + 1;
    } else if (info.completion == Completion::kBranch && ValueIsTrue(result) == step->Sense()) {
        distance = step->jump;
    }
    ValueDecRef(result);
    return step + distance;
}

/// All the steps.
struct Machine final : CallSteps {
    using CallSteps::CallSteps;

    ORVAK_INLINE void Stop() {}
};

}  // namespace

const Step* RunHandler(ProcFrame& frame, const Step* step) {
    const StepInfo& info = ProcOf(frame).InfoOf(step);
    frame.pc = step;
    Operation operation(frame, *step, info);
    for (uint32_t index = 0; index < info.inputCount; ++index) {
        const Operand input = info.inputs[index];
        operation.Arguments()[index] = Take(frame.Slots()[input.slot], input.isConsumed);
    }
    info.handler(operation);
    if (!info.keepsArguments) ReleaseAll(operation.Arguments());
    if (frame.interrupts.IsEmpty()) [[likely]]
        return Complete(frame, step, info);
    frame.interrupts.Set(Interrupt::kStepPending);
    return &kStopStep;
}

const Step* SpendLoopBudget(ProcFrame& frame, const Step* step, const Step* target) {
    frame.pc = step;
    const bool goesOn = RenewLoopBudget(frame);
    frame.pc = target;
    return goesOn ? target : &kStopStep;
}

const Step* SleepStep(ProcFrame& frame, const Step* step, float delay) {
    frame.pc = step;
    SleepFrame(frame, delay * world.ticksPerDecisecond);
    if (frame.interrupts.IsEmpty()) return step + 1;
    frame.interrupts.Set(Interrupt::kStepDone);
    return &kStopStep;
}

DispatchLimits dispatchLimits;

const Step* CompleteStep(ProcFrame& frame) {
    return Complete(frame, frame.pc, ProcOf(frame).InfoOf(frame.pc));
}

// Each step ends in a jump of its own to the next, which the processor predicts far better than one shared jump.
void RunSteps() {
#define ORVAK_STEP_ADDRESS(name) &&Run##name,
    static const void* const kAddresses[] = {ORVAK_STEP_KINDS(ORVAK_STEP_ADDRESS)};
#undef ORVAK_STEP_ADDRESS

    // Opaque to the compiler, so that it keeps the table in a register instead of working its address out again at
    // the end of each step.
    const void* const* addresses = kAddresses;
    asm("" : "+r"(addresses));

    Machine machine{callStack.running, callStack.running->pc};
    goto* addresses[ToUnderlying(machine.pc->kind)];

#define ORVAK_RUN_STEP(name)                                    \
    Run##name : machine.name();                                 \
    if constexpr (StepKind::k##name == StepKind::kStop) return; \
    goto* addresses[ToUnderlying(machine.pc->kind)];
    ORVAK_STEP_KINDS(ORVAK_RUN_STEP)
#undef ORVAK_RUN_STEP
}

}  // namespace orvak::server
