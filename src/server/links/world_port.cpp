#include "server/links/world_port.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <utility>
#include <vector>

#include "platform/processes/process.h"
#include "server/links/browser/flash_link.h"
#include "server/links/flood_guard.h"
#include "server/links/goodbye_notice.h"
#include "server/links/pending_logins.h"
#include "server/links/server_side_link.h"
#include "server/links/telnet/telnet_link.h"
#include "server/links/web/http_server_link.h"
#include "server/links/worlds/child_links.h"
#include "server/links/worlds/world_link.h"
#include "server/model/hosting/hosting_state.h"
#include "server/model/hosting/run_requests.h"
#include "server/model/hosting/server_log.h"
#include "server/model/hosting/world_links.h"
#include "server/players/clients/client_table.h"
#include "server/players/commands/client_values.h"
#include "server/players/logins/login.h"
#include "server/players/logins/login_certificates.h"
#include "server/players/output/appearance_definitions.h"
#include "server/players/output/client_sending.h"
#include "server/procs/reply_waits.h"
#include "utils/strings/number_text.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::server {
namespace {

using namespace std::chrono_literals;

constexpr auto kClientCheckPeriod = 300s;
/// So many links leave enough memory behind to be worth handing back.
constexpr size_t kCrowd = 100;
/// How often the links that close are counted while a crowd goes.
constexpr auto kCrowdWatch = 1s;
/// A crowd of links has gone once, in a watch, links close at no more than this share of the most that closed in one
/// since memory was last handed back; then, whoever stays, what they held is handed back. Players who come and go
/// after a crowd do not keep its memory held, and while it goes on closing the memory is not handed back only to be
/// taken again.
constexpr size_t kGoneShare = 10;

struct WorldPort {
    WorldPort() {
        RegisterLinkFactory(LinkProtocol::kTelnet, TelnetLink::Make);
        RegisterLinkFactory(LinkProtocol::kBrowser, FlashLink::Make);
        RegisterLinkFactory(LinkProtocol::kHttp, HttpServerLink::Make);
        listener.SetRoomMaker(PendingLogins::CloseFirstToGo);
        // A crowd that comes faster than the world serves it waits in memory, as many as may be pending, rather than in
        // the system's queue, which would drop new players' connections once full.
        listener.TakeAheadOnThread(PendingLogins::MostInAll);
    }

    GlobalTimer retirement;
    GlobalTimer crowdWatch;
    std::vector<RefPtr<ServerSideLink>> retired;
    FloodCounter topics;
    std::optional<GoodbyeRequest> goodbye;
    bool isFixed = false;
    size_t linksSinceTidying = 0;
    size_t linksThisWatch = 0;
    size_t mostInAWatch = 0;

    ServerSideLink prototype;
    ServerSocket listener{&prototype};
};

std::unique_ptr<WorldPort> worldPort;  ///< Made on first use: many worlds never listen.
GlobalTimer clientCheck;

WorldPort& Port() {
    if (!worldPort) worldPort = std::make_unique<WorldPort>();
    return *worldPort;
}

LinkIndex LinkCount() {
    return worldPort ? WorldListener().LinkCount() : 0;
}

ServerSideLink* LinkAt(LinkIndex index) {
    return static_cast<ServerSideLink*>(WorldListener().GetLink(index));
}

/// What a crowd of players held beside their links, which would keep the pages that they used from going back.
void ReturnMemoryOfPlayers() {
    DropStaleDefinitions();
    TrimReplyWaits();
}

void ReturnMemoryOfLinks() {
    WorldPort& port = Port();
    port.crowdWatch.Abort();
    port.linksSinceTidying = port.linksThisWatch = port.mostInAWatch = 0;
    ReturnMemoryOfPlayers();
    platform::ReturnFreeMemory();
}

void WatchDepartingCrowd() {
    WorldPort& port = Port();
    const size_t closed = std::exchange(port.linksThisWatch, 0);
    port.mostInAWatch = std::max(port.mostInAWatch, closed);
    if (closed * kGoneShare <= port.mostInAWatch) ReturnMemoryOfLinks();
}

void FreeRetiredLinks() {
    for (const RefPtr<ServerSideLink>& link : std::exchange(Port().retired, {})) link->DropClient();
    WorldListener().PurgeDeadLinks();
    if (Port().linksSinceTidying < kCrowd) return;
    // With nobody left it goes back at once, and once more when a watch has seen the crowd gone, since what a crowd
    // held is not all freed as its last links are, and what is freed after memory was handed back stays with the
    // process.
    if (ClientCount() == 0) {
        ReturnMemoryOfPlayers();
        platform::ReturnFreeMemory();
    }
    if (!Port().crowdWatch.IsRunning()) Port().crowdWatch.Start(kCrowdWatch, TimerMode::kPeriodic, WatchDepartingCrowd);
}

void StopListening() {
    if (worldPort) WorldListener().CloseListener();
    hosting.port = 0;
}

bool Listen(uint32_t port) {
    if (port <= kHighestPort) hosting.port = WorldListener().Open(static_cast<uint16_t>(port), hosting.bindAddress);
    return hosting.port != 0;
}

bool ListenOnAllowedPort(uint32_t wanted) {
    const RangeSet& allowed = hosting.allowedPorts;
    if (wanted != 0 || allowed.Ranges().empty()) return allowed.Contains(wanted) && Listen(wanted);

    if (hosting.masterPort.empty()) hosting.opensPortUnasked = true;
    for (const auto& [low, high] : allowed.Ranges()) {
        for (uint32_t port = low; low != 0 && port <= std::min(high, kHighestPort); ++port) {
            if (Listen(port)) return true;
        }
    }
    return false;
}

std::string AddressClause() {
    return hosting.bindAddress.empty() ? "" : " for address " + hosting.bindAddress;
}

bool MoveToPort(uint32_t wanted, std::string_view worldPath) {
    if (hosting.port != 0 && (wanted == 0 || wanted == hosting.port)) return true;
    StopListening();
    Port().isFixed = wanted != 0;
    if (!ListenOnAllowedPort(wanted)) {
        ServerLogPrintf("Tolvane FAILED to open port %d%s!\n", static_cast<int32_t>(wanted), AddressClause().c_str());
        // The world that started this one waits to hear, the more so when nothing opened.
        ReportToParentWorld(worldPath);
        return false;
    }
    if (WorldListener().GetListenAddress() != hosting.bindAddress) hosting.bindAddress.clear();
    BroadcastPort(hosting.port);
    ReportToParentWorld(worldPath);
    if (!hosting.quiet) ServerLogPrintf("World opened on network port %u%s.\n", hosting.port, AddressClause().c_str());
    return true;
}

bool ApplyPortText(std::string_view port, std::string_view worldPath) {
    if (EqualsNoCase(port, "local") || EqualsNoCase(port, "none")) {
        StopListening();
        if (!hosting.quiet) ServerLogPrintf("World no longer opened to new users.\n");
        return true;
    }
    if (EqualsNoCase(port, "auto")) {
        hosting.opensPortUnasked = true;
        return true;
    }
    return MoveToPort(ParseU32(port).value, worldPath);
}

}  // namespace

