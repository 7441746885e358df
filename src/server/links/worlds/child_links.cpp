#include "server/links/worlds/child_links.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "net/links/net_msg.h"
#include "net/links/server_socket.h"
#include "net/links/socket_lib.h"
#include "net/protocol/to_client.h"
#include "net/protocol/to_server.h"
#include "platform/processes/process.h"
#include "server/builtins/child_worlds.h"
#include "server/links/world_port.h"
#include "server/model/host_calls.h"
#include "server/model/hosting/hosting_state.h"
#include "server/model/hosting/run_requests.h"
#include "server/model/hosting/server_log.h"
#include "server/model/hosting/world_links.h"
#include "server/players/clients/client_table.h"
#include "server/players/output/client_sending.h"
#include "utils/scheduling/global_timer.h"
#include "utils/scheduling/time_lib.h"
#include "utils/strings/format.h"
#include "utils/strings/number_text.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::server {
namespace {

constexpr std::string_view kLoopbackAddress = "127.0.0.1";
constexpr std::string_view kLoopbackAddressV6 = "::1";
/// Every address of this form is the machine itself.
constexpr std::string_view kLoopbackPrefix = "127.";
/// Where a child finds its parent.
constexpr std::string_view kParentHost = "localhost";

/// At most so many children start within one window; one more makes the window an hour long.
constexpr uint32_t kMostStartsInWindow = 6;
constexpr int32_t kStartWindowSeconds = 900;
constexpr int32_t kLongStartWindowSeconds = 3600;

struct StartLimiter {
    int32_t lastStart = 0;
    uint32_t starts = 0;
    int32_t window = kStartWindowSeconds;

    /// Counts the start, unless it is refused.
    bool Admit(int32_t now) {
        if (starts == 0 || now - lastStart >= window) {
            starts = 1;
            window = kStartWindowSeconds;
        } else if (starts >= kMostStartsInWindow) {
            window = kLongStartWindowSeconds;
            return false;
        } else {
            ++starts;
        }
        lastStart = now;
        return true;
    }
};

StartLimiter limiter;

/// A child that this process started, as far as its reports go. Kept for the life of the process, since a child
/// reports again whenever it moves to another port.
struct LaunchedChild {
    /// What its report resolves. Nothing once a later child was started under the same number: a report of this one
    /// is still a child's, but nobody waits for it.
    std::optional<uint32_t> slaveKey;
    ChildWorldSecret secret;
    uint32_t port = 0;  ///< Where it said last that it takes players; 0 before it has.
};

struct ChildReports {
    std::vector<LaunchedChild> launched;
    /// A report from this machine has named no child. Every program of the machine may send from any of its loopback
    /// addresses, and children report from those alone, so no report is heard again.
    bool refused = false;
    bool toldOfStranger = false;  ///< Once in the run, so that another user cannot fill the log.
};

ChildReports childReports;

void RememberLaunch(uint32_t slaveKey, const ChildWorldSecret& secret) {
    for (LaunchedChild& earlier : childReports.launched) {
        if (earlier.slaveKey == slaveKey) earlier.slaveKey.reset();
    }
    childReports.launched.push_back({slaveKey, secret});
}

LaunchedChild* FindReporter(const to_server::SlaveReport& report) {
    const auto found = std::ranges::find_if(childReports.launched, [&](const LaunchedChild& child) {
        return child.secret.ReportWord(report.port) == report.slaveKey;
    });
    return found == childReports.launched.end() ? nullptr : &*found;
}

/// None of the children that wait to report ever will.
void RefuseReports(const std::string& from) {
    childReports.refused = true;
    ServerLogPrintf("Tolvane: a report from %s names no world that this one started; no further report will be heard\n",
                    from.c_str());
    StopUnreportedChildren();
}

void TellOfStrangersReport(const std::string& from) {
    if (std::exchange(childReports.toldOfStranger, true)) return;
    ServerLogPrintf("Tolvane: a report from %s came from a program of another user, and was not heard\n", from.c_str());
}

/// The names by which a parent may reach a child on this machine.
bool IsThisMachine(std::string_view host) {
    return IsLocalAddress(std::string(host)) || EqualsNoCase(host, kParentHost) ||
           host == SocketLib::Instance().ReturnMyIPAddress();
}

std::string ThisMachine() {
    const std::string address = SocketLib::Instance().ReturnMyIPAddress();
    return address.empty() ? std::string(kLoopbackAddress) : address;
}

/// A link of the listener that takes children's reports while the parent has no port of its own open. The listener's
/// table owns it.
class SlaveCallback final : public ClientSocket {
public:
    ClientSocket* CreateLink(LinkIndex, ServerSocket&) override { return new SlaveCallback(); }

