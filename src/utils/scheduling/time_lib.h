#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/clocks.h"
#include "utils/scheduling/time_value.h"

namespace orvak {

namespace platform {
class EventLoop;
}

/// Names a timer. Ids are not reused soon, so one that outlives its timer is harmless.
using TimerId = int32_t;
inline constexpr TimerId kNoTimer = -1;

enum class TimerMode : uint8_t {
    kPeriodic = 0,  ///< At a fixed rate. After falling behind it restarts from the present rather than catching up.
    kOneShot = 1,
    kAfterEachRun = 2,  ///< Again one interval after its callback returns.
};

/// An operation on the timers that a front end puts off until `TimeLib::ApplyCallbacks`.
struct TimelibCallbackInfo {
    enum class Kind { kSystemAlarm, kIndividualAlarm, kEvent, kSetAlarm, kReleaseAlarm };

    uint32_t target = 0;  ///< Handed to the wake-up hook.
    Kind kind = Kind::kSystemAlarm;
    TimerId timer = kNoTimer;  ///< For `kIndividualAlarm`.
    TimeValue due;             ///< For `kSetAlarm`.
};

/// The library's timers, and its clocks and time arithmetic.
///
/// Timers run from the event loop in the order of their due times, equal ones in the order in which they were queued,
/// and one to a turn so that sockets are served in between. A callback may add, change or remove any timer, its own
/// included. Timers belong to the loop's thread; the static functions serve any thread.
class TimeLib {
public:
    using Callback = std::function<void()>;
    using Clock = std::function<platform::MonotonicTime()>;

    static constexpr uint64_t kTicksPerSecond = 10'000'000;

    /// The process's timers, on the main event loop. Built on first use and never destroyed.
    static TimeLib& Instance();

    /// On the system's clocks, or on `clock` alone. Whether the timers lag is asked often, between any two procs that
    /// wake, so on the system's clocks it is asked of the cheap one, which runs behind by far less than the margin.
    explicit TimeLib(Clock clock = {});
    ~TimeLib();
    TimeLib(const TimeLib&) = delete;
    TimeLib& operator=(const TimeLib&) = delete;

    /// Takes the alarm of `eventLoop`, which must outlive this object or be let go with `Free`.
    void Init(platform::EventLoop& eventLoop);
    void Free();

    /// A repeating timer with no interval counts as `kAfterEachRun`, and rests a millisecond between runs.
    TimerId AddTimer(TimeValue interval, TimerMode mode, Callback callback);
    /// These three ignore an id that names no timer.
    void RemoveTimer(TimerId id);
    /// The new interval counts from now, or else from when the old one began.
    void AdjustTimer(TimerId id, TimeValue interval, bool fromNow);
    void RestartTimer(TimerId id);

    /// When the timer is due next; for a periodic one whose callback runs, when the following run is due. Nothing for
    /// an id that names no timer.
    std::optional<platform::MonotonicTime> DueTime(TimerId id) const;

    /// While paused, no time passes for any timer.
    void PauseTimer();
    void UnpauseTimer();

    /// The time on the clock that these timers keep to.
    platform::MonotonicTime CurrentTime() const { return clock(); }

    /// Only remembered: the one alarm source is precise enough for everybody.
    void SetPrecision(uint32_t microseconds) { precision = microseconds; }
    uint32_t Precision() const { return precision; }

    /// Whether the first timer that keeps to the clock is over half a second late, so that long work should yield.
    bool Backlogged() const { return Backlogged(platform::MonotonicCoarseNow()); }
    /// The same, for a caller that has just read the system's cheap clock as `coarseNow`, which it counts from when
    /// these timers keep to the system's clocks and are not paused. Inline, as it is asked after every proc that wakes.
    bool Backlogged(platform::MonotonicTime coarseNow) const {
        if (!firstKeptDue) [[unlikely]]
            firstKeptDue = FirstKeptDue();
        if (!*firstKeptDue) return false;
        const platform::MonotonicTime now = pausedAt ? *pausedAt : systemClocks ? coarseNow : clock();
        return now - **firstKeptDue > kBacklogMargin;
    }
    /// How far behind the last late periodic timer was, in `Ticks`; 0 once one is on time again.
    uint64_t BacklogTicks() const { return backlog; }

    /// What the event loop calls when the alarm rings.
    void Event_io();
    /// Runs the first timer if it is due, and sets the alarm for the next.
    void SystemAlarm();
    /// Runs a timer's callback out of turn, leaving its schedule alone.
    void IndividualAlarm(TimerId id);
    void InitializeSystemAlarm() { ReleaseSystemAlarm(); }

