#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "server/procs/proc_frame.h"
#include "server/procs/sleep_queue.h"

// When procs run: sleeping, spawning, and the scheduler's share of the world's tick. Delays are in ticks.

namespace orvak::server {

/// The movers of `walk()` and its kin, which take their steps just before the procs that are due.
class WalkerSchedule {
public:
    virtual void CountDown(uint32_t ticks) = 0;
    virtual void StepDueWalkers() = 0;

    /// Nothing when nobody walks.
    virtual std::optional<uint32_t> TicksUntilNextStep() const = 0;

protected:
    ~WalkerSchedule() = default;
};

/// Null for none. `StopAllProcs` forgets it.
void SetWalkerSchedule(WalkerSchedule* walkers);

/// Polls the reply waits, counts the sleepers down and runs those that are due.
void SchedulerTick(uint32_t elapsedTicks);

/// Runs the walkers and procs that are due. What a lagging server has no time for goes on from a timer.
void RunDueProcs();

/// How many ticks may pass before the scheduler has work; 0 when it has none at all.
uint32_t TicksUntilNextSleeper(bool anyClientIsConnected);

/// Has `RunDueProcs` called soon, without waiting for a tick.
void RunDueProcsSoon();

/// Queues a detached frame.
void SleepProc(ProcFrame& frame, uint32_t ticks = 0);

/// Has a running frame in the background go on from the queue when its instruction ends, once the others due and the
/// tick have had their turn. One whose `src` has been deleted ends instead.
void GiveWay(ProcFrame& frame);

/// Puts a running frame to sleep when its instruction ends. One whose `src` has been deleted ends instead.
void SleepFrame(ProcFrame& frame, float ticks);

/// Has a copy of the running frame go on at `start`: at once for a negative delay.
void SpawnProc(ProcFrame& frame, const Step* start, float ticks);

/// Calls a proc later, without a `src`.
void QueueProcCall(Value usr, CallFlags flags, ProcId proc, std::span<const Value> args, uint32_t ticks);

/// The object that `animate()` goes on with when it is given none. It is forgotten after each pass of the scheduler.
Value LastAnimatedObject();
void SetLastAnimatedObject(Value object);

/// Ends every proc of the world without running it, before the world's tables are freed.
void StopAllProcs();

// For deletion and the memory report.
SleepQueue& Sleepers();
void VisitSchedulerValues(ValueVisitor& visitor);

}  // namespace orvak::server
