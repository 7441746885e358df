#include "server/host/run_control.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <utility>

#include "api/zalk_server.h"
#include "platform/clocks.h"
#include "platform/io/stop_request.h"
#include "server/host/command_line.h"
#include "server/host/world_loader.h"
#include "server/host/world_tick.h"
#include "server/links/cgi/cgi_front_end.h"
#include "server/links/world_port.h"
#include "server/links/worlds/child_links.h"
#include "server/model/host_calls.h"
#include "server/model/hosting/hosting_state.h"
#include "server/model/hosting/hub_calls.h"
#include "server/model/hosting/run_requests.h"
#include "server/model/hosting/server_log.h"
#include "server/model/values/strings.h"
#include "server/model/world/world.h"
#include "server/players/clients/client_table.h"
#include "server/players/output/client_sending.h"
#include "server/players/players.h"
#include "server/procs/call_stack.h"
#include "server/procs/proc_calls.h"
#include "server/procs/scheduler.h"
#include "server/storage/savefiles/savefile_lifetime.h"
#include "utils/files/files.h"
#include "utils/files/path_lookup.h"
#include "utils/files/paths.h"
#include "utils/library_version.h"
#include "utils/numbers/random.h"
#include "utils/scheduling/global_timer.h"
#include "utils/settings/config.h"
#include "utils/strings/format.h"
#include "utils/strings/text_functions.h"