    void SetWakeUpHook(std::function<void(uint32_t target)> hook);
    void QueueCallback(const TimelibCallbackInfo& operation);
    void ApplyCallbacks();

    /// Timers are neither tied to threads nor switched as a whole; front ends may still ask.
    int32_t ThreadHasTimers() const { return -1; }
    void EnableTimer() {}
    void DisableTimer() {}

    /// The wall clock, in whole milliseconds.
    static TimeValue Now();
    static TimeValue NowPlus(TimeValue interval) { return TimePlus(Now(), interval); }
    /// `Now` moved into the local time zone, leaving daylight saving out.
    static TimeValue LocalTime();
    /// Processor time used by the process, in whole milliseconds.
    static TimeValue CpuClock();
    /// Monotonic, in units of 100 ns.
    static uint64_t Ticks();
    static int64_t HighPrecision();
    static int64_t HighPrecisionFrequency();

    static constexpr TimeValue Seconds(int32_t count) { return {count, 0}; }
    static constexpr TimeValue Minutes(int32_t count) { return std::chrono::minutes(count); }
    static constexpr TimeValue MicroSeconds(int32_t count) { return {0, count}; }
    static constexpr TimeValue NullTime() { return {}; }
    static constexpr bool IsNullTime(TimeValue time) { return time == TimeValue(); }
    /// Truncates toward zero. What does not fit is clamped, and NaN gives the null time.
    static TimeValue FracSeconds(double seconds);
    static double TimevalToFracSecs(TimeValue time);
    /// Wraps after 35 minutes.
    static int32_t TimevalToUsecs(TimeValue time) { return static_cast<int32_t>(time.Duration().count()); }

    /// Carries only what exceeds a million microseconds, so exactly one million may remain.
    static TimeValue TimePlus(TimeValue a, TimeValue b);
    /// Borrows only while there are seconds, so the microseconds may come out negative.
    static TimeValue TimeMinus(TimeValue a, TimeValue b);
    static int64_t TimeMinusAsTicks(TimeValue a, TimeValue b);
    /// The null time once `time` has passed.
    static TimeValue TimeUntil(TimeValue time);
    static bool IsPassed(TimeValue time) { return Now() > time; }
    static bool IsPassedOrAt(TimeValue time) { return Now() >= time; }
    /// By `LocalTime`. An event due this very second is a whole day or hour away.
    static TimeValue TimeUntilDailyEvent(int hour, int minute);
    static TimeValue TimeUntilHourlyEvent(int minute);

    /// A year below 100 counts from 1900.
    static TimeValue LocalDateToUTC(platform::LocalDate date);
    static std::optional<platform::LocalDate> UTCToLocalDate(TimeValue time);

private:
    static constexpr std::chrono::milliseconds kBacklogMargin{500};

    struct TimerEnt;
    using Timer = std::shared_ptr<TimerEnt>;
    using Queue = std::multimap<platform::MonotonicTime, Timer>;

    platform::MonotonicTime QueueTime() const;
    TimerId NewTimerId();
    Timer FindTimer(TimerId id) const;
    Timer FirstWaitingTimer() const;
    /// When the first timer that keeps to the clock and is not running is due.
    std::optional<platform::MonotonicTime> FirstKeptDue() const;
    void QueueTimer(const Timer& timer, platform::MonotonicTime due);
    void Run(const Timer& timer);
    void AdvancePeriod(const Timer& timer);
    void FinishRun(const Timer& timer);
    void ArmForFirstTimer();
    void SetSystemAlarm(platform::MonotonicTime due);
    void ReleaseSystemAlarm();

    bool systemClocks;
    Clock clock;
    platform::EventLoop* loop = nullptr;
    std::optional<platform::MonotonicTime> alarmTime;
    std::optional<platform::MonotonicTime> pausedAt;

    Queue queue;
    /// What `FirstKeptDue` gave, until the queue or a timer's running changes. Long work asks for it often.
    mutable std::optional<std::optional<platform::MonotonicTime>> firstKeptDue;
    std::unordered_map<TimerId, Timer> timers;
    TimerId lastId = kNoTimer;

    uint32_t precision = 0;
    uint64_t backlog = 0;
    std::function<void(uint32_t)> wakeUpHook;
    std::vector<TimelibCallbackInfo> deferred;
};

}  // namespace orvak
