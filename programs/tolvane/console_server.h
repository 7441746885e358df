#pragma once

#include <unordered_map>

#include "api/zalk_server.h"
#include "platform/io/signal_watch.h"

namespace tolvane {

/// Hosts one world from a terminal or a service manager: the log goes to standard output, and questions are asked on
/// the terminal or refused.
class ConsoleServer final : public orvak::ZalkServer {
public:
    ConsoleServer();

    /// Returns when the world has ended; false when it never started.
    [[nodiscard]] bool Run(const orvak::ServerLaunch& launch);

private:
    void OnSignal(orvak::platform::Signal signal);
    std::optional<uint32_t> Start(std::span<const std::string> arguments,
                                  std::span<const std::string> environment = {});

    void PutsLog_SIO(std::string_view text) override;
    void PutsDebug_SIO(std::string_view text) override { PutsLog_SIO(text); }
    void CgiPuts_SIO(std::string_view text) override;
    void CgiWrite_SIO(std::span<const uint8_t> bytes) override;

    std::optional<uint32_t> StartServerProcess_SIO(std::string_view worldFile, std::string_view port,
                                                   std::span<const std::string> arguments,
                                                   std::span<const std::string> environment) override;
    std::optional<uint32_t> StartShellCommand_SIO(std::string_view command) override;
    orvak::CommandStatus PollShellCommand_SIO(uint32_t commandId) override;
    void CancelShellCommand_SIO(uint32_t commandId) override;
    uint32_t GetProcessId_SIO() override;

    bool AskPermission_SIO(std::string_view title, std::string_view question,
                           orvak::PermissionCallback answer) override;
    orvak::LibraryAccess LibraryAccess_SIO() override { return orvak::LibraryAccess::kAskForEach; }

    // A console has nowhere to show these, and the log says what matters of them.
    void PagerStatus_SIO(std::string_view) override {}
    void BeforeExternalProcess_SIO() override {}
    void AfterExternalProcess_SIO() override {}
    void ServerStopping_SIO() override {}
    void PortStatus_SIO(int32_t, orvak::WorldVisibilityEnum) override {}
    void SafetyLevel_SIO(orvak::ServerSafetyLevel) override {}
    void UserCount_SIO(uint32_t) override {}
    void UserEvent_SIO(std::string_view, orvak::UserEvent) override {}
    void HubLoginStatus_SIO(bool, bool) override {}
    void ReachabilityResult_SIO(bool, int32_t) override {}
    void HubUpdateAvailable_SIO(std::string_view, std::string_view) override {}
    void StatusReport_SIO(std::string_view) override {}
    void ProfileResults_SIO(bool, std::span<const orvak::ProfileInfo>) override {}

    orvak::platform::SignalWatch signals;
    std::unordered_map<uint32_t, orvak::CommandStatus> children;
    /// Standard output belongs to the web server when the world runs as a CGI program.
    FILE* log = stdout;
};

}  // namespace tolvane
