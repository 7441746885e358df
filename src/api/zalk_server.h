#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "api/server_types.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/strings/qx_string.h"

namespace orvak {

/// The server, as a front end sees it. The front end derives a class, implements the `_SIO` operations, calls
/// `InitServer` and then runs the event loop until `ServerStopping_SIO`.
///
/// A process has one at a time. The thread that calls `InitServer` becomes the world thread: every later call is made
/// on it, and so is every call back. Texts passed either way last only for the call.
class ZalkServer : public DebugIO {
public:
    ZalkServer();
    ~ZalkServer() override;
    ZalkServer(const ZalkServer&) = delete;
    ZalkServer& operator=(const ZalkServer&) = delete;

    // Starting and stopping.

    /// Reads the options, opens the port and loads the world, whose folder becomes the working folder. On failure the
    /// log says why and `GetShutdownServer` is true.
    void InitServer(const ServerLaunch& launch);
    /// Ends the world at once, with a call of its `Del` that is not waited for.
    void CloseServer();
    /// Ends the world in good order, from the event loop.
    void ShutdownWorld();
    void RebootWorld();
    /// Calls the world's own `Reboot` proc, which may decline.
    void RebootWorldEvent(int32_t reason);
    bool GetShutdownServer() const;
    void SetShutdownServer(bool shutDown);

    // The running world.

    std::string_view GetWorldPath() const;
    std::string_view GetWorldHub() const;
    std::string_view GetWorldChannel() const;
    bool GetDebugFlag() const;
    /// Ticks until the world has work to do; -1 when it has none in sight.
    int32_t GetSleepTicks() const;
    ServerSafetyLevel GetServerSafetyLevel() const;
    /// `kNotSet` chooses a level from where the world file lies.
    void SetServerSafetyLevel(ServerSafetyLevel level);
    void SetTickerSpeed(float speed);
    /// Returns the count that holds: at most 64, and 0 for one or fewer.
    int32_t SetSendMapsThreadCount(int32_t count);
    /// Says that a command of `StartShellCommand_SIO` has ended, so that those who wait for one look again.
    void CommandFinished();
    /// Calls the world's `Topic` as its master, and logs the answer.
    void SendWorldTopicMsg(std::string_view topic);

    // The log.

    void YR_PrintToLog(std::string_view text);
    /// An empty name, or a failure, sends the log to `PutsLog_SIO` again.
    [[nodiscard]] bool YR_SetLogFile(std::string_view name);

    // Hosting.

    void OpenServerPort(std::string_view port, WorldVisibilityEnum visibility, std::string_view channel = "default");
    /// 0 when none is open.
    uint32_t GetServerPort() const;
    WorldVisibilityEnum GetWorldVisibility() const;
    HostingFlags GetHostingFlags() const;
    /// With `notify`, players who no longer have access are dropped and the hub is told.
    void SetHostingFlags(HostingFlags flags, bool notify);
    /// `recipients` is a list of keys separated by commas; without one, everybody.
    void SendMessageFromHost(std::optional<std::string_view> recipients, std::string_view message);
    /// Passes a stretch of the file to `CgiWrite_SIO`.
    void PutCgiFile(FILE* file, uint32_t offset, uint32_t length);

    // Bans and friends. Setting no value removes the entry; asking for the key after none gives the first.

    std::optional<std::string> GetBanInfo(std::string_view key) const;
    void SetBanInfo(std::string_view key, std::optional<std::string_view> value);
    std::optional<std::string> GetNextBan(std::optional<std::string_view> key) const;
    std::optional<std::string> GetFriendsInfo(std::string_view key) const;
    void SetFriendsInfo(std::string_view key, std::optional<std::string_view> value);
    std::optional<std::string> GetNextFriends(std::optional<std::string_view> key) const;
    std::string GetFriendsInUse() const;
    void SetFriendsInUse(std::string_view names);

    // The hub and the local pager.

    bool GetReachability() const;
    void SetReachability(bool reachable);
    bool GetReachabilityKnown() const;
    void SetReachabilityKnown(bool known);
    void ConnectToOrvakPager();
    /// Answers through `HubUpdateAvailable_SIO`, if there is a newer version.
    void FindHubUpdate(std::string_view hubPath);
    void ServerUIAction(uint32_t action, uint32_t argument, std::string_view text);

    // Reports. Those that return nothing answer through their `_SIO` operation or the log.

    void RequestStatus();
    void RequestServerProfile(std::optional<std::string_view> mode, bool clear);
    void RequestNetworkProfile();
    void PrintNetworkDiagnostics();
    void PrintProcDiagnostics();
    QXString GetServerMemUsage() const;

    // What the library asks of the front end: output.

