/*
 * Tests the pieces that move work between threads: a task queue drained by one thread, a thread
 * with events, a limited pool, and a loader that shares out numbered items. Where timing could
 * vary, the tests check what must hold in any interleaving, such as order within a thread or a
 * limit on running jobs. Results that several threads touch are atomic, confined to the draining
 * thread, or guarded by how the loader hands out work.
 */
#include <gmock/gmock.h>

#include <array>
#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "utils/scheduling/thread_manager.h"
#include "utils/scheduling/thread_pool.h"
#include "utils/scheduling/threaded_load.h"
#include "utils/scheduling/zalk_thread.h"

namespace orvak {
namespace {

using namespace std::chrono_literals;

TEST(TaskQueue, CallsAtOnceOnlyOnTheThreadThatBoundItFirst) {
    ZalkThreadManager queue;
    std::string log;
    const auto append = [&](const std::string& text) { log += text; };
    // Call returns false when it has queued the function instead of running it. The second Init,
    // on another thread, does not take over the binding, so that thread's call is queued too and
    // its text must outlive the thread.
    EXPECT_FALSE(queue.Call(append, std::string("unbound ")));
    queue.Init();
    std::thread([&] {
        queue.Init();
        EXPECT_FALSE(queue.Call(append, std::string("from a thread that is gone")));
    }).join();
    EXPECT_TRUE(queue.Call(append, "owner "));

    // An empty task is accepted and has no effect when the queue is drained.
    queue.AddTask(nullptr);
    queue.ProcessCallbacks();
    EXPECT_EQ(log, "owner unbound from a thread that is gone");
}

TEST(TaskQueue, KeepsEachThreadsOrderAndEachChainTogether) {
    constexpr int kThreads = 4;
    constexpr int kChainsEach = 1000;
    ZalkThreadManager queue;
    queue.Init();
    std::vector<std::pair<int, int>> log;
    // This runs only inside ProcessCallbacks on the test's thread, which is why the log needs no
    // lock.
    const auto record = [&](int thread, int step) { log.emplace_back(thread, step); };
    std::vector<std::jthread> threads;
    for (int thread = 0; thread < kThreads; ++thread) {
        threads.emplace_back([&, thread] {
            for (int i = 0; i < kChainsEach; ++i) {
                TaskChain chain;
                for (const int step : {2 * i, 2 * i + 1}) chain.push_back(MakeTask(record, thread, step));
                queue.AddTask(std::move(chain));
            }
        });
    }
    while (log.size() < 2 * kThreads * kChainsEach) queue.ProcessCallbacks();

    std::array<int, kThreads> next{};
    // Each thread's steps must come out as 0, 1, 2 and so on. As every chain has two tasks, i ^ 1
    // pairs entry 0 with 1 and 2 with 3, and a pair from two threads would mean that a chain was
    // split.
    for (size_t i = 0; i < log.size(); ++i) {
        ASSERT_EQ(log[i].second, next[log[i].first]++);
        ASSERT_EQ(log[i].first, log[i ^ 1].first);
    }
}

TEST(TaskQueue, RunsWhatTasksQueueAndLosesNothingToAnException) {
    ZalkThreadManager queue;
    std::string log;
    queue.AddTask(MakeTask([&] { queue.AddTask(MakeTask([&] { log += 'b'; })); }));
    queue.AddTask(MakeTask([] { throw std::runtime_error("failed"); }));
    queue.AddTask(MakeTask([&] { log += queue.IsProcessing() ? 'a' : '?'; }));
    // The second task throws before the third has run. The next call runs what is left, 'a' and
    // then the 'b' that the first task queued behind it.
    EXPECT_THROW(queue.ProcessCallbacks(), std::runtime_error);
    EXPECT_FALSE(queue.IsProcessing());
    queue.ProcessCallbacks();
    EXPECT_EQ(log, "ab");
}

TEST(Thread, OutlivesItsHandle) {
    const ZalkThreadEvent go;
    const ZalkThreadEvent ended;
    {
        // The thread holds a copy of go, yet setting the original releases it, so copies share one
        // event.
        const ZalkThread thread([go] { return go.Wait(), 7u; }, ended);
        EXPECT_EQ(thread.Result(), std::nullopt);
    }
    EXPECT_FALSE(ended.Wait(0ms));
    go.Set();
    ended.Wait();
    // The Wait above has used up the signal, and a pulse with nobody waiting leaves none for
    // later.
    ended.Pulse();
    EXPECT_FALSE(ended.Wait(0ms));
}

TEST(ThreadPool, NeverRunsMoreThanItsLimit) {
    std::atomic<int> running = 0;
    std::atomic<int> finished = 0;
    ZalkThreadPool pool(3);
    for (int i = 0; i < 50; ++i) {
        pool.Add([&] {
            EXPECT_LE(++running, 3);
            std::this_thread::yield();
            --running;
            return ++finished;
        });
    }
    pool.WaitAll();
    EXPECT_EQ(finished, 50);
    EXPECT_TRUE(pool.WaitAny(0ms));
}

class CountingLoad : public ZalkThreadedLoad {
public:
    // Workers call the overrides below and use these members, so they must have stopped before
    // this class is torn down; the base destructor would be too late.
    ~CountingLoad() override { Shutdown(); }

