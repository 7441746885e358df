/*
 * Implements the ZalkServer facade, through which a front end starts, steers and watches the
 * running world. Its methods mostly pass calls on to the server's functions or read and write the
 * global hosting and world state, so the object carries little of its own. The constructor puts
 * itself into hosting.facade, and callbacks reach the front end through that pointer until the
 * destructor clears it. Calls that run world procs, such as SendWorldTopicMsg and OpenServerPort,
 * do nothing unless the world is running.
 */
#include "api/zalk_server.h"

#include <algorithm>
#include <optional>
#include <string>

#include "server/host/access_lists.h"
#include "server/host/command_line.h"
#include "server/host/hub/hub_listing.h"
#include "server/host/hub/pager_proxy_host.h"
#include "server/host/hub/server_hub_link.h"
#include "server/host/run_control.h"
#include "server/host/world_tick.h"
#include "server/model/host_calls.h"
#include "server/model/hosting/hosting_state.h"
#include "server/model/hosting/hub_calls.h"
#include "server/model/hosting/run_requests.h"
#include "server/model/hosting/server_log.h"
#include "server/model/values/strings.h"
#include "server/model/world/viewers.h"
#include "server/model/world/world.h"
#include "server/players/logins/access_check.h"
#include "server/players/output/client_sending.h"
#include "server/procs/proc_calls.h"
#include "server/procs/reply_waits.h"
#include "server/procs/runtime_errors.h"
#include "utils/addresses/query_params.h"
#include "utils/addresses/url_parts.h"
#include "utils/settings/hub_address.h"
#include "utils/settings/settings.h"
#include "utils/strings/number_text.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

// The facade's life and its hold on the running world. Its other operations stand with what they reach.

