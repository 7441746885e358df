#include "server/procs/scheduler.h"

#include <algorithm>
#include <chrono>

#include "platform/clocks.h"
#include "server/model/atoms/animate.h"
#include "server/model/every_kind/value_walk.h"
#include "server/model/hosting/run_requests.h"
#include "server/model/values/value_array.h"
#include "server/model/world/world.h"
#include "server/procs/call_stack.h"
#include "server/procs/execution.h"
#include "server/procs/proc_calls.h"
#include "server/procs/reply_waits.h"
#include "utils/numbers/conversions.h"
#include "utils/scheduling/time_lib.h"

namespace orvak::server {
namespace {

/// In older worlds a delay of nothing lasts a tick.
constexpr uint32_t kZeroDelayVersion = 318;

struct Scheduler {
    SleepQueue sleepers;
    WalkerSchedule* walkers = nullptr;
    TimerId runTimer = kNoTimer;
    Value lastAnimated;
};

Scheduler scheduler;

uint32_t WholeTicks(float ticks) {
    const uint32_t whole = FloatToU32Clamped(ticks);
    return whole == 0 && (ticks > 0 || WorldVersion() < kZeroDelayVersion) ? 1 : whole;
}

std::optional<uint32_t> TicksUntilNextStep() {
    return scheduler.walkers ? scheduler.walkers->TicksUntilNextStep() : std::nullopt;
}

void StopRunTimer() {
    if (scheduler.runTimer != kNoTimer) TimeLib::Instance().RemoveTimer(std::exchange(scheduler.runTimer, kNoTimer));
}

void MakeQueuedCall(ProcFrame& holder) {
    ValueArray args(holder.Arguments());
    const RootedValue usr(holder.Usr());
    const CallFlags flags = holder.flags;
    const ProcId proc = holder.layout->id;
    DiscardDetachedProc(holder);
    CallProc(usr.Get(), flags, proc, 0, kNullValue, args);
}

/// Where a pass of due procs comes from. The tick's own pass leaves those that gave way to the passes between ticks,
/// so that the rest of the tick runs on time however much a background proc wants.
enum class Pass : uint8_t { kInTick, kBetweenTicks };

/// When a pass of due procs that begins at `start` should leave the rest for later: when the next tick is due, or,
/// without a tick, once procs that keep giving way to one another have had a tick's time. It is read once for the
/// pass, since finding the tick's timer costs more than a wake; a pass that changes the tick's rate ends by the old
/// due time, and the next pass keeps to the new one.
platform::MonotonicTime PassEnd(platform::MonotonicTime start) {
    return NextTickDue().value_or(start + std::chrono::milliseconds(world.settings.tickMilliseconds));
}

/// Whether the pass should end: its time is over, or the timers lag. One reading of the cheap clock serves both.
bool PassShouldYield(platform::MonotonicTime end, const TimeLib& timers) {
    const platform::MonotonicTime now = platform::MonotonicCoarseNow();
    return now >= end || timers.Backlogged(now);
}

/// False when the frame ends instead, its `src` being deleted, or cannot be detached.
bool DetachUnlessOrphaned(ProcFrame& frame) {
    if (!frame.Src().Is(ValueTag::kDeleted)) return DetachProc(frame);
    frame.interrupts.Set(Interrupt::kUnwind);
    return false;
}

void Wake(ProcFrame& sleeper) {
    const FrameExtras* extras = sleeper.FindExtras();
    extras && extras->isQueuedCall ? MakeQueuedCall(sleeper) : ResumeProc(sleeper);
}

/// Those whose sleep is over first, then, between ticks, one turn for each that had given way before the pass began.
/// Those that give way again wait behind them.
void RunPass(Pass pass) {
    // A front end may serve its event loop while a proc waits for it; a sleeper may not have left the chain by then.
    if (callStack.running) return;
    if (scheduler.walkers) scheduler.walkers->StepDueWalkers();
    SleepQueue& sleepers = scheduler.sleepers;
    size_t turns = pass == Pass::kBetweenTicks ? sleepers.GivenWayCount() : 0;
    const auto takeNext = [&]() -> ProcFrame* {
        if (ProcFrame* woken = sleepers.TakeWoken()) return woken;
        if (turns == 0) return nullptr;
        --turns;
        return sleepers.TakeGivenWay();
    };
    const platform::MonotonicTime end = PassEnd(platform::MonotonicCoarseNow());
    const TimeLib& timers = TimeLib::Instance();
    while (ProcFrame* sleeper = takeNext()) {
        Wake(*sleeper);
        if ((sleepers.HasWoken() || turns != 0) && PassShouldYield(end, timers)) break;
    }
    sleepers.HasDue() || TicksUntilNextStep() == 0u ? RunDueProcsSoon() : StopRunTimer();
}

}  // namespace

void SetWalkerSchedule(WalkerSchedule* walkers) {
    scheduler.walkers = walkers;
}

void SchedulerTick(uint32_t elapsedTicks) {
    if (scheduler.walkers) scheduler.walkers->CountDown(elapsedTicks);
    ExpireAnimations();
    PollReplyWaits();
    scheduler.sleepers.Advance(elapsedTicks);
    RunPass(Pass::kInTick);
    if (IsPollWanted()) {
        PollReplyWaits();
        if (scheduler.sleepers.HasWoken()) RunPass(Pass::kInTick);
    }
    ValueClear(scheduler.lastAnimated);
}

void RunDueProcs() {
    RunPass(Pass::kBetweenTicks);
}

uint32_t TicksUntilNextSleeper(bool anyClientIsConnected) {
    if (HasPendingCommands()) return 1;
    const std::optional<uint32_t> first = scheduler.sleepers.TicksUntilFirst();
    const uint32_t ticks = first ? std::min<uint32_t>(*first, INT32_MAX - 1) + 1 : 0;
    return anyClientIsConnected ? std::min(ticks, TicksUntilNextStep().value_or(ticks)) : ticks;
}

void RunDueProcsSoon() {
    if (scheduler.runTimer != kNoTimer) return;
    scheduler.runTimer = TimeLib::Instance().AddTimer(TimeLib::NullTime(), TimerMode::kAfterEachRun, RunDueProcs);
}

void SleepProc(ProcFrame& frame, uint32_t ticks) {
    scheduler.sleepers.Insert(frame, ticks);
    if (ticks == 0) RunDueProcsSoon();
    UpdateTickTimerIfStopped();
}

void GiveWay(ProcFrame& frame) {
    if (!DetachUnlessOrphaned(frame)) return;
    scheduler.sleepers.InsertGivenWay(frame);
    RunDueProcsSoon();
    UpdateTickTimerIfStopped();
}

void SleepFrame(ProcFrame& frame, float ticks) {
    if (DetachUnlessOrphaned(frame)) SleepProc(frame, WholeTicks(ticks));
}

void SpawnProc(ProcFrame& frame, const Step* start, float ticks) {
    if (frame.Src().Is(ValueTag::kDeleted)) return;
    ProcFrame& copy = CopyProcFrame(frame);
    copy.pc = start;
    if (!(ticks <= -1)) return SleepProc(copy, WholeTicks(ticks));

    copy.flags.Set(CallFlag::kByItself);
    if (const FrameExtras* extras = frame.FindExtras()) copy.Extras().instanceId = extras->instanceId;
    ExecuteProc(copy);
}

void QueueProcCall(Value usr, CallFlags flags, ProcId proc, std::span<const Value> args, uint32_t ticks) {
    FrameLayout* layout = PrepareProc(proc);
    if (!layout) return;
    ProcFrame& holder = NewFrame(*layout, static_cast<uint32_t>(args.size()));
    holder.flags = flags | CallFlags{CallFlag::kVerbs, CallFlag::kProcs, CallFlag::kNoResult};
    holder.Extras().isQueuedCall = true;
    ValueAssign(holder.Usr(), usr);
    std::ranges::copy(args, holder.Arguments().begin());
    ValueArrayIncRef(args);
    SleepProc(holder, ticks);
}

Value LastAnimatedObject() {
    return scheduler.lastAnimated;
}

void SetLastAnimatedObject(Value object) {
    ValueAssign(scheduler.lastAnimated, object);
}

void ForgetCachedObject(Value object) {
    if (scheduler.lastAnimated == object) ValueClear(scheduler.lastAnimated);
}

void StopAllProcs() {
    callStack.isStopping = true;
    CancelAllReplyWaits();
    scheduler.sleepers.Advance(UINT32_MAX);
    while (ProcFrame* sleeper = scheduler.sleepers.TakeDue()) DiscardDetachedProc(*sleeper);
    UnwindAllFrames();
    ValueClear(scheduler.lastAnimated);
    scheduler.walkers = nullptr;
    StopRunTimer();
    ForgetPreparedProcs();
    callStack.isStopping = false;
}

SleepQueue& Sleepers() {
    return scheduler.sleepers;
}

void VisitSchedulerValues(ValueVisitor& visitor) {
    visitor(scheduler.lastAnimated);
}

}  // namespace orvak::server
