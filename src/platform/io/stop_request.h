#pragma once

#include <chrono>
#include <optional>

namespace orvak::platform {

/// When this process was first asked to stop (an interrupt or a request to terminate), for waits that cannot return
/// to the event loop to hear of it: each looks now and then, and gives up once the process is ending.
///
/// `NoteStopRequest` may be called from a signal handler; the others from any thread.
void NoteStopRequest();
std::optional<std::chrono::steady_clock::time_point> StopRequestTime();

/// How long a wait may last once the process is asked to stop: long enough for a server that answers at once to take
/// what the ending process writes, short enough that the process ends soon.
inline constexpr std::chrono::milliseconds kStopGrace{1000};

/// The moment by which a wait that began at `start` and must end by `deadline` ends, given a request to stop: one that
/// was going on when the request came ends by the grace after it, one that began later by the grace after its start.
std::chrono::steady_clock::time_point StopAwareDeadline(std::chrono::steady_clock::time_point start,
                                                        std::chrono::steady_clock::time_point deadline);

}  // namespace orvak::platform
