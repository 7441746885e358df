#pragma once

#include <mutex>

namespace orvak {

/// A lock that its holder may take again. Every `Lock` needs its `Unlock`.
class ZalkMutex {
public:
    void Lock() { mutex.lock(); }
    void Unlock() { mutex.unlock(); }

private:
    std::recursive_mutex mutex;
};

/// Holds a `ZalkMutex` for a scope.
class [[nodiscard]] ZalkLocker {
public:
    explicit ZalkLocker(ZalkMutex& mutex) : mutex(mutex) { mutex.Lock(); }
    explicit ZalkLocker(ZalkMutex* mutex) : ZalkLocker(*mutex) {}
    ~ZalkLocker() { mutex.Unlock(); }
    ZalkLocker(const ZalkLocker&) = delete;
    ZalkLocker& operator=(const ZalkLocker&) = delete;

private:
    ZalkMutex& mutex;
};

}  // namespace orvak
