#include "server/links/worlds/child_links.h"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "net/links/net_msg.h"
#include "net/links/server_socket.h"
#include "net/links/socket_lib.h"
#include "net/protocol/to_client.h"
#include "net/protocol/to_server.h"
#include "server/builtins/child_worlds.h"
#include "server/links/world_port.h"
#include "server/model/hosting/host_calls.h"
#include "server/model/hosting/hosting_state.h"
#include "server/model/hosting/world_links.h"
#include "utils/scheduling/time_lib.h"
#include "utils/strings/format.h"
#include "utils/strings/number_text.h"
#include "utils/strings/text_functions.h"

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
        const std::optional<to_server::SlaveReport> report = DecodeMessage<to_server::SlaveReport>(message.Body());
        if (message.type != MessageType::kProbe || !report || !IsLocalAddress(GetFirstAddress())) return Close();
        // The parent's world port, which its topics name; 0 while it has none.
        SendMsg(EncodeMessage(to_client::MasterPortAnswer{hosting.port}));
        Close();
        ReportSlaveAddress(report->port, report->slaveKey);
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

/// The child's end of its report.
class SlaveToMasterSocket final : public ClientSocket {
public:
    SlaveToMasterSocket(std::string_view worldPath, uint32_t slaveKey) : worldPath(worldPath), slaveKey(slaveKey) {}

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
        SendMsg(EncodeMessage(to_server::SlaveReport{.text = worldPath, .port = hosting.port, .slaveKey = slaveKey}));
    }

private:
    std::string worldPath;
    uint32_t slaveKey;
};

/// Kept until the world's port closes.
LinkPtr<SlaveToMasterSocket> reportLink;

}  // namespace

bool IsChildWorld() {
    return !hosting.masterPort.empty();
}

std::optional<uint32_t> LaunchChildWorld(std::string_view worldFile, std::string_view port, uint32_t slaveKey,
                                         std::span<const std::string> options) {
    if (IsChildWorld() || !limiter.Admit(TimeLib::Now().seconds)) return std::nullopt;
    const uint32_t reportPort = ReportPort();
    if (reportPort == 0) return std::nullopt;
    std::vector<std::string> arguments(options.begin(), options.end());
    arguments.insert(arguments.end(), {"-master", std::to_string(reportPort), "-slave", std::to_string(slaveKey)});
    return HostStartServerProcess(worldFile, port, arguments);
}

void ReportToParentWorld(std::string_view worldPath) {
    const auto masterPort = ParseU32(hosting.masterPort);
    const auto slaveKey = ParseU32(hosting.slavePort);
    if (!masterPort || masterPort.value == 0 || masterPort.value > kHighestPort) return;
    reportLink.reset(new SlaveToMasterSocket(worldPath, slaveKey.value));
    reportLink->Connect(kParentHost, std::to_string(masterPort.value), "");
}

void ReportSlaveAddress(uint32_t slavePort, uint32_t slaveKey) {
    // Without an address of this machine's own, the child's is its port alone.
    StartupReturn(StrFormat("%s:%u", SocketLib::Instance().ReturnMyIPAddress().c_str(), slavePort), slaveKey);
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
}

}  // namespace orvak::server