    std::vector<int> runsOfItem;
    std::vector<int> batches;
    int finishes = 0;

private:
    void Prepare(uintptr_t itemCount, uintptr_t) override {
        runsOfItem.assign(itemCount, 0);
        batches.clear();
        next = 0;
        if (itemCount == 0) workerCount = 0;
    }
    // It changes next and batches without a lock, which requires the base to let one thread in at
    // a time. RunItem needs none because each item has its own counter.
    Batch TakeWork() override {
        const Batch batch = TakeFromRange(next, static_cast<int>(runsOfItem.size()));
        batches.push_back(batch.count);
        return batch;
    }
    void RunItem(int item) override { ++runsOfItem[item]; }
    void OnFinish() override { ++finishes; }

    int next = 0;
};

TEST(ThreadedLoad, DoesEveryItemOnceInBatchesThatShrinkAtTheEnd) {
    CountingLoad load;
    load.Start(1000, 0, 8, 4);
    // The started job must finish before Prepare resets the counters for this one. Of 100 items,
    // full batches of 4 are taken while at least 8 * 4 = 32 remain: 18 of them leave 28, which go
    // singly.
    load.Run(100, 0, 8, 4);
    EXPECT_EQ(load.finishes, 2);
    EXPECT_EQ(load.runsOfItem, std::vector(100, 1));
    EXPECT_EQ(std::ranges::count(load.batches, 4), 18);
    EXPECT_EQ(std::ranges::count(load.batches, 1), 28);

    load.Run(0, 0, 8, 4);
    EXPECT_THAT(load.batches, testing::IsEmpty());
}

TEST(ThreadedLoad, RetiresAWorkerAfterSixteenIdleJobsInARow) {
    CountingLoad load;
    const auto runSmallJobs = [&](int count) {
        for (int job = 0; job < count; ++job) load.Run(10, 0, 1, 1);
    };
    load.Run(10, 0, 4, 1);
    runSmallJobs(14);
    // Two of the four threads have now been idle for 15 jobs, while the second is in use again and
    // starts over. One more small job makes 16 for those two, and 15 further ones make 16 for the
    // second.
    load.Run(10, 0, 2, 1);
    EXPECT_EQ(load.ThreadCount(), 4);
    runSmallJobs(1);
    EXPECT_EQ(load.ThreadCount(), 2);
    runSmallJobs(15);
    EXPECT_EQ(load.ThreadCount(), 1);
}

}  // namespace
}  // namespace orvak
