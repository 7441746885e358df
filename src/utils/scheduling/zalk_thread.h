#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>

#include "utils/scheduling/thread_event.h"

namespace orvak {

using ThreadFunction = std::function<uint32_t()>;

/// What a thread and its `ZalkThread` share. Derive from it to give the thread a set-up and a clean-up.
class ZalkThreadShared {
public:
    /// `extraEvent` is set when the thread has done everything, its clean-up included.
    explicit ZalkThreadShared(ThreadFunction function, std::optional<ZalkThreadEvent> extraEvent = std::nullopt);
    virtual ~ZalkThreadShared() = default;

protected:
    /// On the new thread, before its function.
    virtual void Init() {}
    /// On the new thread, once it counts as finished.
    virtual void Teardown() {}

private:
    friend class ZalkThread;

    void Main();

    ThreadFunction function;
    std::optional<ZalkThreadEvent> extraEvent;
    ZalkThreadEvent finishedEvent;
    std::atomic<bool> finished = false;
    uint32_t result = 0;
};

/// The handle of a thread, which starts at once. Dropping the handle neither stops the thread nor waits for it.
/// Worker threads must not touch sockets, timers, settings or the world; they hand results to a `ZalkThreadManager`.
class ZalkThread {
public:
    explicit ZalkThread(ThreadFunction function, std::optional<ZalkThreadEvent> extraEvent = std::nullopt);
    explicit ZalkThread(std::shared_ptr<ZalkThreadShared> shared);
    ~ZalkThread();

    bool IsFinished() const { return shared->finished; }
    /// What the function returned; nothing while it runs.
    std::optional<uint32_t> Result() const;

    /// Returns when the function has, or when the time is up.
    void Wait(std::chrono::milliseconds timeout) const;
    /// Returns when the thread is gone.
    void Join();

    /// Writes a line with the time to standard error. Lines from several threads do not mix.
    static void DebugOut(std::string_view text);

private:
    std::shared_ptr<ZalkThreadShared> shared;
    std::thread thread;
};

}  // namespace orvak
