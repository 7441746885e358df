/*
 * Passes the server's calls on to `hosting.facade`, and answers with a fixed fallback when that
 * pointer is null. Most functions keep nothing themselves; the status, shutdown and game state
 * calls also update `hosting`, whether or not there is a facade. At the end stands the base
 * `ServerRecordProc`, which a facade that does not override it runs when `HostRecordProc` calls
 * it.
 */
#include "server/model/host_calls.h"

#include <utility>

#include "api/zalk_server.h"
#include "server/model/hosting/hosting_state.h"

namespace orvak::server {

void HostPutsPreText(std::string_view text) {
    if (hosting.facade) hosting.facade->PutsPreText_SIO(text);
}

void HostPagerStatus(std::string_view text) {
    if (hosting.facade) hosting.facade->PagerStatus_SIO(text);
}

void HostCgiPuts(std::string_view text) {
    if (hosting.facade) hosting.facade->CgiPuts_SIO(text);
}

void HostPutCgiFile(FILE* file, uint32_t offset, uint32_t length) {
    if (hosting.facade) hosting.facade->PutCgiFile(file, offset, length);
}

bool HostPutsSplash(std::string_view text) {
    return hosting.facade && hosting.facade->PutsSplash_SIO(text);
}

void HostShowSysDialog(bool show) {
    if (hosting.facade) hosting.facade->ShowSysDialog_SIO(show);
}

std::optional<uint32_t> HostStartServerProcess(std::string_view worldFile, std::string_view port,
                                               std::span<const std::string> arguments,
                                               std::span<const std::string> environment) {
    return hosting.facade ? hosting.facade->StartServerProcess_SIO(worldFile, port, arguments, environment)
                          : std::nullopt;
}

std::optional<uint32_t> HostStartShellCommand(std::string_view command) {
    return hosting.facade ? hosting.facade->StartShellCommand_SIO(command) : std::nullopt;
}

// Without a facade the result is a value-initialised `CommandStatus`, whatever the id.
CommandStatus HostPollShellCommand(uint32_t commandId) {
    return hosting.facade ? hosting.facade->PollShellCommand_SIO(commandId) : CommandStatus{};
}

void HostCancelShellCommand(uint32_t commandId) {
    if (hosting.facade) hosting.facade->CancelShellCommand_SIO(commandId);
}

void HostBeforeExternalProcess() {
    if (hosting.facade) hosting.facade->BeforeExternalProcess_SIO();
}

void HostAfterExternalProcess() {
    if (hosting.facade) hosting.facade->AfterExternalProcess_SIO();
}

uint32_t HostProcessId() {
    return hosting.facade ? hosting.facade->GetProcessId_SIO() : 0;
}

// Without a facade the callback, if there is one, runs before this returns, with `kUnanswered`. A
// caller must therefore have its state ready before it asks, and is not left waiting for an
// answer.
bool HostAskPermission(std::string_view title, std::string_view question, PermissionCallback answer) {
    if (hosting.facade) return hosting.facade->AskPermission_SIO(title, question, std::move(answer));
    if (answer) answer(PermissionAnswer::kUnanswered);
    return false;
}

LibraryAccess HostAllowExternalLibraries() {
    return hosting.facade ? hosting.facade->LibraryAccess_SIO() : LibraryAccess::kAskForEach;
}

bool HostAllowGuestLogin() {
    return hosting.facade && hosting.facade->AllowGuestLogin_SIO();
}

// The fallback is copied into a new string when there is no facade; the name, world text and flag
// then play no part.
QXString HostServerPrefs(std::string_view name, std::string_view fallback, std::string_view worldText, int32_t flag) {
    return hosting.facade ? hosting.facade->ServerPrefs(name, fallback, worldText, flag) : QXString(fallback);
}

void HostServerStatus(ServerStatus status) {
    // Stored before the facade is called, so that code reached from `ServerStatus_SIO` already
    // reads the new status.
    hosting.status = status;
    if (hosting.facade) hosting.facade->ServerStatus_SIO(status);
}

void MarkServerShutDown() {
    // `shutDown` must be tested before it is set below, or the facade would never hear of the
    // stop. It starts out true, so a call made before any world has run tells the facade nothing.
    if (hosting.facade && !hosting.shutDown) hosting.facade->ServerStopping_SIO();
    hosting.shutDown = true;
}

void HostSafetyLevel() {
    if (hosting.facade) hosting.facade->SafetyLevel_SIO(hosting.safetyLevel);
}

void SetWorldHostFlag(bool gameState, bool notify) {
    // `std::exchange` stores the new state and returns the old one, so the state is kept even
    // without a facade. Going from false to true returns false and carries on; a second call with
    // true returns true and stops here, even when `notify` is set.
    if (std::exchange(hosting.gameState, gameState) == gameState || !hosting.facade) return;
    // The current flags are read first and only `kWorldSetting` is changed, so the facade's other
    // flags survive the write.
    HostingFlags flags = hosting.facade->GetHostingFlags();
    flags.Set(HostingFlag::kWorldSetting, gameState);
    hosting.facade->SetHostingFlags(flags, notify);
}

void HostUserCount(uint32_t count) {
    if (hosting.facade) hosting.facade->UserCount_SIO(count);
}

void HostUserEvent(std::string_view text, UserEvent event) {
    if (hosting.facade) hosting.facade->UserEvent_SIO(text, event);
}

void HostHubLoginStatus(bool loggedIn, bool pagerConnected) {
    if (hosting.facade) hosting.facade->HubLoginStatus_SIO(loggedIn, pagerConnected);
}

void HostReachabilityResult(bool reachable, int32_t port) {
    if (hosting.facade) hosting.facade->ReachabilityResult_SIO(reachable, port);
}

void HostRecordProc(std::string_view procPath) {
    if (hosting.facade) hosting.facade->ServerRecordProc(procPath);
}

void HostUIAction(uint32_t action, uint32_t argument, std::string_view text) {
    if (hosting.facade) hosting.facade->UIAction_SIO(action, argument, text);
}

// Without a facade `start` is dropped and never runs.
void HostStartupAfterDelay(std::function<void()> start) {
    if (hosting.facade) hosting.facade->StartupAfterDelay_SIO(std::move(start));
}

// False covers both a missing facade and one that declines the request; the caller cannot tell
// them apart. `HostMedalAction` answers in the same way.
bool HostHubInfoExchange(const HubExchange& request) {
    return hosting.facade && hosting.facade->ClientHubInfoExchange(request);
}

bool HostMedalAction(const HubExchange& request) {
    return hosting.facade && hosting.facade->ClientMedalAction(request);
}

}  // namespace orvak::server

// Reaching this body shows that the call was not handled by an override alone, so recording is
// switched off. The path is ignored, and an override that does not call this one leaves the flag
// as it was.
void orvak::ZalkServer::ServerRecordProc(std::string_view) {
    server::hosting.recordsProcs = false;
}
