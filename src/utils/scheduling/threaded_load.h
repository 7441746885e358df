#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "utils/scheduling/thread_event.h"

namespace orvak {

/// Shares the numbered items of a job among worker threads, which are kept from one job to the next.
///
/// A subclass supplies the items through the protected hooks. Its destructor must call `Shutdown`, so that no worker is
/// left inside a hook of an object half destroyed. The public functions are for one owning thread.
class ZalkThreadedLoad {
public:
    ZalkThreadedLoad();
    virtual ~ZalkThreadedLoad();

    /// Finishes any earlier job, starts this one and returns at once. `a` and `b` go to `Prepare`.
    void Start(uintptr_t a, uintptr_t b, int workers, int batch);
    /// Waits for the started job, if any, and calls `OnFinish`.
    void Finish();
    void Run(uintptr_t a, uintptr_t b, int workers, int batch);

    /// Whether a job was started and `Finish` has not been called yet.
    bool IsRunning() const { return running; }
    /// Whether the workers are through with the started job, or get there in time.
    [[nodiscard]] bool WaitUntilDone(std::chrono::milliseconds timeout) const { return done.Wait(timeout); }

    /// Ends every worker thread, after its share of the current job.
    void Cleanup();
    /// `Finish`, then `Cleanup`.
    void Shutdown();
    int ThreadCount() const { return static_cast<int>(threads.size()); }

protected:
    struct Batch {
        int first = 0;
        int count = 0;  ///< 0 when no work is left.
    };

    /// Owner's thread, before the workers start. May change `workerCount` and `batchSize`.
    virtual void Prepare(uintptr_t /*a*/, uintptr_t /*b*/) {}
    /// Owner's thread, when all workers are through.
    virtual void OnFinish() {}
    /// Worker threads, one at a time.
    virtual Batch TakeWork() { return {}; }
    /// Worker threads, side by side.
    virtual void RunItem(int item) = 0;
    /// On each worker's thread, before and after its share of a job. Workers are numbered from 0.
    virtual void ThreadStart(int /*worker*/) {}
    virtual void ThreadEnd(int /*worker*/) {}

    /// The usual `TakeWork`: advances `next` by a whole batch while there is one for every worker, then by single
    /// items, so that the workers end together.
    Batch TakeFromRange(int& next, int itemCount) const;

    int workerCount = 0;
    int batchSize = 0;

private:
    struct Worker;

    void RetireIdleWorkers();
    void WakeWorkers();
    void WorkerLoop(Worker& worker);
    Batch TakeWorkLocked();

    std::vector<std::unique_ptr<Worker>> threads;
    ZalkThreadEvent done;
    std::mutex takeMutex;
    std::atomic<int> activeWorkers = 0;
    bool running = false;
};

}  // namespace orvak