    void HandleMsg(NetMsg& message) override {
        const RefPtr keepAlive(this);
        const std::optional<to_server::SlaveReport> report = DecodeMessage<to_server::SlaveReport>(message.Body());
        if (message.type != MessageType::kProbe || !report || !ReportSlaveAddress(SenderOf(*this), *report)) {
            return Close();
        }
        // The parent's world port, which its topics name; 0 while it has none.
        SendMsg(EncodeMessage(to_client::MasterPortAnswer{hosting.port}));
        Close();
    }
};

struct ChildListener {
    SlaveCallback prototype;
    ServerSocket listener{&prototype};
};

std::unique_ptr<ChildListener> childListener;

/// The port that a child reports to: the world's own, or else that of a listener on this machine. 0 on failure.
uint32_t ReportPort() {
    if (hosting.port != 0) return hosting.port;
    if (!childListener) childListener = std::make_unique<ChildListener>();
    ServerSocket& listener = childListener->listener;
    return listener.IsOpen() ? listener.Port() : listener.Open(0, kLoopbackAddress);
}

/// The child's end of its report. The parent judges a report by the user whose program sends it and the secret that it
/// shows, not by where it comes from, so it leaves as the system chooses: from 127.0.0.1, which every machine's
/// loopback has.
class SlaveToMasterSocket final : public ClientSocket {
public:
    SlaveToMasterSocket(std::string_view worldPath, uint32_t slaveKey) : worldPath(worldPath), slaveKey(slaveKey) {
        SetSource(platform::Source::kSystemsChoice);
    }

    void HandleMsg(NetMsg& message) override {
        const std::optional<to_client::MasterPortAnswer> answer =
            DecodeMessage<to_client::MasterPortAnswer>(message.Body());
        if (message.type != MessageType::kProbe || !answer) return;
        // Later reports go to the parent's own port, where it has one.
        if (answer->port != 0) hosting.masterPort = std::to_string(answer->port);
        // A parent without a port sends its topics without one.
        const std::string_view host =
            std::string_view(hosting.masterAddress).substr(0, hosting.masterAddress.find(':'));
        hosting.masterAddress = answer->port != 0
                                    ? StrFormat("%.*s:%u", static_cast<int>(host.size()), host.data(), answer->port)
                                    : std::string(host);
        Close();
    }

protected:
    void Connected() override {
        const std::string peer = GetFirstAddress();
        hosting.masterAddress =
            StrCat(peer.empty() || peer != kLoopbackAddress ? ThisMachine() : peer, ":", hosting.masterPort);
        // A parent that handed this world a secret hears only reports that show it.
        const uint32_t number = hosting.masterSecret ? hosting.masterSecret->ReportWord(hosting.port) : slaveKey;
        SendMsg(EncodeMessage(to_server::SlaveReport{.text = worldPath, .port = hosting.port, .slaveKey = number}));
    }

private:
    std::string worldPath;
    uint32_t slaveKey;
};

/// Kept until the world's port closes.
LinkPtr<SlaveToMasterSocket> reportLink;

/// A child lives no longer than the world that started it: it was started for that world's players and topics, and
/// what it would go on to do (a race that no lobby hears the end of) is lost. The world's own end follows, with its
/// `Del` and its savefiles, as when it is asked to end.
constexpr std::string_view kMasterEndedText = "The world that started this one has ended, and this one ends with it.\n";
constexpr TimeValue kMasterWatchPeriod{1, 0};

GlobalTimer masterWatch;
GlobalTimer masterCheckSoon;

void CheckMasterLives() {
    if (hosting.masterProcess == 0) return masterWatch.Abort();
    if (platform::ParentProcessId() == hosting.masterProcess) return;
    masterWatch.Abort();
    masterCheckSoon.Abort();
    ServerLogPrintf("Tolvane: the world that started this one has ended; this one ends too\n");
    ForEachClient([](ServerClient& client) { SendToClient(client, to_client::Text{kMasterEndedText}); });
    RequestWorldShutdown();
}

/// The master started this process, so the process's parent changes when the master ends, whichever way it does. The
/// timer hears of it while the world's thread turns the event loop; a wait that holds the thread away from the loop
/// hears of it as of a request to stop (server/host/command_line.cpp), and calls `CheckMasterSoon` once it is cut.
void WatchMaster() {
    if (hosting.masterProcess != 0 && !masterWatch.IsRunning()) {
        masterWatch.Start(kMasterWatchPeriod, TimerMode::kPeriodic, CheckMasterLives);
    }
}

}  // namespace

