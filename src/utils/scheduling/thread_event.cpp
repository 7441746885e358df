#include "utils/scheduling/thread_event.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace orvak {

struct ZalkThreadEventShared {
    void Release(bool staySet) {
        const std::lock_guard lock(mutex);
        isSet = staySet;
        ++releases;
        changed.notify_all();
    }

    /// For a thread that holds the mutex and starts to wait. A release counts even if the event was reset again before
    /// the thread woke.
    auto WaitIsOver() const {
        return [this, seen = releases] { return isSet || releases != seen; };
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool isSet = false;
    uint64_t releases = 0;
};

ZalkThreadEvent::ZalkThreadEvent() : shared(std::make_shared<ZalkThreadEventShared>()) {}

void ZalkThreadEvent::Set() const {
    shared->Release(/*staySet=*/true);
}

void ZalkThreadEvent::Pulse() const {
    shared->Release(/*staySet=*/false);
}

void ZalkThreadEvent::Reset() const {
    const std::lock_guard lock(shared->mutex);
    shared->isSet = false;
}

void ZalkThreadEvent::Wait() const {
    std::unique_lock lock(shared->mutex);
    shared->changed.wait(lock, shared->WaitIsOver());
}

bool ZalkThreadEvent::Wait(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(shared->mutex);
    return shared->changed.wait_for(lock, timeout, shared->WaitIsOver());
}

}  // namespace orvak