bool OpenWorldPort(std::optional<std::string_view> port, std::string_view worldPath) {
    if (hosting.shutDown) return false;
    const bool succeeded = !port || ApplyPortText(*port, worldPath);
    if (!clientCheck.IsRunning()) clientCheck.Start(kClientCheckPeriod, TimerMode::kPeriodic, CheckClients);
    HostReportPort();
    return succeeded;
}

void CloseServerPort() {
    const bool wasOpen = hosting.port != 0;
    StopListening();
    if (wasOpen) HostReportPort();
    clientCheck.Abort();
    if (worldPort && worldPort->goodbye) GoodbyeNotice::Send(*std::exchange(worldPort->goodbye, std::nullopt));
    // Whoever flooded this port may come back once it opens again.
    if (worldPort) worldPort->topics = {};
    CloseWorldLinks();
    CloseChildLinks();
}

void CloseDeliveredLinks() {
    for (LinkIndex index = 0; index < LinkCount(); ++index) {
        const RefPtr<ServerSideLink> link(LinkAt(index));
        if (link && link->State() == LinkState::kClosing && link->HasDeliveredAll()) link->CloseNow();
    }
}

bool HasLinksToClose() {
    if (GoodbyeNotice::InFlight() > 0 || HasWorldLinks()) return true;
    for (LinkIndex index = 0; index < LinkCount(); ++index) {
        if (LinkAt(index) && LinkAt(index)->State() != LinkState::kClosed) return true;
    }
    return false;
}

void AbandonServerLinks() {
    CloseServerPort();
    if (worldPort) WorldListener().CloseAll();
    worldPort.reset();
}

void ConnectLoopbackClient(ClientSocket& clientLink) {
    ClientSocket* link = WorldListener().GetLink(WorldListener().AddLink(Port().prototype));
    if (link) link->ConnectLoopback(&clientLink);
    clientLink.ConnectLoopback(link);
}

int64_t WallClockSeconds() {
    return static_cast<int64_t>(std::time(nullptr));
}

void CheckClients() {
    if (hosting.once && ClientCount() == 0 && CompletedLoginCount() == 0) return RequestWorldShutdown();
    ForEachClient(ExpireHeldValues);
    RecheckBrowserCertificates(WallClockSeconds);
    for (LinkIndex index = 0; index < LinkCount(); ++index) {
        if (const RefPtr<ServerSideLink> link(LinkAt(index)); link) link->CheckSilence();
    }
}

ServerSocket& WorldListener() {
    return Port().listener;
}

FloodCounter& TopicFloodCounter() {
    return Port().topics;
}

bool HasFixedPort() {
    return Port().isFixed;
}

void RetireLink(ServerSideLink& link) {
    Port().retired.emplace_back(&link);
    ++Port().linksSinceTidying;
    ++Port().linksThisWatch;
    if (!Port().retirement.IsRunning()) Port().retirement.QuickCallback(FreeRetiredLinks);
}

void SetGoodbyeRequest(GoodbyeRequest request) {
    Port().goodbye = std::move(request);
}

}  // namespace orvak::server
