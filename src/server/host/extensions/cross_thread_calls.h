#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <tuple>
#include <utility>

#include "server/host/extensions/last_error.h"
#include "utils/scheduling/thread_event.h"
#include "utils/scheduling/thread_manager.h"

// How the calls of native libraries reach the world from other threads: through the world's task queue, which the
// world thread drains between its other work.

namespace orvak::server {

inline bool IsOnWorldThread() {
    return WorldTasks().IsCurrent();
}

/// Has the world thread call `function` with the same arguments, and waits for it. The arguments are lent: they, and
/// what they point to, are the waiting caller's. The world thread's failure becomes the caller's.
template <typename Result, typename... Parameters, typename... Arguments>
Result WaitForWorld(Result (*function)(Parameters...), Arguments... arguments) {
    constexpr auto kWaitStep = std::chrono::milliseconds(60000);
    struct Outcome {
        Result result{};
        bool isDone = false;
        bool hasFailed = false;
        std::string error;
        ZalkThreadEvent event;
    };

    class ReturnTask final : public ZalkThreadTask {
    public:
        ReturnTask(std::shared_ptr<Outcome> outcome, Result (*function)(Parameters...), Arguments... arguments)
            : outcome(std::move(outcome)), function(function), arguments(arguments...) {}

        /// A task that is dropped without running must not leave its caller waiting.
        ~ReturnTask() override {
            if (outcome->isDone) return;
            outcome->hasFailed = true;
            outcome->error = "The world stopped before it could answer";
            outcome->event.Set();
        }

        void Run() override {
            const uint64_t failures = ExtensionErrorCount();
            outcome->result = std::apply(function, arguments);
            if (ExtensionErrorCount() != failures) {
                outcome->hasFailed = true;
                outcome->error = ExtensionError();
            }
            outcome->isDone = true;
            outcome->event.Set();
        }

    private:
        std::shared_ptr<Outcome> outcome;
        Result (*function)(Parameters...);
        std::tuple<Arguments...> arguments;
    };

    std::shared_ptr<Outcome> outcome;
    try {
        outcome = std::make_shared<Outcome>();
        WorldTasks().AddTask(std::make_unique<ReturnTask>(outcome, function, arguments...));
    } catch (const std::bad_alloc&) {
        SetExtensionError(kOutOfMemory);
        return Result{};
    }
    while (!outcome->event.Wait(kWaitStep)) {
    }
    if (outcome->hasFailed) SetExtensionError(outcome->error);
    return outcome->result;
}

/// Queues `work`, which owns copies of all that it needs, for the world thread, and does not wait. False, with
/// "Out of memory!", when the task cannot be made.
template <typename Work>
[[nodiscard]] bool PostToWorld(Work work) {
    try {
        WorldTasks().AddTask(MakeTask(std::move(work)));
        return true;
    } catch (const std::bad_alloc&) {
        SetExtensionError(kOutOfMemory);
        return false;
    }
}

}  // namespace orvak::server
