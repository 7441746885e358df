#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

namespace orvak::platform {

/// When this process was first asked to stop (an interrupt or a request to terminate), for waits that cannot return
/// to the event loop to hear of it: each looks now and then, and gives up once the process is ending.
///
/// `NoteStopRequest` may be called from a signal handler; the others from any thread.
void NoteStopRequest();
std::optional<std::chrono::steady_clock::time_point> StopRequestTime();

namespace detail {
extern std::atomic<bool> lookDue;
}  // namespace detail

/// Whether code that runs for long without waiting is to look up at its next step rather than at the end of its
/// stretch (`LookWhileRunning`): the process has been asked to stop, or input that its waits hear has come. Cheap
/// enough for every turn of a loop to ask, so that a loop whose turns each take long hears as soon as one that turns
/// fast. `MarkLookDue` may be called from a signal handler or any thread.
inline bool IsLookDue() {
    return detail::lookDue.load(std::memory_order_relaxed);
}
void MarkLookDue();
/// Once the look has been taken; it stays due once the process has been asked to stop.
void ClearLookDue();

/// From now on the end of this process's parent, the process of that id, counts as a request to stop: the request is
/// noted as soon as anything asks for it after the parent has ended, whichever way it ended.
void EndWithParent(uint32_t parentId);

/// How long a wait may last once the process is asked to stop: long enough for a server that answers at once to take
/// what the ending process writes, short enough that the process ends soon.
inline constexpr std::chrono::milliseconds kStopGrace{1000};

/// The end of the time that the program gives itself to end in order, once it has begun to (a world runs its `Del`
/// meanwhile), or nothing. While one is set it takes the place of the grace after a request to stop as the moment by
/// which every wait ends.
void SetEndingDeadline(std::optional<std::chrono::steady_clock::time_point> deadline);

/// The one moment by which every wait ends, whenever it began, and past which a wait fails at once: the end that
/// `SetEndingDeadline` set, or else the grace after a request to stop; nothing before either.
std::optional<std::chrono::steady_clock::time_point> StopDeadline();

/// The moment by which a wait ends. A wait that begins while the program ends in order has the grace after its start,
/// or after the request, to itself, and ends by the end of that time too; a request to stop before that ends every
/// wait by the grace after it.
struct WaitEnds {
    std::optional<std::chrono::steady_clock::time_point> request;
    std::optional<std::chrono::steady_clock::time_point> ending;

    std::chrono::steady_clock::time_point For(std::chrono::steady_clock::time_point start,
                                              std::chrono::steady_clock::time_point deadline) const;
    std::optional<std::chrono::steady_clock::time_point> Shared() const;
};

/// `WaitEnds::For` with the process's own request and ending.
std::chrono::steady_clock::time_point StopAwareDeadline(std::chrono::steady_clock::time_point start,
                                                        std::chrono::steady_clock::time_point deadline);

/// What the waits of the calling thread do, besides failing, once they pass `StopDeadline`: the world's thread ends
/// the procs that run, so that they do not begin one wait after another, each failing at once, and the event loop
/// hears the request. Called on that thread, inside the wait; null for nothing.
void SetCutWaitHandler(void (*handler)());

/// Calls the handler of the calling thread when `now` is past `StopDeadline`, and tells whether it is.
bool CutIfPastStopDeadline(std::chrono::steady_clock::time_point now);

}  // namespace orvak::platform
