#pragma once

#include <string>
#include <string_view>

// What the server tells its operator. It goes to the log file when one is open, else to the front end. No line end is
// added. World thread only.

namespace orvak::server {

/// Writes a date line first when an hour has passed since the last one.
[[gnu::format(printf, 1, 2)]] void ServerLogPrintf(const char* format, ...);

/// The same for text that the front end shows apart from the log. Its date line still goes to the log.
[[gnu::format(printf, 1, 2)]] void ServerOutputPrintf(const char* format, ...);

/// Writes the text alone.
void ServerLogPuts(std::string_view text);

/// Appends to this file from now on, making its folders. An empty name, or a failure, gives the log back to the front
/// end.
[[nodiscard]] bool SetServerLogFile(std::string_view name);

/// Absolute; empty when none was chosen.
const std::string& GetServerLogFile();

}  // namespace orvak::server
