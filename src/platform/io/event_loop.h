#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/clocks.h"
#include "platform/io/descriptor.h"

namespace orvak::platform {

struct Interest {
    bool read = false;
    bool write = false;

    bool operator==(const Interest&) const = default;
};

struct Readiness {
    bool readable = false;
    bool writable = false;
    /// An error or a hang-up. Reported whatever the interest, on every turn until the descriptor is unwatched.
    bool broken = false;
};

/// Where the library waits: for descriptors, for one alarm, and for work posted by other threads.
///
/// A front end either calls `RunOnce` in a loop, or polls `Fd` from a loop of its own and calls `RunOnce(0ms)` when it
/// is readable. Callbacks run inside `RunOnce`, one at a time, and may call anything here, `RunOnce` included.
/// `Post` is the only call that another thread may make.
///
/// A turn is one call of `RunOnce` that found something to do: it handles the events that the wait brought, and then
/// the work that they left for its end (`AtTurnEnd`), such as output that many of them added to and that goes out once.
/// A wait brings a bounded number of events, and the system hands the rest of those ready out in later waits, in turn;
/// the loop's own alarm and posted work do not wait behind them: a turn that may have left some serves them too.
class EventLoop {
public:
    using Task = std::function<void()>;
    using ReadyCallback = std::function<void(Readiness)>;

    static constexpr std::chrono::milliseconds kForever{-1};

    /// The loop that the library's timers and sockets use. Built on first use and never destroyed.
    static EventLoop& Main();

    /// Throws `std::system_error` when the process is out of descriptors.
    EventLoop();
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    /// Calls back on every turn in which `fd` is ready (level-triggered), in place of any earlier watch of `fd`.
    [[nodiscard]] bool Watch(int fd, Interest interest, ReadyCallback callback);
    /// False when `fd` is not watched.
    bool SetInterest(int fd, Interest interest);
    /// Call it before closing `fd`. Events already fetched are dropped, even if the number is watched again at once.
    void Unwatch(int fd);

    /// Runs `callback` once, on the first turn at or after `deadline`. There is one alarm: this replaces the last.
    void SetAlarm(MonotonicTime deadline, Task callback);
    void CancelAlarm();

    /// Wakes the loop and has it run `task`. Tasks run in the order in which they were posted. Any thread.
    void Post(Task task);

    /// Runs `task` once the events of the present turn have been handled, after the tasks given before it and before
    /// the loop waits again. Given outside a turn, or while its end is under way, it runs before the next wait.
    void AtTurnEnd(Task task);
    /// Whether the events of a turn are being handled, so that a task given to `AtTurnEnd` now runs when they have.
    bool IsInTurn() const { return turnDepth > 0 && !endingTurn; }
    /// Grows by one with each turn, so that what is shared out a turn at a time can tell one turn from the next.
    uint64_t TurnNumber() const { return turnCount; }

    /// Waits up to `timeout` for something to happen and handles all that has. False when nothing did, which includes
    /// a wait that a signal cut short.
    bool RunOnce(std::chrono::milliseconds timeout = kForever);

    /// Readable whenever `RunOnce` has work.
    int Fd() const { return poller.Get(); }

private:
    struct Watcher {
        uint32_t generation;  ///< Tells this watch from earlier ones of the same descriptor number.
        Interest interest;
        ReadyCallback callback;
    };

    bool Register(int operation, int fd, const Watcher& watcher);
    void Dispatch(uint64_t token, uint32_t events);
    /// What of the loop's own work a full wait may have left for later waits.
    void ServeOwnWorkLeftWaiting(uint64_t turn);
    void RingAlarm();
    void RunPostedTasks();
    void EndTurn();

    Descriptor poller;
    std::unordered_map<int, std::shared_ptr<Watcher>> watchers;
    uint32_t nextGeneration = 0;

    Descriptor alarmTimer;
    Task alarmCallback;
    MonotonicTime alarmDeadline;

    uint64_t turnCount = 0;
    uint64_t alarmServedIn = 0;  ///< The turn that last handled the alarm's descriptor, and the posted work's.
    uint64_t postedServedIn = 0;

    std::deque<Task> turnEnd;
    int turnDepth = 0;  ///< Above 1 while a callback runs the loop.
    bool endingTurn = false;

    Descriptor wakeUp;
    std::mutex postedMutex;
    std::deque<Task> posted;
};

}  // namespace orvak::platform
