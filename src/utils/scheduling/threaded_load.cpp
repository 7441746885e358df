#include "utils/scheduling/threaded_load.h"

#include <algorithm>

#include "utils/scheduling/zalk_thread.h"

namespace orvak {
namespace {

/// A worker that has sat out this many jobs in a row ends its thread.
constexpr int kIdleJobsBeforeRetiring = 16;

}  // namespace

struct ZalkThreadedLoad::Worker {
    Worker(ZalkThreadedLoad& owner, int index)
        : index(index), thread([&owner, this] {
              owner.WorkerLoop(*this);
              return 0;
          }) {}

    /// The worker must have no job.
    ~Worker() {
        mustExit = true;
        wake.Set();
        thread.Join();
    }

    const int index;
    int idleJobs = 0;
    bool mustExit = false;  ///< Read by the thread only after `wake`.
    ZalkThreadEvent wake;
    ZalkThread thread;  ///< Last, so that it starts when the rest is ready.
};

ZalkThreadedLoad::ZalkThreadedLoad() = default;

ZalkThreadedLoad::~ZalkThreadedLoad() {
    Shutdown();
}

void ZalkThreadedLoad::Start(uintptr_t a, uintptr_t b, int workers, int batch) {
    Finish();
    workerCount = workers;
    batchSize = std::max(batch, 1);
    Prepare(a, b);

    running = true;
    RetireIdleWorkers();
    WakeWorkers();
}

void ZalkThreadedLoad::Finish() {
    if (!running) return;
    done.Wait();
    running = false;
    OnFinish();
}

void ZalkThreadedLoad::Run(uintptr_t a, uintptr_t b, int workers, int batch) {
    Start(a, b, workers, batch);
    Finish();
}

void ZalkThreadedLoad::Cleanup() {
    if (running) done.Wait();
    threads.clear();
}

void ZalkThreadedLoad::Shutdown() {
    Finish();
    Cleanup();
}

ZalkThreadedLoad::Batch ZalkThreadedLoad::TakeFromRange(int& next, int itemCount) const {
    const int left = itemCount - next;
    if (left <= 0) return {};
    const Batch batch{next, left >= int64_t{workerCount} * batchSize ? batchSize : 1};
    next += batch.count;
    return batch;
}

/// Jobs use the lowest numbers, so the longest idle are always at the end.
void ZalkThreadedLoad::RetireIdleWorkers() {
    for (const auto& worker : threads) worker->idleJobs = worker->index < workerCount ? 0 : worker->idleJobs + 1;
    while (!threads.empty() && threads.back()->idleJobs >= kIdleJobsBeforeRetiring) threads.pop_back();
}

void ZalkThreadedLoad::WakeWorkers() {
    if (workerCount < 1) return done.Set();
    done.Reset();
    activeWorkers = workerCount;
    for (int index = 0; index < workerCount; ++index) {
        if (index == ThreadCount()) threads.push_back(std::make_unique<Worker>(*this, index));
        threads[index]->wake.Set();
    }
}

void ZalkThreadedLoad::WorkerLoop(Worker& worker) {
    for (worker.wake.Wait(); !worker.mustExit; worker.wake.Wait()) {
        worker.wake.Reset();
        ThreadStart(worker.index);
        for (Batch batch = TakeWorkLocked(); batch.count > 0; batch = TakeWorkLocked()) {
            for (int i = 0; i < batch.count; ++i) RunItem(batch.first + i);
        }
        ThreadEnd(worker.index);
        if (--activeWorkers == 0) done.Set();
    }
}

ZalkThreadedLoad::Batch ZalkThreadedLoad::TakeWorkLocked() {
    const std::lock_guard lock(takeMutex);
    return TakeWork();
}

}  // namespace orvak
