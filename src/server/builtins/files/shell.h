#pragma once

#include <string_view>

namespace orvak::server {

/// `shell()`: has the host start the command, and the running proc wait for its exit code. False when it could not be
/// started. A world that is not trusted needs the host's leave, and a refusal is a runtime error.
bool RunShell(std::string_view command);

}  // namespace orvak::server
