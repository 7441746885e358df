#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "api/server_types.h"
#include "utils/strings/qx_string.h"

// The server's way to its front end. Each calls the operation of `ZalkServer` that it is named for; without a facade it
// does nothing, and a question gets the safe answer.

namespace orvak::server {

void HostPutsPreText(std::string_view text);
void HostPagerStatus(std::string_view text);
void HostCgiPuts(std::string_view text);
void HostPutCgiFile(FILE* file, uint32_t offset, uint32_t length);
bool HostPutsSplash(std::string_view text);
void HostShowSysDialog(bool show);

std::optional<uint32_t> HostStartServerProcess(std::string_view worldFile, std::string_view port,
                                               std::span<const std::string> arguments,
                                               std::span<const std::string> environment);
std::optional<uint32_t> HostStartShellCommand(std::string_view command);
CommandStatus HostPollShellCommand(uint32_t commandId);
void HostCancelShellCommand(uint32_t commandId);
void HostBeforeExternalProcess();
void HostAfterExternalProcess();
uint32_t HostProcessId();

bool HostAskPermission(std::string_view title, std::string_view question, PermissionCallback answer = nullptr);
LibraryAccess HostAllowExternalLibraries();
bool HostAllowGuestLogin();
QXString HostServerPrefs(std::string_view name, std::string_view fallback, std::string_view worldText, int32_t flag);

/// Also stores the status.
void HostServerStatus(ServerStatus status);
/// Tells the front end the first time, and sets `hosting.shutDown`.
void MarkServerShutDown();
void HostSafetyLevel();
/// Writes `world.game_state`, which the front end sees among the hosting flags.
void SetWorldHostFlag(bool gameState, bool notify);
void HostUserCount(uint32_t count);
void HostUserEvent(std::string_view text, UserEvent event);
void HostHubLoginStatus(bool loggedIn, bool pagerConnected);
void HostReachabilityResult(bool reachable, int32_t port);
void HostRecordProc(std::string_view procPath);
void HostUIAction(uint32_t action, uint32_t argument, std::string_view text);

/// Where browsers can play the world, now that the hub sees it at `address`; printed when it changes and browsers are
/// let in. An empty address forgets it.
void PrintWebClientAddress(std::string_view address, uint32_t port);

void HostStartupAfterDelay(std::function<void()> start);
bool HostHubInfoExchange(const HubExchange& request);
bool HostMedalAction(const HubExchange& request);

}  // namespace orvak::server
