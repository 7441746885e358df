/*
 * Compiles world source with the project's compiler and hosts the result inside the test. The
 * constructor points HOME at the temporary folder before a server is started; Start compiles and
 * passes the world file to StartFile, which calls InitServer. The test then turns the main event
 * loop through RunLoopUntil until its condition holds or a minute has passed. Questions from the
 * server are answered out of fields that the test sets.
 */
#include "support/test_server.h"

#include <stdexcept>

#include "platform/io/event_loop.h"
#include "platform/processes/process.h"
#include "support/project_paths.h"
#include "support/shell.h"
#include "utils/files/path_lookup.h"
#include "utils/files/search_path.h"
#include "utils/settings/settings.h"

namespace orvak::test {

using namespace std::chrono_literals;

std::string CompileWorld(const TempFolder& folder, std::string_view source) {
    folder.Write("game/game.qx", source);
    const std::string project = folder.Write("game/game.qxe", "#include \"game.qx\"\n");
    const ShellResult result = RunShell("'" + BuiltProgramPath("karnap") + "' '" + project + "' 2>&1");
    if (result.exitCode != 0) throw std::runtime_error(result.output);
    return folder.Path("game/game.qxb");
}

bool RunLoopUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!done()) {
        // The condition is tested before the deadline, so one that already holds succeeds without
        // a turn of the loop.
        if (std::chrono::steady_clock::now() > deadline) return false;
        platform::EventLoop::Main().RunOnce(10ms);
    }
    return true;
}

TestServer::TestServer() {
    platform::SetVariable("HOME", folder.Path());
    // By the XDG convention these two outrank the defaults below HOME, so if left set they could
    // lead back to the user's own folders.
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"}) platform::UnsetVariable(name);
    ForgetSearchPath();
}

TestServer::~TestServer() {
    // The member `folder` is removed only after this body, so the server is closed and the working
    // directory moved to the root before the files go.
    CloseServer();
    FreeConfig();
    ChangeDir("/");
}

void TestServer::Start(std::string_view source, std::vector<std::string> options, std::string port) {
    StartFile(CompileWorld(folder, source), std::move(options), std::move(port));
}

void TestServer::StartFile(std::string worldFile, std::vector<std::string> options, std::string port) {
    options.insert(options.begin(), {"-quiet", "-nologdates"});
    // Counted before `options` is moved away, and with the two inserted ones: a single option from
    // the test makes 3.
    const size_t count = options.size();
    InitServer({.worldFile = std::move(worldFile),
                .port = std::move(port),
                .options = std::move(options),
                .trustedEnd = count});
}

bool TestServer::RunUntilLogHas(std::string_view text) {
    return RunLoopUntil([&] { return log.find(text) != log.npos; });
}

bool TestServer::RunToEnd() {
    return RunLoopUntil([&] { return GetShutdownServer(); });
}

bool TestServer::AskPermission_SIO(std::string_view, std::string_view question, PermissionCallback answer) {
    questions.emplace_back(question);
    if (answer) answer(grantsPermission ? PermissionAnswer::kGranted : PermissionAnswer::kRefused);
    return grantsPermission;
}

QXString TestServer::ServerPrefs(std::string_view name, std::string_view fallback, std::string_view, int32_t) {
    const auto found = preferences.find(name);
    return QXString(found == preferences.end() ? fallback : std::string_view(found->second));
}

uint32_t TestServer::GetProcessId_SIO() {
    return platform::ProcessId();
}

}  // namespace orvak::test
