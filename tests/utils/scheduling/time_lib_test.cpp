/*
 * Drives a timer queue with a clock that the tests move by hand, and once with a real event loop.
 * Most tests add timers that each append a letter to a log, step the clock, and compare the log to
 * see which ran and in what order. Setting now directly makes time pass without running anything;
 * Advance also runs what has become due. The last tests check the time arithmetic and date
 * conversion by themselves.
 */
#include "utils/scheduling/time_lib.h"

#include <gmock/gmock.h>

#include <cmath>
#include <memory>
#include <string>

#include "platform/io/event_loop.h"
#include "support/manual_timers.h"
#include "utils/scheduling/global_timer.h"

namespace orvak {
namespace {

using namespace std::chrono_literals;

struct Timers : testing::Test, test::ManualTimers {
    TimerId Add(TimeValue interval, TimerMode mode, char mark) {
        return timers.AddTimer(interval, mode, [this, mark] { log += mark; });
    }

    std::string log;
};

TEST_F(Timers, RunByDueTimeThenByArrivalOneToAnAlarm) {
    Add(20ms, TimerMode::kOneShot, 'c');
    Add(10ms, TimerMode::kOneShot, 'a');
    timers.RemoveTimer(Add(10ms, TimerMode::kOneShot, 'x'));
    Add(10ms, TimerMode::kOneShot, 'b');
    Add(21ms, TimerMode::kOneShot, 'd');

    now += 20ms;
    // Three timers are due at 20ms, but one alarm runs just the first. 'a' precedes 'b' because it
    // was added earlier with the same due time, and 'd' is not due until 21ms.
    timers.SystemAlarm();
    EXPECT_EQ(log, "a");
    Advance(0ms);
    EXPECT_EQ(log, "abc");
}

TEST_F(Timers, APeriodicTimerDoesNotDriftHoweverLateEachAlarmIs) {
    const platform::MonotonicTime start = now;
    Add(100ms, TimerMode::kPeriodic, 'p');
    for (int period = 1; period <= 1000; ++period) {
        // Stops one microsecond before the due time and then arrives up to 49ms late. The next due
        // time still counts from the start: after running at 4949ms, the timer is due at 5000ms.
        Advance(start + period * 100ms - 1us - now);
        ASSERT_EQ(log.size(), period - 1);
        Advance(1us + period % 50 * 1ms);
        ASSERT_EQ(log.size(), period);
    }
}

TEST_F(Timers, ALatePeriodicTimerNeverMakesUpItsMissedRuns) {
    std::vector<uint64_t> backlogs;
    timers.AddTimer(100ms, TimerMode::kPeriodic, [&] {
        backlogs.push_back(timers.BacklogTicks());
        now += 1ms;
    });
    // The first run is now 500ms late, which does not yet count as backlogged; 550ms does.
    now += 600ms;
    EXPECT_FALSE(timers.Backlogged());
    now += 50ms;
    EXPECT_TRUE(timers.Backlogged());

    Advance(0ms);
    // Six due times, 100ms to 600ms, have passed, but the callback runs only twice. A tick is
    // 100ns, so each run reads a backlog of 450ms.
    EXPECT_THAT(backlogs, testing::ElementsAre(4'500'000, 4'500'000));
    EXPECT_EQ(timers.BacklogTicks(), 0u);
    EXPECT_FALSE(timers.Backlogged());
}

TEST_F(Timers, ARepeatingTimerWithoutAnIntervalRestsBetweenRuns) {
    Add(0ms, TimerMode::kPeriodic, 'z');
    Advance(0ms);
    // With an interval of 0 the timer waits a full millisecond before it runs again, which keeps
    // Advance from looping on it forever.
    Advance(999us);
    EXPECT_EQ(log, "z");
    Advance(1us);
    EXPECT_EQ(log, "zz");
}

TEST_F(Timers, AdjustingCountsFromTheOldStartOrFromNow) {
    const TimerId fromStart = Add(100ms, TimerMode::kOneShot, 's');
    const TimerId fromNow = Add(100ms, TimerMode::kOneShot, 'n');
    const TimerId restarted = Add(100ms, TimerMode::kOneShot, 'r');
    Advance(40ms);
    // At 40ms the first timer is set to 50ms from its old start, the second to 50ms from now,
    // which is 90ms, and the restarted one to 140ms. The steps below stop just before and exactly
    // on these times.
    timers.AdjustTimer(fromStart, 50ms, false);
    timers.AdjustTimer(fromNow, 50ms, true);
    timers.RestartTimer(restarted);
    for (const auto& [step, expected] : {std::pair{10ms, "s"}, {39ms, "s"}, {1ms, "sn"}, {49ms, "sn"}, {1ms, "snr"}}) {
        Advance(step);
        EXPECT_EQ(log, expected);
    }
}

TEST_F(Timers, NoTimePassesWhilePaused) {
    Add(100ms, TimerMode::kOneShot, 'a');
    Advance(60ms);
    timers.PauseTimer();
    // A timer added during the pause starts counting at its end. 'a' then has 40ms left and 'b'
    // 50ms, so after 49ms only 'a' has run.
    Add(50ms, TimerMode::kOneShot, 'b');
    Advance(1h);
    timers.UnpauseTimer();
    Advance(39ms);
    EXPECT_EQ(log, "");
    Advance(10ms);
    EXPECT_EQ(log, "a");
}

TEST_F(Timers, DeferredOperationsWakeTheHostAndRunInOrder) {
    timers.SetWakeUpHook([&](uint32_t target) { log += static_cast<char>(target); });
    const TimerId later = Add(1h, TimerMode::kOneShot, 'L');
    Add(0ms, TimerMode::kOneShot, 'N');
    // Queueing calls the hook at once with the target, giving "12", and runs no timer.
    // ApplyCallbacks then runs 'L' by its id although it is an hour away, and the system alarm
    // runs 'N'.
    timers.QueueCallback({'1', TimelibCallbackInfo::Kind::kIndividualAlarm, later});
    timers.QueueCallback({'2', TimelibCallbackInfo::Kind::kSystemAlarm});
    timers.ApplyCallbacks();
    EXPECT_EQ(log, "12LN");
}

TEST_F(Timers, AGlobalTimerMayRestartOrDestroyItselfInItsCallback) {
    auto timer = std::make_unique<GlobalTimer>(timers);
    timer->Start(10ms, TimerMode::kOneShot, [&] {
        EXPECT_FALSE(timer->IsRunning());
        // Start replaces the callback that is still running, and the new one destroys its timer
        // before reading mark, so a running function must outlive both. The last Advance shows
        // that the periodic timer is really gone.
        timer->Start(10ms, TimerMode::kPeriodic, [&, mark = std::string(40, 'x')] {
            timer.reset();
            log += mark;
        });
    });
    Advance(10ms);
    EXPECT_TRUE(timer->IsRunning());
    Advance(10ms);
    Advance(10ms);
    EXPECT_EQ(log.size(), 40u);
}

TEST(TimersOnALoop, RunInOrderEvenWhenTheFirstIsRemoved) {
    platform::EventLoop loop;
    TimeLib timers;
    timers.Init(loop);
    std::string log;
    // While paused, the three timers count from the same moment, so their order depends on the
    // intervals alone and not on how fast these lines run.
    timers.PauseTimer();
    timers.AddTimer(3ms, TimerMode::kOneShot, [&] { log += 'b'; });
    timers.AddTimer(2ms, TimerMode::kOneShot, [&] { log += 'a'; });
    const TimerId first = timers.AddTimer(1ms, TimerMode::kOneShot, [&] { log += 'x'; });
    timers.UnpauseTimer();
    timers.RemoveTimer(first);
    while (log.size() < 2) loop.RunOnce();
    EXPECT_EQ(log, "ab");
}

TEST(TimeArithmetic, CarriesAndBorrowsOnlyWhereItShould) {
    // Exactly 1,000,000 microseconds stay uncarried; one more carries into the seconds.
    // Subtraction borrows only while whole seconds remain, so {2, 1} minus {2, 2} is {0, -1}.
    EXPECT_EQ(TimeLib::TimePlus({0, 600'000}, {0, 400'000}), TimeValue(0, 1'000'000));
    EXPECT_EQ(TimeLib::TimePlus({0, 600'000}, {0, 400'001}), TimeValue(1, 1));
    EXPECT_EQ(TimeLib::TimePlus({1, 0}, TimeLib::MicroSeconds(3'000'000)), TimeValue(3, 1'000'000));
    EXPECT_EQ(TimeLib::TimeMinus({2, 1}, {0, 2}), TimeValue(1, 999'999));
    EXPECT_EQ(TimeLib::TimeMinus({2, 1}, {2, 2}), TimeValue(0, -1));
    EXPECT_EQ(TimeLib::TimeMinusAsTicks({5000, 0}, {0, 1}), 49'999'999'990);
    EXPECT_EQ(TimeLib::FracSeconds(-1.5), TimeValue(-1, -500'000));
    EXPECT_EQ(TimeLib::FracSeconds(INFINITY).seconds, INT32_MAX);
    EXPECT_EQ(TimeLib::TimeUntil({1, 0}), TimeLib::NullTime());
}

TEST(TimeArithmetic, ConvertsLocalDatesBothWays) {
    // Months count from 0, so 11 is December, and the two-digit year 99 comes back as 1999.
    const auto date = TimeLib::UTCToLocalDate(TimeLib::LocalDateToUTC({99, 11, 31, 12, 30, 15}));
    ASSERT_TRUE(date);
    EXPECT_THAT(*date, testing::FieldsAre(1999, 11, 31, 12, 30, 15));
    EXPECT_THAT(TimeLib::TimeUntilHourlyEvent(0).seconds, testing::AllOf(testing::Gt(0), testing::Le(3600)));
}

}  // namespace
}  // namespace orvak
