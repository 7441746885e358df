#pragma once

#include <string>
#include <string_view>

/// The identifier that bans and guest names go by. Event loop's thread only.
namespace orvak {

/// 32 hexadecimal digits that stay the same from run to run; empty while nothing identifies the machine.
const std::string& GetComputerId();

/// Keeps an id handed out by the hub, for a machine with no identity of its own. Any length but 24 clears it.
void SetStoredSid(std::string_view sid);
/// The same, and records a check value of the identifier that results.
void StoreHubAssignedId(std::string_view sid);
/// Whether the identifier in memory is still the one that was computed or recorded. True before there is one.
bool ComputerIdUnchanged();

}  // namespace orvak
