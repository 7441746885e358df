#pragma once

#include <chrono>
#include <memory>
#include <vector>

#include "utils/scheduling/thread_event.h"
#include "utils/scheduling/zalk_thread.h"

namespace orvak {

/// Runs functions on threads of their own, no more than a set number at once. For use by one owning thread.
class ZalkThreadPool {
public:
    explicit ZalkThreadPool(int maxThreads);
    ~ZalkThreadPool() { WaitAll(); }

    /// Waits for a free slot if need be. The handle is good until the next `Add` or `WaitAll`.
    ZalkThread& Add(ThreadFunction function);
    void WaitAll();
    /// Whether a thread has ended since the last `Add`, or does so in time.
    [[nodiscard]] bool WaitAny(std::chrono::milliseconds timeout) const { return threadEnded.Wait(timeout); }

private:
    std::unique_ptr<ZalkThread>& WaitForSlot();

    std::vector<std::unique_ptr<ZalkThread>> slots;
    ZalkThreadEvent threadEnded;
};

}  // namespace orvak
