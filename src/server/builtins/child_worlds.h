#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "world_format/values/value.h"

// `startup` and `shutdown`: worlds that this world starts as processes of their own, and ends. A child never runs
// with more trust than its parent, nor on ports that its parent may not open. World thread only.

namespace orvak::server {

/// `startup(world file, port, options...)`. True when the child was launched and the running proc waits to hear its
/// address; false, with nothing launched, otherwise.
bool StartupBuiltin(std::span<const Value> arguments);

/// Says in the world's log why `startup` gives null for the world file.
void TellChildNotStarted(std::string_view worldFile, std::string_view reason);

/// A child reported "address:port". Resumes the proc that started it.
void StartupReturn(std::string_view address, uint32_t startupKey);

/// No child can report any more: those that have not are stopped, and the procs that started them hear null.
void StopUnreportedChildren();

/// `shutdown(address, natural)`: waits for the end of the child world at that address, and unless `natural` asks it to
/// end. False when this world started no world of that address.
bool ShutdownChildWorld(std::string_view address, bool natural);

}  // namespace orvak::server