void CheckMasterSoon() {
    if (masterWatch.IsRunning() && !masterCheckSoon.IsRunning()) masterCheckSoon.QuickCallback(CheckMasterLives);
}

bool IsChildWorld() {
    return !hosting.masterPort.empty();
}

std::optional<uint32_t> LaunchChildWorld(std::string_view worldFile, std::string_view port, uint32_t slaveKey,
                                         std::span<const std::string> options) {
    const auto refuse = [&](std::string_view reason) {
        TellChildNotStarted(worldFile, reason);
        return std::nullopt;
    };
    if (IsChildWorld()) return refuse("a world that another one started starts none of its own");
    // A child that could never be heard is not started.
    if (childReports.refused) return refuse("no report is heard any more, since a false one came");
    if (!limiter.Admit(TimeLib::Now().seconds)) return refuse("six were started already within the last quarter hour");
    const uint32_t reportPort = ReportPort();
    if (reportPort == 0) return refuse("no port could be opened for its report");
    const std::optional<ChildWorldSecret> secret = ChildWorldSecret::Draw();
    if (!secret) return refuse("the system gave no randomness for its secret");
    std::vector<std::string> arguments(options.begin(), options.end());
    // The number on the command line, which every user of the machine can read, only tells the child to report.
    arguments.insert(arguments.end(), {"-master", std::to_string(reportPort), "-slave", std::to_string(slaveKey)});
    const std::string environment[] = {secret->EnvironmentEntry()};
    const std::optional<uint32_t> processId = HostStartServerProcess(worldFile, port, arguments, environment);
    if (!processId) return refuse("the host did not start it");
    RememberLaunch(slaveKey, *secret);
    return processId;
}

void ReportToParentWorld(std::string_view worldPath) {
    const auto masterPort = ParseU32(hosting.masterPort);
    const auto slaveKey = ParseU32(hosting.slavePort);
    if (!masterPort || masterPort.value == 0 || masterPort.value > kHighestPort) return;
    WatchMaster();
    reportLink.reset(new SlaveToMasterSocket(worldPath, slaveKey.value));
    reportLink->Connect(kParentHost, std::to_string(masterPort.value), "");
}

ReportSender SenderOf(const ClientSocket& link) {
    return {.address = link.GetFirstAddress(), .isThisUser = IsProgramOfThisUser(link.Socket())};
}

bool ReportSlaveAddress(const ReportSender& from, const to_server::SlaveReport& report) {
    if (!IsLocalAddress(from.address) || childReports.refused) return false;
    if (!from.isThisUser) {
        TellOfStrangersReport(from.address);
        return false;
    }
    LaunchedChild* child = FindReporter(report);
    if (!child) {
        RefuseReports(from.address);
        return false;
    }
    // A port is one child's at a time.
    for (LaunchedChild& other : childReports.launched) {
        if (other.port == report.port) other.port = 0;
    }
    child->port = report.port;
    // Without an address of this machine's own, the child's is its port alone.
    const std::string address = StrFormat("%s:%u", SocketLib::Instance().ReturnMyIPAddress().c_str(), report.port);
    if (child->slaveKey) StartupReturn(address, *child->slaveKey);
    return true;
}

std::optional<ChildWorldSecret::MasterProof> ProofForChild(std::string_view host, uint32_t port, uint32_t linkKey) {
    if (port == 0 || !IsThisMachine(host)) return std::nullopt;
    const auto child = std::ranges::find(childReports.launched, port, &LaunchedChild::port);
    if (child == childReports.launched.end()) return std::nullopt;
    return child->secret.ProofOfMaster(linkKey, port);
}

bool IsFromMaster(const WorldHello& hello) {
    return hosting.masterSecret && hello.proof &&
           hosting.masterSecret->IsProofOfMaster(*hello.proof, hello.linkKey, hosting.port);
}

bool IsLocalAddress(const std::string& address) {
    return address == kLoopbackAddress || address == kLoopbackAddressV6 || address.starts_with(kLoopbackPrefix);
}

void CloseChildLinks() {
    childListener.reset();
    reportLink.reset();
}

void ForgetChildLaunches() {
    limiter = {};
    childReports = {};
}

}  // namespace orvak::server
