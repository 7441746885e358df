#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "api/zalk_server.h"

namespace orvak::test {

/// What a front end answers the server when it has nothing to say: it drops all output, starts no other process,
/// refuses every permission, asks for each native library, and hears no news. Tests and fuzz targets derive from it
/// and override what they record. `Facade` is `ZalkServer`, or a facade that is a server as well.
template <typename Facade = ZalkServer>
class QuietServer : public Facade {
protected:
    void PutsLog_SIO(std::string_view) override {}
    void PutsDebug_SIO(std::string_view) override {}
    void PagerStatus_SIO(std::string_view) override {}
    void CgiPuts_SIO(std::string_view) override {}
    void CgiWrite_SIO(std::span<const uint8_t>) override {}
    std::optional<uint32_t> StartServerProcess_SIO(std::string_view, std::string_view, std::span<const std::string>,
                                                   std::span<const std::string>) override {
        return std::nullopt;
    }
    std::optional<uint32_t> StartShellCommand_SIO(std::string_view) override { return std::nullopt; }
    CommandStatus PollShellCommand_SIO(uint32_t) override { return {}; }
    void CancelShellCommand_SIO(uint32_t) override {}
    void BeforeExternalProcess_SIO() override {}
    void AfterExternalProcess_SIO() override {}
    uint32_t GetProcessId_SIO() override { return 1; }
    bool AskPermission_SIO(std::string_view, std::string_view, PermissionCallback answer) override {
        if (answer) answer(PermissionAnswer::kRefused);
        return false;
    }
    LibraryAccess LibraryAccess_SIO() override { return LibraryAccess::kAskForEach; }
    void ServerStopping_SIO() override {}
    void PortStatus_SIO(int32_t, WorldVisibilityEnum) override {}
    void SafetyLevel_SIO(ServerSafetyLevel) override {}
    void UserCount_SIO(uint32_t) override {}
    void UserEvent_SIO(std::string_view, UserEvent) override {}
    void HubLoginStatus_SIO(bool, bool) override {}
    void ReachabilityResult_SIO(bool, int32_t) override {}
    void HubUpdateAvailable_SIO(std::string_view, std::string_view) override {}
    void StatusReport_SIO(std::string_view) override {}
    void ProfileResults_SIO(bool, std::span<const ProfileInfo>) override {}
};

}  // namespace orvak::test
