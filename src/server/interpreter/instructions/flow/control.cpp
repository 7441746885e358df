// Sleeping, spawning, exceptions and the branch that chance decides.

#include "server/builtins/script_random.h"
#include "server/interpreter/operation.h"
#include "server/procs/scheduler.h"
#include "utils/scheduling/time_lib.h"

namespace orvak::server {
namespace {

/// A delay this short asks for a check of the world's strings instead.
constexpr float kCheckStringsDelay = -5;

void Sleep(Operation& op) {
    const float delay = op.Number(0);
    if (delay <= kCheckStringsDelay) return CheckAllStrings();
    if (delay < 0 && !TimeLib::Instance().Backlogged()) return;
    SleepFrame(op.frame, delay * world.ticksPerDecisecond);
}

/// The copy runs the block that follows, and this proc jumps over it.
void Spawn(Operation& op) {
    const float delay = op.Number(0);
    ValueClear(op.Arguments()[0]);
    SpawnProc(op.frame, &op.step + 1, delay * world.ticksPerDecisecond);
    op.TakeBranch(0);
}

void BeginWaitFor(Operation& op) {
    ++op.frame.Extras().waitDepth;
}

void EndWaitFor(Operation& op) {
    --op.frame.Extras().waitDepth;
}

void Try(Operation& op) {
    FrameExtras& extras = op.frame.Extras();
    extras.tryHandlers.push_back({.bodyStart = op.info.end,
                                  .catchTarget = op.Word(0),
                                  .catchStep = &op.step + op.info.branches.front(),
                                  .stackTop = op.info.firstArgument,
                                  .loopDepth = extras.loopDepth,
                                  .waitDepth = extras.waitDepth});
}

/// Closes the blocks that the jump which follows leaves.
void LeaveTry(Operation& op) {
    const uint32_t target = op.Word(0);
    std::vector<TryHandler>& open = op.frame.Extras().tryHandlers;
    while (!open.empty() && (target < open.back().bodyStart || target >= open.back().catchTarget)) open.pop_back();
}

void Throw(Operation& op) {
    ThrowValue(op[0]);
}

/// The operands are a count, and a threshold and a target for each branch but the last.
void ChooseBranch(Operation& op) {
    const uint32_t drawn = RandomWord();
    uint32_t branch = 0;
    while (branch < op.Word(0) && drawn > static_cast<uint16_t>(op.Word(1 + 2 * branch))) ++branch;
    op.TakeBranch(branch);
}

void NegateTestFlag(Operation& op) {
    op.SetTestFlag(!op.frame.testFlag);
}

constexpr HandlerRow kRows[] = {
    {Opcode::kSleep, Sleep},
    {Opcode::kSpawn, Spawn},
    {Opcode::kWaitforBegin, BeginWaitFor},
    {Opcode::kWaitforEnd, EndWaitFor},
    {Opcode::kTry, Try},
    {Opcode::kTryLeave, LeaveTry},
    {Opcode::kTryLeaveLoop, LeaveTry},
    {Opcode::kThrow, Throw},
    {Opcode::kChoose, ChooseBranch},
    {Opcode::kNotFlag, NegateTestFlag},
};

}  // namespace

HandlerRows ControlInstructions() {
    return kRows;
}

}  // namespace orvak::server
