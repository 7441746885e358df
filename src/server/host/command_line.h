#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "api/server_types.h"

namespace orvak::server {

/// What the options leave for the start-up to act on. The rest goes straight into `hosting`.
struct StartOptions {
    std::string port;
    std::optional<std::string> channel;
    bool profile = false;
};

/// Applies the settings and the options: the safety level, the log file, the home and working folders. Nothing when the
/// server cannot start with them, which the log has been told.
std::optional<StartOptions> ParseServerCommandLine(const ServerLaunch& launch, std::string_view worldPath);

/// Chooses the safety level from where the world file lies, and tells the front end.
void SetAutoSafety(std::string_view worldPath);

}  // namespace orvak::server