namespace orvak::server {
namespace {

using namespace std::chrono_literals;

/// How long a shutdown waits for a `Del` that sleeps.
constexpr auto kDelGuard = 30s;
/// How long it then waits for the players' last output to leave, and how often it looks.
constexpr auto kLinkGuard = 20s;
constexpr auto kLinkPollPeriod = 50ms;
constexpr WorldFlags kFlagsKeptByReboot{WorldFlag::kInvisible, WorldFlag::kPrivate, WorldFlag::kProfiling};

struct RunControl {
    bool bannerShown = false;
    bool rebooting = false;
    /// The world has been asked to end: a reboot asked for since is the end.
    bool ending = false;
    GlobalTimer shutdownTimer;
    GlobalTimer rebootTimer;
    std::function<void()> shutdownCompletion;
} control;

/// Procs and savefiles let go of their values while the tables that those name still exist.
void ResetWorld() {
    world.isLoaded = false;
    StopAllProcs();
    DeleteAllSavefiles();
    FreeWorldTables();
    ResetWorldTick();
}

void ShowBannerOnce() {
    if (std::exchange(control.bannerShown, true) || hosting.quiet) return;
    ServerLogPrintf("Welcome ORVAK! (%s Version %u.%u)\n", kOrvakLabel, kOrvakVersion, kOrvakBuild);
}

void EndDelGuard() {
    control.shutdownTimer.Abort();
    platform::SetEndingDeadline(std::nullopt);
}

/// A wait of the world's thread that the world's end cuts short ends the procs that run, so that they begin no more
/// waits, each failing at once, and the event loop goes on to end the world. A child that found in the wait that its
/// master has ended hears of it at once too.
void EndProcsOfCutWait() {
    UnwindAllFrames();
    CheckMasterSoon();
}

void LoadWorld(const std::string& path, const LoadOptions& options) {
    ResetWorld();
    ShowBannerOnce();
    EndDelGuard();
    control.rebooting = false;

    hosting.loading = true;
    LoadWorldFile(path, options);
    hosting.loading = false;
    if (!hosting.shutDown) UpdateTickTimer();
}

std::string FindWorldFile(const std::string& name) {
    const std::string path = GetAbsolutePath(IsFile(name) && !IsFolder(name) ? name : ExtCat(name, ".qxb", ".qxb"));
    const std::string realPath = GetRealPath(path);
    return realPath.empty() ? path : realPath;
}

void CallWorldDel(void (*whenDone)()) {
    NoteWorldDelCalled();
    CallProcByName({.callback = [whenDone](Value) { whenDone(); }}, FixedName::kDel, kWorldValue);
}

void EndWorld() {
    EndDelGuard();
    if (!control.rebooting) {
        HostServerStatus(ServerStatus::kEnded);
        MarkServerShutDown();
    }
    if (const auto completion = std::exchange(control.shutdownCompletion, nullptr)) completion();
}

void EndWorldWhenLinksHaveClosed(platform::MonotonicTime deadline) {
    CloseDeliveredLinks();
    if (!HasLinksToClose() || platform::MonotonicNow() >= deadline) return EndWorld();
    control.shutdownTimer.Start(kLinkPollPeriod, TimerMode::kOneShot, [=] { EndWorldWhenLinksHaveClosed(deadline); });
}

void FinishShutdownAfterDel() {
    if (control.rebooting) return EndWorld();
    UnloadWorld();
    EndWorldWhenLinksHaveClosed(platform::MonotonicNow() + kLinkGuard);
}

bool OpenFirstPort(const std::string& port, std::string_view worldPath) {
    if (hosting.cgi) return OpenWorldPort("LOCAL", worldPath);
    return OpenWorldPort(port.empty() ? std::nullopt : std::optional<std::string_view>(port), worldPath);
}

/// The guard that a shutdown gives its `Del` holds every wait of the world's thread too, those of other procs and of
/// what runs once `Del` has returned: each ends by the guard's end, whenever it began.
void StartDelGuard() {
    control.shutdownTimer.Start(kDelGuard, TimerMode::kOneShot, FinishShutdownAfterDel);
    platform::SetEndingDeadline(platform::MonotonicNow() + kDelGuard);
}

/// `Del` may return deep inside the interpreter, where the world cannot be freed.
void OnShutdownDelReturned() {
    if (control.shutdownTimer.IsRunning()) control.shutdownTimer.QuickCallback(FinishShutdownAfterDel);
}

/// A request to end that comes while the world reboots ends it instead: once the reboot's `Del` has returned, at once;
/// otherwise when it returns, or by the guard that a shutdown gives its `Del`.
void EndInsteadOfRebooting() {
    control.rebooting = false;
    if (!control.rebootTimer.IsRunning()) return StartDelGuard();
    control.rebootTimer.Abort();
    FinishShutdownAfterDel();
}

void ShutdownTimer() {
    if (control.rebooting) return EndInsteadOfRebooting();
    if (world.isEnding || !world.isLoaded) return FinishShutdownAfterDel();
    StartDelGuard();
    CallWorldDel(OnShutdownDelReturned);
}

void RebootTimer() {
    // The process was asked to end while the reboot's `Del` ran, and the event loop has yet to hear it: that is the
    // end.
    if (platform::StopRequestTime()) {
        control.rebooting = false;
        return RequestWorldShutdown();
    }
    HostUserEvent({}, UserEvent::kRebooting);
    PrepareClientsForReboot();
    const std::string path = world.path;
    LoadWorld(path, {.addedFlags = world.header.flags & kFlagsKeptByReboot,
                     .channel = std::string(StringText(world.settings.channel))});
    if (hosting.shutDown) {
        DropAllClients();
        return CloseServerPort();
    }
    const Value port[] = {MakeNumberValue(static_cast<float>(hosting.port))};
    if (hosting.port != 0) CallProcByName(kNullValue, kServerCall, FixedName::kOpenPort, kWorldValue, port);
    ReconnectClientsAfterReboot();
}

/// A world may write the files in its folders, and a file of the host's settings there is the world's word: so a
/// world that runs in the host's own folder goes without the host's hub, its trusted folders and the rest. The host
/// learns which settings are not read, and why.
void ReportSettingsSetAside() {
    constexpr size_t kKeysNamed = 12;
    for (const Config::SetAside& file : Config::Instance().HostSettingsSetAside()) {
        std::string keys;
        for (size_t index = 0; index < std::min(file.keys.size(), kKeysNamed); ++index) {
            keys += StrCat(index == 0 ? "" : ", ", file.keys[index]);
        }
        if (file.keys.size() > kKeysNamed) keys += StrFormat(" and %zu more", file.keys.size() - kKeysNamed);
        ServerLogPrintf(
            "Settings set aside: %s lies in a folder of the world, which the world may write, so these "
            "settings of the host's are not read from it while the world runs: %s\n",
            file.file.c_str(), keys.c_str());
    }
}

void RebootAfterDel() {
    if (!control.rebooting) return OnShutdownDelReturned();
    if (!control.rebootTimer.IsRunning()) control.rebootTimer.QuickCallback(RebootTimer);
}

}  // namespace

void StartServer(const ServerLaunch& launch) {
    BindTaskQueues();
    platform::SetCutWaitHandler(EndProcsOfCutWait);
    const std::string path = FindWorldFile(launch.worldFile);
    UnloadWorld();
    EndDelGuard();
    control.ending = false;
    hosting.shutDown = false;
    StartServingPlayers();
    hosting.nonce = static_cast<uint32_t>(RandLong());
    hosting.worldFolder = GetPathPart(path);
    ChangeDir(hosting.worldFolder);
    // Before any setting is read: what the world wrote or shipped there is not the host's word.
    Config::Instance().HostWorld({hosting.worldFolder});
    HostServerStatus(ServerStatus::kStarting);

    const std::optional<StartOptions> options = ParseServerCommandLine(launch, path);
    if (options) ReportSettingsSetAside();
    if (!options || !OpenFirstPort(options->port, path)) MarkServerShutDown();
    if (!hosting.shutDown) {
        WorldFlags flags = hosting.visibilityFlags;
        flags.Set(WorldFlag::kProfiling, options->profile);
        LoadWorld(path, {launch.executorOptions, flags, options->channel});
    }
    if (hosting.shutDown) CloseServerPort();
    HostReportPort();
    HostServerStatus(ServerStatus::kRunning);
    if (hosting.shutDown) return;
    if (hosting.cgi) RunCgiRequest(STDIN_FILENO);
}

void UnloadWorld() {
    if (world.path.empty()) return;
    HostServerStatus(ServerStatus::kClosing);
    if (world.isLoaded && !world.isEnding) CallWorldDel([] {});
    RequestWorldShutdown();
    control.rebootTimer.Abort();
    control.rebooting = false;
    StopServingPlayers();
    EndCgiRequest();
    CloseServerPort();
    ResetWorld();
    HostReportPort();
    hosting.worldFolder = hosting.homeFolder = "";
}

void AbandonWorld() {
    world.isLoaded = false;
    StopServingPlayers();
    ResetWorld();
    AbandonServerLinks();
    EndDelGuard();
    control.rebootTimer.Abort();
    control.rebooting = false;
    control.shutdownCompletion = nullptr;
}

bool IsWorldRunning() {
    return world.isLoaded && !hosting.shutDown;
}

void NoteWorldDelCalled() {
    world.isEnding = true;
}

void RequestWorldShutdown() {
    control.ending = true;
    if (!control.shutdownTimer.IsRunning()) control.shutdownTimer.QuickCallback(ShutdownTimer);
}

void RequestWorldShutdownThen(std::function<void()> completion) {
    control.shutdownCompletion = std::move(completion);
    RequestWorldShutdown();
}

void RebootWorld() {
    if (!IsWorldRunning()) return;
    // Whatever asks for the reboot, the world's own `Del` among them, a world that is ending ends.
    if (control.ending || platform::StopRequestTime()) return RequestWorldShutdown();
    if (std::exchange(control.rebooting, true)) return;
    world.isEnding ? RebootAfterDel() : CallWorldDel(RebootAfterDel);
}

bool IsWorldRebooting() {
    return control.rebooting;
}

void CallWorldReboot(int32_t reason, Value usr) {
    const Value arguments[] = {MakeNumberValue(static_cast<float>(reason))};
    if (IsWorldRunning()) CallProcByName(usr, kServerCall, FixedName::kReboot, kWorldValue, arguments);
}

void HostReportPort() {
    if (!hosting.facade) return;
    PublishHubListing();
    const int32_t port = world.path.empty() ? -1 : static_cast<int32_t>(hosting.port);
    hosting.facade->PortStatus_SIO(port, VisibilityOf(world.header.flags));
}

}  // namespace orvak::server