namespace orvak {

using namespace server;

namespace {

// Keeps the divisor in the tick period above zero: a speed of 0 or less is stored as 0.001.
constexpr float kSlowestTickerSpeed = 0.001f;
constexpr int32_t kMostMapThreads = 64;

// Topic results that are neither text nor a number leave no line in the log.
void OnTopicReturn(Value result) {
    if (result.IsString()) ServerLogPuts(StrCat("Return value: ", StringText(result.datum), "\n"));
    if (result.IsNumber()) ServerLogPuts(StrCat("Return value: ", NumberText(result.AsNumber()), "\n"));
}

void PrintPlayAddress() {
    ServerLogPrintf("\nWebclient users can visit this address to play:\n%s\n\n", hosting.playAddress.c_str());
}

// OpenPort gets a number for text made up of digits, so "5000" arrives as 5000, and the text
// itself for anything else.
OwnedValue PortArgument(std::string_view port) {
    if (!std::ranges::all_of(port, IsAsciiDigit)) return OwnedValue(InternStringValue(port));
    return OwnedValue(MakeNumberValue(static_cast<float>(ParseU32(port).value)));
}

}  // namespace

ZalkServer::ZalkServer() {
    // hosting is one global shared by the whole server, and this resets all of it, so one
    // ZalkServer may exist at a time.
    hosting = {.facade = this};
    WatchAccessLists();
    RegisterPagerProxyHost();
}

ZalkServer::~ZalkServer() {
    // Cleared first, so that a hub answer arriving during the teardown finds no facade and is
    // dropped.
    hosting.facade = nullptr;
    UnregisterPagerProxyHost();
    AbandonWorld();
    ForgetAccessLists();
    (void)SetServerLogFile("");
    EndServerHubLink();
    // Comes last, so that nothing the steps above wrote into hosting outlives the object.
    hosting = {};
}

void ZalkServer::InitServer(const ServerLaunch& launch) {
    StartServer(launch);
    // A failed load leaves the server marked shut down; the front end must not be told that it
    // started.
    if (hosting.shutDown) return;
    ServerStarted_SIO();
    ServerWorldConnectionTest(false);
}

void ZalkServer::CloseServer() {
    UnloadWorld();
}

void ZalkServer::ShutdownWorld() {
    RequestWorldShutdown();
}

void ZalkServer::RebootWorld() {
    // The qualifier is needed: inside the member the bare name would find this method again and
    // recurse.
    server::RebootWorld();
}

void ZalkServer::RebootWorldEvent(int32_t reason) {
    CallWorldReboot(reason);
}

bool ZalkServer::GetShutdownServer() const {
    return hosting.shutDown;
}

void ZalkServer::SetShutdownServer(bool shutDown) {
    MarkServerShutDown();
    hosting.shutDown = shutDown;
}

std::string_view ZalkServer::GetWorldPath() const {
    return world.path;
}

std::string_view ZalkServer::GetWorldHub() const {
    return StringText(world.settings.hub);
}

std::string_view ZalkServer::GetWorldChannel() const {
    return StringText(world.settings.channel);
}

bool ZalkServer::GetDebugFlag() const {
    return world.header.flags.Has(WorldFlag::kDebug);
}

int32_t ZalkServer::GetSleepTicks() const {
    return TicksUntilWork();
}

ServerSafetyLevel ZalkServer::GetServerSafetyLevel() const {
    return hosting.safetyLevel;
}

void ZalkServer::SetServerSafetyLevel(ServerSafetyLevel level) {
    hosting.safetyLevel = level;
    // With kNotSet the level is worked out for the world's path. The host is called after that,
    // once the level is settled.
    if (level == ServerSafetyLevel::kNotSet) SetAutoSafety(world.path);
    HostSafetyLevel();
}

void ZalkServer::SetTickerSpeed(float speed) {
    hosting.tickerSpeed = std::max(kSlowestTickerSpeed, speed);
    // Applies the new speed to a running timer at once instead of at its next start.
    UpdateTickTimer();
}

int32_t ZalkServer::SetSendMapsThreadCount(int32_t count) {
    // Counts up to 1 become 0, 2 to 64 stay, and 100 becomes 64. The caller gets back the number
    // that was stored.
    const int32_t stored = count > 1 ? std::min(count, kMostMapThreads) : 0;
    hosting.mapThreads = static_cast<uint32_t>(stored);
    return stored;
}

void ZalkServer::CommandFinished() {
    MarkShellCommandFinished();
}

void ZalkServer::SendMessageFromHost(std::optional<std::string_view> recipients, std::string_view message) {
    SendHostMessage(recipients, message);
}

void ZalkServer::SendWorldTopicMsg(std::string_view topic) {
    if (!IsWorldRunning()) return;
    // Owns the interned text until the call returns; the argument array holds a plain Value that
    // keeps no reference.
    const OwnedValue text(InternStringValue(topic));
    const Value arguments[] = {text.Get(), kNullValue, MakeTruthValue(true), kNullValue};
    CallProcByName({.callback = OnTopicReturn}, FixedName::kTopic, kWorldValue, arguments);
}

void ZalkServer::PrintProcDiagnostics() {
    ServerLogPrintf("%s", FormatCallStack(StackDetail::kFull).c_str());
}

void ZalkServer::YR_PrintToLog(std::string_view text) {
    ServerLogPuts(text);
}

bool ZalkServer::YR_SetLogFile(std::string_view name) {
    return SetServerLogFile(name);
}

// The visibility, the listing permission and the channel are set before OpenPort is called, so the
// proc already runs under the new ones.
void ZalkServer::OpenServerPort(std::string_view port, WorldVisibilityEnum visibility, std::string_view channel) {
    if (!IsWorldRunning()) return;
    // Remembered before the flags change, for the comparison after the call.
    const WorldVisibilityEnum oldVisibility = GetWorldVisibility();
    if (visibility != oldVisibility) SetVisibility(world.header.flags, visibility);
    ClientSetHostingVisibility(visibility);
    hosting.listedVisibility = visibility;
    Listing().SetListingAllowed(true);
    AssignStringId(world.settings.channel, InternString(channel));

    const uint32_t oldPort = hosting.port;
    const OwnedValue portValue = PortArgument(port);
    const Value arguments[] = {portValue.Get()};
    CallProcByName(kNullValue, kServerCall, FixedName::kOpenPort, kWorldValue, arguments);
    // The visibility is read again because the called proc may have changed it. The host and the
    // viewers are told from here when the visibility differs but the port stayed the same.
    if (GetWorldVisibility() != oldVisibility && hosting.port == oldPort) {
        HostReportPort();
        world.viewers->WorldStatusChanged(true);
    }
}

uint32_t ZalkServer::GetServerPort() const {
    return hosting.port;
}

WorldVisibilityEnum ZalkServer::GetWorldVisibility() const {
    return VisibilityOf(world.header.flags);
}

HostingFlags ZalkServer::GetHostingFlags() const {
    return hosting.flags;
}

void ZalkServer::SetHostingFlags(HostingFlags flags, bool notify) {
    if (flags == hosting.flags) return;
    // Must be read before the flags are replaced, since access is rechecked just when this bit
    // flips.
    const bool wasRestricted = hosting.flags.Has(HostingFlag::kRestricted);
    hosting.flags = flags;
    if (notify) {
        if (flags.Has(HostingFlag::kRestricted) != wasRestricted) RecheckClientAccess();
        ScheduleHubListing();
    }
    // Does not depend on notify: a known address is printed after any change that leaves the web
    // client on.
    if (!hosting.playAddress.empty() && flags.Has(HostingFlag::kWebClient)) PrintPlayAddress();
}

// Sends the range in pieces of at most 1024 bytes: 2500 bytes go out as 1024, 1024 and 452. A
// failed seek sends nothing, and a short read ends the transfer without its piece, though earlier
// ones have gone out. The file stays open for the caller.
void ZalkServer::PutCgiFile(FILE* file, uint32_t offset, uint32_t length) {
    if (std::fseek(file, offset, SEEK_SET) != 0) return;
    uint8_t piece[1024];
    while (length > 0) {
        const size_t wanted = std::min<size_t>(length, sizeof piece);
        if (std::fread(piece, 1, wanted, file) != wanted) return;
        CgiWrite_SIO({piece, wanted});
        length -= static_cast<uint32_t>(wanted);
    }
}

namespace {

/// Tells the front end when the hub offers a newer version of a package that is installed and not being installed.
void OnHubUpdateInfo(int8_t status, std::string_view replyText) {
    // The answer arrives through a callback, and the facade may have gone by then.
    if (status <= 0 || !hosting.facade) return;
    QueryParams reply;
    reply.ParseParamStr(replyText);
    const std::string hubPath(reply.GetParam("hubpath"));
    const std::optional<std::string> stored = FindConfig(hubPath, ConfigSetEnum::kMyHub);
    if (!stored) return;
    QueryParams installed;
    installed.ParseParamStr(*stored);
    if (installed.GetIntParam("installing") != 0) return;
    // With version 3 installed, an offer of 4 is reported and an offer of 3 or 2 is not.
    if (installed.GetIntParam("version") >= reply.GetIntParam("version")) return;
    hosting.facade->HubUpdateAvailable_SIO(hubPath, reply.GetParam("title"));
}

}  // namespace

void ZalkServer::FindHubUpdate(std::string_view hubPath) {
    ServerGetHubInfo(hubPath, std::nullopt, HubInfoMode::kAskTheHub, OnHubUpdateInfo);
}

void ZalkServer::ConnectToOrvakPager() {
    ConnectServerToProxyPager();
}

void ZalkServer::ServerUIAction(uint32_t action, uint32_t argument, std::string_view text) {
    // Qualified for the same reason as in RebootWorld: the member hides the free function of that
    // name.
    server::ServerUIAction(action, argument, text);
}

bool ZalkServer::GetReachability() const {
    return hosting.reachable;
}

void ZalkServer::SetReachability(bool reachable) {
    hosting.reachable = reachable;
}

bool ZalkServer::GetReachabilityKnown() const {
    return hosting.reachabilityKnown;
}

void ZalkServer::SetReachabilityKnown(bool known) {
    hosting.reachabilityKnown = known;
}

}  // namespace orvak

namespace orvak::server {

void PrintWebClientAddress(std::string_view address, uint32_t port) {
    // An empty address withdraws the web client's pages, and with playAddress cleared
    // SetHostingFlags prints nothing either.
    if (address.empty()) {
        hosting.playAddress.clear();
        hosting.embedAddress.clear();
        return;
    }
    const std::string page = StrCat(address, ":", std::to_string(port));
    const std::string playPages = HubWebAddress() + "play/";
    std::string playAddress = playPages + page;
    const bool changed = playAddress != hosting.playAddress;
    hosting.playAddress = std::move(playAddress);
    // The play address is stored above even while the web client is off, so SetHostingFlags can
    // print it once that is turned on. An unchanged address is not printed again.
    if (!changed || !hosting.flags.Has(HostingFlag::kWebClient)) return;
    hosting.embedAddress = playPages + "embed/" + page;
    PrintPlayAddress();
    ServerOutputPrintf("\nOr this code can be embedded:\n<iframe src=\"%s\" width=640 height=480></iframe>\n\n",
                       hosting.embedAddress.c_str());
}

}  // namespace orvak::server