    void DebugIO_Event(const char* text) override { PutsDebug_SIO(text); }
    virtual void PutsLog_SIO(std::string_view text) = 0;
    /// Text to show apart from the log, as it stands.
    virtual void PutsPreText_SIO(std::string_view text) { PutsLog_SIO(text); }
    virtual void PutsDebug_SIO(std::string_view text) = 0;
    virtual void PagerStatus_SIO(std::string_view text) = 0;
    virtual void CgiPuts_SIO(std::string_view text) = 0;
    virtual void CgiWrite_SIO(std::span<const uint8_t> bytes) = 0;
    /// Returns whether the text was shown.
    virtual bool PutsSplash_SIO(std::string_view /*text*/) { return false; }
    virtual void ShowSysDialog_SIO(bool /*show*/) {}
    virtual void ReservedHostCall_SIO() {}

    // Other processes. The two that start one return its id, or nothing on failure.

    /// `environment` holds "NAME=value" entries that the process is to find in its environment, in place of any of the
    /// same name. They are secrets between this world and the started one: never on a command line, never in a log.
    virtual std::optional<uint32_t> StartServerProcess_SIO(std::string_view worldFile, std::string_view port,
                                                           std::span<const std::string> arguments,
                                                           std::span<const std::string> environment) = 0;
    virtual std::optional<uint32_t> StartShellCommand_SIO(std::string_view command) = 0;
    virtual CommandStatus PollShellCommand_SIO(uint32_t commandId) = 0;
    virtual void CancelShellCommand_SIO(uint32_t commandId) = 0;
    virtual void BeforeExternalProcess_SIO() = 0;
    virtual void AfterExternalProcess_SIO() = 0;
    /// Bans that last for one run of the host carry this id.
    virtual uint32_t GetProcessId_SIO() = 0;

    // Questions.

    /// Without `answer` the result is the answer. With one, the front end must call it, once, now or later.
    virtual bool AskPermission_SIO(std::string_view title, std::string_view question, PermissionCallback answer) = 0;
    /// Asked while an untrusted world that calls native libraries is loading.
    virtual LibraryAccess LibraryAccess_SIO() = 0;
    virtual bool AllowGuestLogin_SIO() { return false; }
    virtual QXString ServerPrefs(std::string_view /*name*/, std::string_view fallback, std::string_view /*worldText*/,
                                 int32_t /*flag*/) {
        return fallback;
    }

    // News.

    virtual void ServerStatus_SIO(ServerStatus /*status*/) {}
    virtual void ServerStarted_SIO() {}
    virtual void ServerStopping_SIO() = 0;
    virtual void CloseOnShutdown_SIO() {}
    /// `port` is -1 while no world runs.
    virtual void PortStatus_SIO(int32_t port, WorldVisibilityEnum visibility) = 0;
    virtual void SafetyLevel_SIO(ServerSafetyLevel level) = 0;
    virtual void UserCount_SIO(uint32_t count) = 0;
    virtual void UserEvent_SIO(std::string_view text, UserEvent event) = 0;
    virtual void HubLoginStatus_SIO(bool loggedIn, bool pagerConnected) = 0;
    virtual void ReachabilityResult_SIO(bool reachable, int32_t port) = 0;
    virtual void HubUpdateAvailable_SIO(std::string_view hubPath, std::string_view title) = 0;
    virtual void StatusReport_SIO(std::string_view text) = 0;
    virtual void ProfileResults_SIO(bool profiling, std::span<const ProfileInfo> procs) = 0;
    virtual void NetworkProfileResults_SIO(std::span<const NetworkProfileInfo> /*connections*/) {}
    /// Told of each proc that starts or wakes, which slows calls down. The base version asks not to be told again.
    virtual void ServerRecordProc(std::string_view procName);
    virtual void UIAction_SIO(uint32_t /*action*/, uint32_t /*argument*/, std::string_view /*text*/) {}

    // For a client that hosts its own world.

    /// The front end is to call `start` later. An empty one withdraws the request.
    virtual void StartupAfterDelay_SIO(std::function<void()> /*start*/) {}
    virtual void ClientSetHostingVisibility(WorldVisibilityEnum /*visibility*/) {}
    virtual bool ClientHubInfoExchange(const HubExchange& /*request*/) { return false; }
    virtual bool ClientMedalAction(const HubExchange& /*request*/) { return false; }
};

/// Whether the Steam library can be loaded, as `SteamAvailableCheck` found it (0 before it has looked), and whether the
/// library has been started in this process. The library sets them; a front end only reads them.
extern uint8_t steam_available;
extern uint8_t steam_enabled;

/// Looks once for the Steam library and gives whether it can be loaded, which `steam_available` then holds too.
bool SteamAvailableCheck();

}  // namespace orvak
