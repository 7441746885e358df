#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A world that starts another world process hears from it once the child has opened its port: the child connects to
// the parent's port (or to a listener opened for the purpose) and sends a report that names its own port and the key
// under which it was started. World thread only.

namespace orvak::server {

/// In the child: reports to the parent, once its own port is open, with the path of the world file when the port is the
/// one that the world started with, and an empty one when the world moved it.
void ReportToParentWorld(std::string_view worldPath);

/// In the parent: a child of this machine reported its port. Resolves the wait of the proc that started it.
void ReportSlaveAddress(uint32_t slavePort, uint32_t slaveKey);

/// Whether a report may come from this address: only from this machine.
bool IsLocalAddress(const std::string& address);

/// Closes the listener for reports and the link that reports, if they were opened.
void CloseChildLinks();

/// The count of recent launches, which is the process's, starts again. For tests.
void ForgetChildLaunches();

}  // namespace orvak::server
