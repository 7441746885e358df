#include "utils/scheduling/time_lib.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "platform/io/event_loop.h"
#include "utils/diagnostics/crash_trace.h"

namespace orvak {
namespace {

using namespace std::chrono_literals;
using platform::MonotonicTime;

/// Keeps a repeating timer with no interval from spinning.
constexpr std::chrono::microseconds kShortestRest = 1ms;
constexpr std::chrono::nanoseconds kTick = std::chrono::nanoseconds(1s) / int64_t{TimeLib::kTicksPerSecond};

}  // namespace

/// Stays in the queue while its callback runs.
struct TimeLib::TimerEnt {
    TimerId id;
    TimerMode mode;
    std::chrono::microseconds interval;
    Callback callback;
    std::optional<Queue::iterator> place;  ///< None once the timer is removed.
    bool running = false;

    MonotonicTime Due() const { return (*place)->first; }
};

TimeLib& TimeLib::Instance() {
    static TimeLib* const instance = [] {
        auto* timers = new TimeLib;
        timers->Init(platform::EventLoop::Main());
        return timers;
    }();
    return *instance;
}

TimeLib::TimeLib(Clock given) : systemClocks(!given), clock(given ? std::move(given) : Clock(platform::MonotonicNow)) {}

TimeLib::~TimeLib() {
    // One by one, since what a callback owns may remove other timers as it is destroyed.
    while (!timers.empty()) RemoveTimer(timers.begin()->first);
    Free();
}

void TimeLib::Init(platform::EventLoop& eventLoop) {
    ReleaseSystemAlarm();
    loop = &eventLoop;
    wakeUpHook = nullptr;
    ArmForFirstTimer();
}

void TimeLib::Free() {
    TraceCheckpoint();
    ReleaseSystemAlarm();
    loop = nullptr;
    TraceCheckpoint();
}

TimerId TimeLib::AddTimer(TimeValue interval, TimerMode mode, Callback callback) {
    if (mode == TimerMode::kPeriodic && interval.Duration() <= 0us) mode = TimerMode::kAfterEachRun;
    const auto timer =
        std::make_shared<TimerEnt>(TimerEnt{NewTimerId(), mode, interval.Duration(), std::move(callback)});
    timers.emplace(timer->id, timer);
    QueueTimer(timer, QueueTime() + timer->interval);
    return timer->id;
}

void TimeLib::RemoveTimer(TimerId id) {
    const Timer timer = FindTimer(id);
    if (!timer) return;
    timers.erase(id);
    queue.erase(*std::exchange(timer->place, std::nullopt));
    firstKeptDue.reset();
    ArmForFirstTimer();
}

void TimeLib::AdjustTimer(TimerId id, TimeValue interval, bool fromNow) {
    const Timer timer = FindTimer(id);
    if (!timer) return;
    const MonotonicTime start = fromNow ? QueueTime() : timer->Due() - timer->interval;
    timer->interval = interval.Duration();
    QueueTimer(timer, start + timer->interval);
}

void TimeLib::RestartTimer(TimerId id) {
    if (const Timer timer = FindTimer(id)) QueueTimer(timer, QueueTime() + timer->interval);
}

std::optional<MonotonicTime> TimeLib::DueTime(TimerId id) const {
    const Timer timer = FindTimer(id);
    return timer ? std::optional(timer->Due()) : std::nullopt;
}

void TimeLib::PauseTimer() {
    pausedAt = QueueTime();
    ReleaseSystemAlarm();
}

void TimeLib::UnpauseTimer() {
    if (!pausedAt) return;
    const MonotonicTime now = clock();
    for (const auto& [due, timer] : std::exchange(queue, {})) {
        timer->place = queue.emplace_hint(queue.end(), now + (std::max(due, *pausedAt) - *pausedAt), timer);
    }
    pausedAt.reset();
    firstKeptDue.reset();
    ArmForFirstTimer();
}

std::optional<MonotonicTime> TimeLib::FirstKeptDue() const {
    for (const auto& [due, timer] : queue) {
        const bool keepsTime = timer->mode != TimerMode::kAfterEachRun && timer->interval > 0us;
        if (keepsTime && !timer->running) return due;
    }
    return std::nullopt;
}

void TimeLib::Event_io() {
    alarmTime.reset();
    SystemAlarm();
}

void TimeLib::SystemAlarm() {
    TraceCheckpoint();
    if (const Timer timer = FirstWaitingTimer(); timer && !pausedAt && timer->Due() <= clock()) Run(timer);
    ArmForFirstTimer();
    TraceCheckpoint();
}

void TimeLib::IndividualAlarm(TimerId id) {
    if (const Timer timer = FindTimer(id)) timer->callback();
}

void TimeLib::SetWakeUpHook(std::function<void(uint32_t)> hook) {
    wakeUpHook = std::move(hook);
}

void TimeLib::QueueCallback(const TimelibCallbackInfo& operation) {
    deferred.push_back(operation);
    if (wakeUpHook) wakeUpHook(operation.target);
}

void TimeLib::ApplyCallbacks() {
    using enum TimelibCallbackInfo::Kind;
    for (const TimelibCallbackInfo& operation : std::exchange(deferred, {})) {
        switch (operation.kind) {
            case kSystemAlarm: SystemAlarm(); break;
            case kIndividualAlarm: IndividualAlarm(operation.timer); break;
            case kEvent: Event_io(); break;
            case kSetAlarm: SetSystemAlarm(clock() + TimeUntil(operation.due).Duration()); break;
            case kReleaseAlarm: ReleaseSystemAlarm(); break;
        }
    }
}

MonotonicTime TimeLib::QueueTime() const {
    return pausedAt ? *pausedAt : clock();
}

TimerId TimeLib::NewTimerId() {
    do {
        lastId = lastId == std::numeric_limits<TimerId>::max() ? 0 : lastId + 1;
    } while (timers.contains(lastId));
    return lastId;
}

TimeLib::Timer TimeLib::FindTimer(TimerId id) const {
    const auto found = timers.find(id);
    return found == timers.end() ? nullptr : found->second;
}

TimeLib::Timer TimeLib::FirstWaitingTimer() const {
    const auto found = std::ranges::find_if(queue, [](const auto& queued) { return !queued.second->running; });
    return found == queue.end() ? nullptr : found->second;
}

void TimeLib::QueueTimer(const Timer& timer, MonotonicTime due) {
    if (timer->place) queue.erase(*timer->place);
    timer->place = queue.emplace(due, timer);
    firstKeptDue.reset();
    ArmForFirstTimer();
}

void TimeLib::Run(const Timer& timer) {
    timer->running = true;
    firstKeptDue.reset();
    if (timer->mode == TimerMode::kPeriodic) AdvancePeriod(timer);
    try {
        timer->callback();
    } catch (...) {
        FinishRun(timer);
        throw;
    }
    FinishRun(timer);
}

/// Counts from the due time rather than from now, so that small delays do not add up.
void TimeLib::AdvancePeriod(const Timer& timer) {
    const MonotonicTime next = timer->Due() + timer->interval;
    const MonotonicTime now = clock();
    if (next < now) backlog = (now - next) / kTick;
    QueueTimer(timer, std::max(next, now));
}

void TimeLib::FinishRun(const Timer& timer) {
    timer->running = false;
    firstKeptDue.reset();
    if (!timer->place) return;
    const MonotonicTime now = QueueTime();
    switch (timer->mode) {
        case TimerMode::kOneShot: return RemoveTimer(timer->id);
        case TimerMode::kAfterEachRun: return QueueTimer(timer, now + std::max(timer->interval, kShortestRest));
        case TimerMode::kPeriodic:
            if (timer->Due() >= now) backlog = 0;
            return QueueTimer(timer, std::max(timer->Due(), now));
    }
}

/// An alarm that is set too early only finds nothing to run, so it is moved only to make it earlier.
void TimeLib::ArmForFirstTimer() {
    const Timer first = pausedAt ? nullptr : FirstWaitingTimer();
    if (first && (!alarmTime || first->Due() < *alarmTime)) SetSystemAlarm(first->Due());
}

void TimeLib::SetSystemAlarm(MonotonicTime due) {
    if (!loop) return;
    alarmTime = due;
    loop->SetAlarm(due, [this] { Event_io(); });
}

void TimeLib::ReleaseSystemAlarm() {
    if (!loop) return;
    TraceCheckpoint();
    alarmTime.reset();
    loop->CancelAlarm();
    TraceCheckpoint();
}

}  // namespace orvak
