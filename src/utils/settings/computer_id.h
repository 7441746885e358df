#pragma once

#include <string>
#include <string_view>

/// The identifier that bans and guest names go by. Event loop's thread only.
namespace orvak {

/// 32 hexadecimal digits that stay the same from run to run; empty while nothing identifies the machine.
const std::string& GetComputerId();

/// Keeps an id handed out by the hub, for a machine with no identity of its own. Any length but 24 clears it.
void SetStoredSid(std::string_view sid);
/// The same, and records which computer the id was given to.
void StoreHubAssignedId(std::string_view sid);
/// Whether that record is for this computer. Without a record, whether the identifier is empty.
bool ComputerIdUnchanged();

}  // namespace orvak
