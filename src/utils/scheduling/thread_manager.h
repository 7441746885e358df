#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace orvak {

/// One piece of work for the thread that owns a `ZalkThreadManager`.
class ZalkThreadTask {
public:
    virtual ~ZalkThreadTask() = default;
    virtual void Run() = 0;
};

/// Tasks that are queued together and run in order.
using TaskChain = std::vector<std::unique_ptr<ZalkThreadTask>>;

/// A task that calls `function` with its own copies of `arguments`.
template <typename Function, typename... Arguments>
std::unique_ptr<ZalkThreadTask> MakeTask(Function function, Arguments... arguments) {
    auto call = [function = std::move(function), ... arguments = std::move(arguments)]() mutable {
        function(std::move(arguments)...);
    };
    struct CallTask final : ZalkThreadTask {
        explicit CallTask(decltype(call)&& bound) : bound(std::move(bound)) {}
        void Run() override { bound(); }
        decltype(call) bound;
    };
    return std::make_unique<CallTask>(std::move(call));
}

/// A queue that carries work from any thread to the one that owns it. The owner drains the queue when it sees
/// fit. Tasks still queued at destruction are dropped without running.
class ZalkThreadManager {
public:
    /// Makes the calling thread the owner. Only the first call counts.
    void Init();
    /// Whether it has an owner, and that is not the calling thread.
    bool IsOwnedElsewhere() const { return owner.load(std::memory_order_relaxed) != std::thread::id() && !IsCurrent(); }
    bool IsCurrent() const { return owner.load(std::memory_order_relaxed) == std::this_thread::get_id(); }

    /// Calls `function` at once on the owner's thread and returns true. Elsewhere, or while there is no owner, queues
    /// the call with copies of the arguments and returns false.
    template <typename Function, typename... Arguments>
    bool Call(Function&& function, Arguments&&... arguments) {
        if (IsCurrent()) {
            function(std::forward<Arguments>(arguments)...);
            return true;
        }
        AddTask(MakeTask(std::forward<Function>(function), std::forward<Arguments>(arguments)...));
        return false;
    }

    /// `wake` is called, on the thread that queues and under the queue's lock, whenever the queue stops being empty.
    void SetWakeCall(void (*wake)());

    /// Queues without running, whatever the thread. A null task adds nothing.
    void AddTask(std::unique_ptr<ZalkThreadTask> task);
    void AddTask(TaskChain chain);

    /// Runs tasks until none is left, those queued meanwhile included. When one throws, the rest stay queued.
    /// Owner's thread only.
    void ProcessCallbacks();
    /// Whether `ProcessCallbacks` is under way. Owner's thread only.
    bool IsProcessing() const { return processingDepth > 0; }

private:
    void Append(std::unique_ptr<ZalkThreadTask> task);
    std::unique_ptr<ZalkThreadTask> TakeNext();

    std::atomic<std::thread::id> owner;
    std::mutex mutex;
    std::deque<std::unique_ptr<ZalkThreadTask>> tasks;
    void (*wakeOwner)() = nullptr;
    int processingDepth = 0;
};

/// The queues of the world thread, which a server binds at start-up and drains on every tick. Never destroyed.
ZalkThreadManager& LinkTasks();   ///< Messages, writes and transfers of links.
ZalkThreadManager& WorldTasks();  ///< Calls into the world from extensions and other threads.
ZalkThreadManager& MapTasks();    ///< What the map-sending workers put off.

}  // namespace orvak
