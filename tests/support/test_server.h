#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "support/quiet_server.h"
#include "support/temp_folder.h"

namespace orvak::test {

/// Compiles `source` with the real compiler into "game/game.qxb" below `folder`, and returns that file's path. Other
/// files of the project go into "game/" first. Throws when the compiler refuses it.
std::string CompileWorld(const TempFolder& folder, std::string_view source);

/// Turns the main event loop until `done` holds. False when it has not after a long time.
[[nodiscard]] bool RunLoopUntil(const std::function<bool()>& done);

/// A front end that hosts a world in the test's own process and records what it is told. It has a home of its own, so
/// it neither reads nor writes the user's settings.
class TestServer : public QuietServer<> {
public:
    TestServer();
    ~TestServer() override;

    /// Compiles the source and starts it, quietly, with these trusted options.
    void Start(std::string_view source, std::vector<std::string> options = {}, std::string port = "");
    void StartFile(std::string worldFile, std::vector<std::string> options = {}, std::string port = "");

    [[nodiscard]] bool RunUntilLogHas(std::string_view text);
    [[nodiscard]] bool RunToEnd();

    TempFolder folder;
    std::string log;
    std::vector<std::string> questions;
    std::vector<std::pair<UserEvent, std::string>> events;
    std::vector<ServerStatus> statuses;
    /// Each hub path and title that the front end was told has a newer version.
    std::vector<std::pair<std::string, std::string>> hubUpdates;
    bool grantsPermission = false;
    /// The host's preferences that the test has set; any other has its fallback.
    std::map<std::string, std::string, std::less<>> preferences;

    QXString ServerPrefs(std::string_view name, std::string_view fallback, std::string_view worldText,
                         int32_t flag) override;

protected:
    void PutsLog_SIO(std::string_view text) override { log += text; }
    void PutsDebug_SIO(std::string_view text) override { log += text; }
    void ServerStatus_SIO(ServerStatus status) override { statuses.push_back(status); }
    void UserEvent_SIO(std::string_view text, UserEvent event) override { events.emplace_back(event, text); }
    bool AskPermission_SIO(std::string_view title, std::string_view question, PermissionCallback answer) override;
    uint32_t GetProcessId_SIO() override;
    void HubUpdateAvailable_SIO(std::string_view hubPath, std::string_view title) override {
        hubUpdates.emplace_back(hubPath, title);
    }
};

}  // namespace orvak::test
