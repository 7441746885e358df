#include "utils/scheduling/thread_pool.h"

#include <algorithm>
#include <utility>

namespace orvak {

ZalkThreadPool::ZalkThreadPool(int maxThreads) : slots(std::max(maxThreads, 1)) {}

ZalkThread& ZalkThreadPool::Add(ThreadFunction function) {
    std::unique_ptr<ZalkThread>& slot = WaitForSlot();
    if (slot) slot->Join();
    threadEnded.Reset();
    slot = std::make_unique<ZalkThread>(std::move(function), threadEnded);
    return *slot;
}

void ZalkThreadPool::WaitAll() {
    for (std::unique_ptr<ZalkThread>& slot : slots) {
        if (slot) slot->Join();
        slot.reset();
    }
}

std::unique_ptr<ZalkThread>& ZalkThreadPool::WaitForSlot() {
    while (true) {
        // Reset before looking, so that a thread that ends meanwhile still cuts the wait short.
        threadEnded.Reset();
        const auto slot =
            std::ranges::find_if(slots, [](const auto& thread) { return !thread || thread->IsFinished(); });
        if (slot != slots.end()) return *slot;
        threadEnded.Wait();
    }
}

}  // namespace orvak
