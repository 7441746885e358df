#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "net/keys/child_world_secret.h"
#include "net/links/client_socket.h"
#include "net/protocol/to_server.h"
#include "server/links/worlds/world_hello.h"

// A world that starts another world process hears from it once the child has opened its port: the child connects to
// the parent's port (or to a listener opened for the purpose) and sends a report that names its own port. What the two
// say to each other counts only when it shows the secret that the parent drew for that child (child_world_secret.h):
// the child's report in place of the number it was started under, and the parent's greeting when it sends the child
// topics. World thread only.

namespace orvak::server {

/// In the child: reports to the parent, once its own port is open, with the path of the world file when the port is the
/// one that the world started with, and an empty one when the world moved it.
void ReportToParentWorld(std::string_view worldPath);

/// Who sent a report, as the link that it came on shows.
struct ReportSender {
    std::string address;
    bool isThisUser = false;  ///< A program of this machine that runs as this process's user.
};

ReportSender SenderOf(const ClientSocket& link);

/// In the parent: a program sent a report. When it is one of this machine's, run by this process's user, and shows the
/// secret of a child that this process started, the wait of the proc that started the child is resolved, and the
/// result is true. A report from elsewhere or from another user is not heard, and changes nothing: no such program can
/// have the secret. After a report of this user's that shows no child's secret, no report is heard again, since with 32
/// bits to guess a program would find a number soon enough if it could try again; the children that wait to report
/// are then stopped, their procs hear null, and no more children are started.
[[nodiscard]] bool ReportSlaveAddress(const ReportSender& from, const to_server::SlaveReport& report);

/// In the parent: what its greeting to a world at this host and port proves, when that world is a child that it
/// started and that has reported this port.
[[nodiscard]] std::optional<ChildWorldSecret::MasterProof> ProofForChild(std::string_view host, uint32_t port,
                                                                         uint32_t linkKey);

/// In the child: whether the greeting comes from the world that started this one.
[[nodiscard]] bool IsFromMaster(const WorldHello& hello);

/// Whether a report may come from this address: only from this machine.
bool IsLocalAddress(const std::string& address);

/// In the child: looks at once whether the world that started this one has ended, as the timer that watches it does
/// every second. A wait of the world's thread that found it gone calls this.
void CheckMasterSoon();

/// Closes the listener for reports and the link that reports, if they were opened.
void CloseChildLinks();

/// The count of recent launches, the children launched and the refusal of reports, which are the process's, start
/// again. For tests.
void ForgetChildLaunches();

}  // namespace orvak::server
