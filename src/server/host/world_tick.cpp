/*
 * Runs the world's ticks from one periodic timer and measures how much of a tick has been used.
 * UpdateTickTimer starts, adjusts or stops the timer, which calls ServerTick; a tick that finds no
 * work in sight stops it again. Work queued from elsewhere also gets done between ticks, through a
 * wake call posted to the main event loop. The load figures rest on tickStart, which is renewed at
 * the start of a tick.
 */
#include "server/host/world_tick.h"

#include <algorithm>
#include <chrono>

#include "platform/clocks.h"
#include "platform/io/event_loop.h"
#include "server/host/extensions/extension_references.h"
#include "server/host/steam_data.h"
#include "server/host/tick_load.h"
#include "server/model/atoms/animate.h"
#include "server/model/hosting/hosting_state.h"
#include "server/model/hosting/run_requests.h"
#include "server/model/hosting/world_clock.h"
#include "server/model/map/change_marks.h"
#include "server/model/values/script_calls.h"
#include "server/model/world/turfs.h"
#include "server/model/world/world.h"
#include "server/players/clients/client_table.h"
#include "server/players/commands/command_queue.h"
#include "server/players/players.h"
#include "server/procs/scheduler.h"
#include "utils/diagnostics/crash_trace.h"
#include "utils/scheduling/global_timer.h"
#include "utils/scheduling/thread_manager.h"

namespace orvak::server {
namespace {

constexpr uint32_t kTickProcSince = 515;

struct Ticker {
    GlobalTimer timer;
    platform::MonotonicTime tickStart = platform::MonotonicNow();
    TickLoad load;
} ticker;

std::chrono::milliseconds TickLength() {
    return std::chrono::milliseconds(world.settings.tickMilliseconds);
}

void AdvanceWorldClock() {
    ticker.tickStart = platform::MonotonicNow();
    ++world.ticks;
    world.milliseconds += world.settings.tickMilliseconds;
    // Derived anew from the millisecond total, so float rounding does not add up from tick to
    // tick.
    world.time = static_cast<float>(world.milliseconds / kMillisecondsPerDecisecond);
}

void DrainTaskQueues() {
    LinkTasks().ProcessCallbacks();
    WorldTasks().ProcessCallbacks();
}

void DrainTaskQueuesOfRunningWorld() {
    // The drain was posted earlier, and the world may have stopped running before the event loop
    // gets to it.
    if (IsWorldRunning()) DrainTaskQueues();
}

void CallWorldTickProc() {
    if (WorldVersion() >= kTickProcSince) CallProcByName(kNullValue, kServerCall, FixedName::kTick, kWorldValue);
}

void SendMapsUnlessOverloaded() {
    if (ticker.load.TakeSkip()) return ticker.load.RecordSkippingTick(TickUsagePercent());
    // Taken before the maps go out, so that their share can be told from the rest of the tick.
    const float beforeMaps = TickUsagePercent();
    FlushMovedSets();
    TickClients();
    ticker.load.RecordSendingTick(beforeMaps, TickUsagePercent(), world.settings.tickMilliseconds);
}

void StopTickingWhenIdle() {
    if (TicksUntilWork() < 0) ticker.timer.Abort();
}

TimeValue TickPeriod() {
    // A higher speed shortens the period: 50 ms at speed 2 gives 25,000 microseconds. The cap at
    // UINT32_MAX microseconds is about 71 minutes.
    const double microseconds = std::chrono::duration<double, std::micro>(TickLength()).count() / hosting.tickerSpeed;
    return std::chrono::microseconds(static_cast<int64_t>(std::min<double>(microseconds, UINT32_MAX)));
}

}  // namespace

void BindTaskQueues() {
    for (ZalkThreadManager* queue : {&WorldTasks(), &LinkTasks(), &MapTasks()}) queue->Init();
    // MapTasks gets no wake call; its callbacks are processed in ServerTick.
    for (ZalkThreadManager* queue : {&WorldTasks(), &LinkTasks()}) {
        queue->SetWakeCall([] { platform::EventLoop::Main().Post(DrainTaskQueuesOfRunningWorld); });
    }
}

// The clock moves first, since usage is measured from it. Sleepers, client commands and the
// world's Tick run before the maps are sent, so clients see what this tick changed.
void ServerTick() {
    TraceCheckpoint(CrashTraceMode::kRewind);
    AdvanceWorldClock();
    SchedulerTick(1);
    DrainTaskQueues();
    RunQueuedCommandsOfClients();
    ExpireAnimations();
    CollectMapCells();
    CallWorldTickProc();
    ServerSteam().Tick();
    DrainTaskQueues();
    SendMapsUnlessOverloaded();
    DrainTaskQueues();
    MapTasks().ProcessCallbacks();
    AgeExtTemps();
    StopTickingWhenIdle();
    TraceCheckpoint();
}

int32_t TicksUntilWork() {
    const bool hasClients = ClientCount() > 0;
    if (!hasClients && world.header.flags.Has(WorldFlag::kSleepOffline)) return -1;
    const auto ticks = static_cast<int32_t>(TicksUntilNextSleeper(hasClients));
    // A 0 counts as work just while clients are connected: with none it becomes -1, and the timer
    // stops.
    return ticks == 0 && !hasClients ? -1 : ticks;
}

void ResetWorldTick() {
    ticker.timer.Abort();
    ticker.tickStart = platform::MonotonicNow();
    ticker.load = {};
}

void UpdateTickTimer() {
    if (!IsWorldRunning() || TicksUntilWork() < 0) return ticker.timer.Abort();
    // A running timer is adjusted instead of started again, which is how a new tick length or
    // ticker speed reaches it.
    if (ticker.timer.IsRunning()) return ticker.timer.Adjust(TickPeriod());
    ticker.timer.Start(TickPeriod(), TimerMode::kPeriodic, ServerTick);
}

void UpdateTickTimerIfStopped() {
    if (!ticker.timer.IsRunning()) UpdateTickTimer();
}

std::optional<platform::MonotonicTime> NextTickDue() {
    return ticker.timer.Due();
}

// 10 ms into a 40 ms tick this gives 25. An overrunning tick goes above 100.
float TickUsagePercent() {
    return 100 * (std::chrono::duration<float>(platform::MonotonicNow() - ticker.tickStart) / TickLength());
}

bool TickTimeExceeded() {
    return platform::MonotonicNow() - ticker.tickStart >= TickLength();
}

float WorldCpuPercent() {
    return ticker.load.WorldCpu();
}

float MapCpuPercent() {
    return ticker.load.MapCpu();
}

}  // namespace orvak::server
