#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clocks.h"
#include "world_format/values/value.h"

// What a running world asks of the code that runs it. Defined in server/host.

namespace orvak::server {

bool IsWorldRunning();

/// Ends the world from the event loop: its `Del` runs, its clients leave, and the server is marked shut down.
void RequestWorldShutdown();
void RequestWorldShutdownThen(std::function<void()> completion);
/// The world's `Del` has reached the built-in one, so neither shutdown nor reboot calls it again.
void NoteWorldDelCalled();
/// Runs the world's `Del`, and loads the same file again when that returns; a world that has been asked to end ends
/// instead.
void RebootWorld();
/// From the reboot's call of `Del` until the world has loaded again.
bool IsWorldRebooting();
/// What the world's pools and tables take, as the front end's memory report gives it.
std::string ServerMemoryReport();

/// Calls the world's own `Reboot` proc.
void CallWorldReboot(int32_t reason, Value usr = kNullValue);

/// Opens, moves or closes the port, within the allowed ports, and tells the log and the front end. `port` is a number,
/// "any", "none" or "local" to close it, or "auto" to let the world open one later unasked; without one the port stays
/// as it is. A world that starts on it names its file, which a child world passes on to its parent. Defined in
/// server/links.
bool OpenWorldPort(std::optional<std::string_view> port, std::string_view worldPath = {});
void HostReportPort();

/// Starts, stops or retimes the tick, by the tick length and by whether there is anything to tick for.
void UpdateTickTimer();
void UpdateTickTimerIfStopped();

/// When the next tick is due; nothing while the tick does not run.
std::optional<platform::MonotonicTime> NextTickDue();

/// How much of the current tick's time has gone.
float TickUsagePercent();
bool TickTimeExceeded();
/// `world.cpu` and `world.map_cpu`: percentages, averaged over the last ticks.
float WorldCpuPercent();
float MapCpuPercent();

}  // namespace orvak::server
