#include "platform/io/event_loop.h"

#include <gmock/gmock.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <string>
#include <thread>
#include <vector>

namespace orvak::platform {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;

struct Pipe {
    Pipe() {
        int ends[2];
        EXPECT_EQ(pipe(ends), 0);
        output = Descriptor(ends[0]);
        input = Descriptor(ends[1]);
    }
    void Send() const { EXPECT_EQ(write(input.Get(), "x", 1), 1); }

    Descriptor output;
    Descriptor input;
};

TEST(EventLoop, ReportsADescriptorForAsLongAsItIsReadyAndWanted) {
    EventLoop loop;
    Pipe pipe;
    std::vector<Readiness> seen;
    ASSERT_TRUE(loop.Watch(pipe.output.Get(), {.read = true}, [&](Readiness ready) { seen.push_back(ready); }));
    EXPECT_FALSE(loop.RunOnce(0ms));

    pipe.Send();
    loop.RunOnce(0ms);
    loop.RunOnce(0ms);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[1].readable && !seen[1].broken);

    loop.SetInterest(pipe.output.Get(), {});
    EXPECT_FALSE(loop.RunOnce(0ms));
    pipe.input.Close();
    loop.RunOnce(0ms);
    EXPECT_TRUE(seen.back().broken && !seen.back().readable);
}

TEST(EventLoop, DropsAFetchedEventWhenItsDescriptorIsWatchedAnew) {
    EventLoop loop;
    std::array<Pipe, 2> pipes;
    int calls = 0;
    for (size_t i = 0; i < pipes.size(); ++i) {
        pipes[i].Send();
        ASSERT_TRUE(loop.Watch(pipes[i].output.Get(), {.read = true}, [&, i](Readiness) {
            ++calls;
            loop.Unwatch(pipes[i].output.Get());
            EXPECT_TRUE(loop.Watch(pipes[1 - i].output.Get(), {.read = true}, [&](Readiness) { calls += 10; }));
        }));
    }
    loop.RunOnce(0ms);
    EXPECT_EQ(calls, 1);
}

TEST(EventLoop, RingsOnlyTheLatestAlarmAndNeverEarly) {
    EventLoop loop;
    std::vector<int> rung;
    loop.SetAlarm({}, [&] { rung.push_back(1); });
    const MonotonicTime deadline = MonotonicNow() + 2ms;
    loop.SetAlarm(deadline, [&] { rung.push_back(2); });
    loop.RunOnce();
    EXPECT_GE(MonotonicNow(), deadline);

    loop.SetAlarm({}, [&] { rung.push_back(3); });
    loop.CancelAlarm();
    EXPECT_FALSE(loop.RunOnce(0ms));
    EXPECT_THAT(rung, ElementsAre(2));
}

TEST(EventLoop, KeepsTheOrderOfEachPostingThreadUnderAHostsOwnPoll) {
    constexpr int kThreads = 4;
    constexpr int kTasksEach = 2000;
    EventLoop loop;
    std::array<int, kThreads> next{};
    int total = 0;
    std::vector<std::jthread> threads;
    for (int thread = 0; thread < kThreads; ++thread) {
        threads.emplace_back([&, thread] {
            for (int i = 0; i < kTasksEach; ++i) {
                loop.Post([&, thread, i] {
                    EXPECT_EQ(next[thread]++, i);
                    ++total;
                });
            }
        });
    }
    while (total < kThreads * kTasksEach) {
        pollfd host{.fd = loop.Fd(), .events = POLLIN};
        ASSERT_EQ(poll(&host, 1, -1), 1);
        loop.RunOnce(0ms);
    }
    EXPECT_FALSE(loop.RunOnce(0ms));
}

TEST(EventLoop, ATaskPostedByATaskWaitsForTheNextTurn) {
    EventLoop loop;
    bool ran = false;
    loop.Post([&] { loop.Post([&] { ran = true; }); });
    loop.RunOnce(0ms);
    EXPECT_FALSE(ran);
    loop.RunOnce(0ms);
    EXPECT_TRUE(ran);
}

TEST(EventLoop, WorkLeftForTheEndOfATurnRunsOnceAllItsEventsHaveBeenHandled) {
    EventLoop loop;
    std::array<Pipe, 2> pipes;
    std::vector<std::string> seen;
    for (size_t i = 0; i < pipes.size(); ++i) {
        pipes[i].Send();
        ASSERT_TRUE(loop.Watch(pipes[i].output.Get(), {.read = true}, [&, i](Readiness) {
            EXPECT_TRUE(loop.IsInTurn());
            seen.push_back("event");
            loop.Unwatch(pipes[i].output.Get());
            loop.AtTurnEnd([&] {
                EXPECT_FALSE(loop.IsInTurn()) << "work of the end writes at once";
                seen.push_back("end");
            });
        }));
    }
    EXPECT_FALSE(loop.IsInTurn());
    loop.RunOnce(0ms);
    EXPECT_THAT(seen, ElementsAre("event", "event", "end", "end"));

    // Left outside a turn, it does not wait for the next event, which may be far off.
    loop.AtTurnEnd([&] { seen.push_back("outside"); });
    EXPECT_FALSE(loop.RunOnce(0ms));
    EXPECT_EQ(seen.back(), "outside");
}

TEST(EventLoop, ItsAlarmAndPostedWorkDoNotWaitBehindHundredsOfBusyDescriptors) {
    // More than one wait brings, each readable for as long as the test lasts, and all ready before the loop's own.
    constexpr int kBusy = 600;
    EventLoop loop;
    std::vector<Descriptor> busy;
    int handled = 0;
    for (int i = 0; i < kBusy; ++i) {
        busy.emplace_back(eventfd(1, EFD_NONBLOCK | EFD_CLOEXEC));
        ASSERT_TRUE(busy.back().IsOpen());
        ASSERT_TRUE(loop.Watch(busy.back().Get(), {.read = true}, [&](Readiness) { ++handled; }));
    }
    std::vector<std::string> ran;
    loop.SetAlarm(MonotonicNow(), [&] { ran.push_back("alarm"); });
    loop.Post([&] {
        ran.push_back("posted");
        loop.Post([&] { ran.push_back("posted by it"); });
    });

    ASSERT_TRUE(loop.RunOnce(0ms));
    EXPECT_THAT(ran, ElementsAre("posted", "alarm"));
    EXPECT_GT(handled, 0);
    EXPECT_LT(handled, kBusy) << "the test needs more busy descriptors than a wait brings";

    // Each wait still brings what it can of the busy ones, and work posted by work still waits for the next turn.
    const int inFirstTurn = handled;
    loop.RunOnce(0ms);
    EXPECT_EQ(handled, 2 * inFirstTurn);
    EXPECT_THAT(ran, ElementsAre("posted", "alarm", "posted by it"));
}

}  // namespace
}  // namespace orvak::platform
