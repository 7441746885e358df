/*
 * Turns the settings and the launch arguments into the server's starting state.
 * ParseServerCommandLine resets `hosting` from the settings, then looks up each argument in
 * kOptions, whose handlers write to the shared `hosting` or, for what must wait until the options
 * have been read, to a ParsedOptions. Port limits, safety level, log file and folders follow in
 * that order. Where an argument stands in the launch decides whether it is trusted, which matters
 * to the safety options and to the folders.
 */
#include "server/host/command_line.h"

#include <algorithm>
#include <span>

#include "api/zalk_server.h"
#include "platform/io/stop_request.h"
#include "platform/processes/process.h"
#include "server/model/host_calls.h"
#include "server/model/hosting/hosting_state.h"
#include "server/model/hosting/safety.h"
#include "server/model/hosting/server_log.h"
#include "utils/files/locations.h"
#include "utils/files/path_lookup.h"
#include "utils/files/paths.h"
#include "utils/settings/config.h"
#include "utils/settings/settings.h"
#include "utils/strings/number_text.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::server {
namespace {

using enum ServerSafetyLevel;

// A folder as typed, not yet resolved. An empty path is treated as if the option had not been
// given.
struct FolderOption {
    std::string path;
    bool isTrusted = false;
};

// Working state of one parse. Only the StartOptions part is returned; the other fields are used up
// before that.
struct ParsedOptions : StartOptions {
    // A view of the caller's text, which must outlive the parse; `-logself` derives the log's name
    // from it.
    std::string_view worldPath;
    std::string logFile;
    std::string mapThreads;  ///< Empty when neither the settings nor the command line give a count.
    FolderOption homeFolder;
    FolderOption workingFolder;
    // Cleared only by `-ports`, the one option that can refuse its value.
    bool isValid = true;
};

/// One option as it was given.
struct Given {
    // Points into the launch options, so a handler copies what it keeps.
    std::string_view value;
    bool isTrusted;
    ParsedOptions& parsed;
};

// Successive lists can only narrow the limit: 8000 to 8010 followed by 8005 to 8020 leaves 8005 to
// 8010. Text that does not parse changes nothing.
bool SetAllowedPorts(std::string_view text) {
    RangeSet ports;
    if (!ports.Parse(text)) return false;
    // No ranges while 0 is still contained is taken as no limit so far, so the first list is
    // copied instead of intersected.
    if (hosting.allowedPorts.Ranges().empty() && hosting.allowedPorts.Contains(0)) {
        hosting.allowedPorts.CopyFrom(ports);
    } else {
        hosting.allowedPorts.Intersect(ports);
    }
    return true;
}

// The value is a percentage: 150 gives a factor of 1.5. Anything that does not come out above 0
// falls back to 1.
void SetSpeed(Given given) {
    const auto speed = static_cast<float>(ParseDouble(given.value).value / 100);
    hosting.tickerSpeed = speed > 0 ? speed : 1;
}

void AllowWebClient(bool allowed) {
    // The flags are copied and handed back whole, so that the others keep their state.
    HostingFlags flags = hosting.flags;
    flags.Set(HostingFlag::kWebClient, allowed);
    hosting.facade->SetHostingFlags(flags, true);
}

// Repeated options add up: `a=1` and then `b=2` give `a=1&b=2`.
void AddWorldParams(Given given) {
    if (!hosting.worldParams.empty()) hosting.worldParams += '&';
    hosting.worldParams += given.value;
}

// Ignored without an error when the argument is untrusted or a level has already been chosen, so
// an earlier `-safe` that took effect wins.
void AskForTrusted(Given given) {
    if (given.isTrusted && hosting.safetyLevel == kNotSet) hosting.safetyLevel = kTrusted;
}

void AskForSafe(Given given) {
    // Relies on the order of ServerSafetyLevel: a level at or above kSafe stays as it is.
    if (given.isTrusted && hosting.safetyLevel < kSafe) hosting.safetyLevel = kSafe;
}

enum class Takes : bool { kNothing, kValue };

struct Option {
    std::string_view name;
    Takes takes;
    void (*apply)(Given);
};

// Handlers run in argument order, so of `-private` and `-public` the later one wins. `-ultrasafe`
// needs no trusted argument and replaces whatever level was set, unlike the other two safety
// options.
constexpr Option kOptions[] = {
    {"-once", Takes::kNothing, [](Given) { hosting.once = true; }},
    {"-CGI", Takes::kNothing, [](Given) { hosting.cgi = hosting.quiet = true; }},
    {"-quiet", Takes::kNothing, [](Given) { hosting.quiet = true; }},
    {"-invisible", Takes::kNothing, [](Given) { hosting.visibilityFlags = WorldFlag::kInvisible; }},
    {"-public", Takes::kNothing, [](Given) { hosting.visibilityFlags = {}; }},
    {"-private", Takes::kNothing, [](Given) { hosting.visibilityFlags = WorldFlag::kPrivate; }},
    {"-close", Takes::kNothing, [](Given) { hosting.facade->CloseOnShutdown_SIO(); }},
    {"-speed", Takes::kValue, SetSpeed},
    {"-log", Takes::kValue, [](Given g) { g.parsed.logFile = g.value; }},
    {"-logself", Takes::kNothing, [](Given g) { g.parsed.logFile = ExtReplace(g.parsed.worldPath, ".qxb", ".log"); }},
    {"-ip", Takes::kValue, [](Given g) { hosting.bindAddress = g.value; }},
    {"-port", Takes::kValue, [](Given g) { g.parsed.port = g.value; }},
    {"-master", Takes::kValue, [](Given g) { hosting.masterPort = g.value; }},
    {"-slave", Takes::kValue, [](Given g) { hosting.slavePort = g.value; }},
    {"-channel", Takes::kValue, [](Given g) { g.parsed.channel = g.value; }},
    {"-cd", Takes::kValue,
     [](Given g) {
         g.parsed.workingFolder = {std::string(g.value), g.isTrusted};
     }},
    {"-home", Takes::kValue,
     [](Given g) {
         g.parsed.homeFolder = {std::string(g.value), g.isTrusted};
     }},
    {"-nologdates", Takes::kNothing, [](Given) { hosting.logDates = false; }},
    {"-nowebclient", Takes::kNothing, [](Given) { AllowWebClient(false); }},
    {"-webclient", Takes::kNothing, [](Given) { AllowWebClient(true); }},
    {"-verbose", Takes::kNothing, [](Given) { hosting.verbose = true; }},
    {"-trusted", Takes::kNothing, AskForTrusted},
    {"-ports", Takes::kValue, [](Given g) { g.parsed.isValid = !g.value.empty() && SetAllowedPorts(g.value); }},
    {"-safe", Takes::kNothing, AskForSafe},
    {"-ultrasafe", Takes::kNothing, [](Given) { hosting.safetyLevel = kUltrasafe; }},
    {"-profile", Takes::kNothing, [](Given g) { g.parsed.profile = true; }},
    {"-params", Takes::kValue, AddWorldParams},
    {"-map-threads", Takes::kValue, [](Given g) { g.parsed.mapThreads = g.value; }},
};

std::string ServerSetting(std::string_view key) {
    return GetConfig(key, "", ConfigSetEnum::kTolvane);
}

// Must run before the options, which override these defaults: `-ip` replaces `host-address`, and
// `-map-threads` replaces the setting of that name.
void ResetToSettings(ParsedOptions& parsed) {
    hosting.once = hosting.cgi = hosting.quiet = false;
    hosting.logDates = true;
    hosting.visibilityFlags = {};
    hosting.safetyLevel = kNotSet;
    hosting.allowedPorts.Clear();
    hosting.worldParams = hosting.masterPort = hosting.slavePort = hosting.homeFolder = "";
    hosting.verbose = EqualsNoCase(ServerSetting("verbose"), "on");
    hosting.bindAddress = ServerSetting("host-address");
    parsed.mapThreads = ServerSetting("map-threads");
    AllowWebClient(EqualsNoCase(ServerSetting("webclient"), "on"));
    PrintWebClientAddress({}, 0);
}

/// A value follows in the same argument after one blank, or is the next argument, which `index` then moves to.
bool ApplyOption(const ServerLaunch& launch, size_t& index, ParsedOptions& parsed) {
    std::string_view rest = launch.options[index];
    // Splits at the first blank, so `-port 1234` as a single argument gives the name `-port`.
    const std::string_view name = ConsumeUntil(rest, " ");
    const auto* option =
        std::ranges::find_if(kOptions, [&](const Option& row) { return EqualsNoCase(row.name, name); });
    // An option without a value must stand alone: `-once x` is refused, as is an unknown name.
    if (option == std::end(kOptions) || (option->takes == Takes::kNothing && !rest.empty())) return false;

    // Judged by the position of the option's name, before `index` may move on to its value.
    const bool isTrusted = index >= launch.trustedBegin && index < launch.trustedEnd;
    // The next argument is taken whole, even if it begins with a dash. An option that comes last
    // without a value gets an empty one, which `-ports` refuses.
    if (option->takes == Takes::kValue && !ConsumePrefix(rest, " ") && index + 1 < launch.options.size()) {
        rest = launch.options[++index];
    }
    option->apply({rest, isTrusted, parsed});
    return parsed.isValid;
}

bool ApplyOptions(const ServerLaunch& launch, ParsedOptions& parsed) {
    for (size_t index = 0; index < launch.options.size(); ++index) {
        // Bound before ApplyOption can advance `index`, so the message names the option and not
        // its value.
        const std::string& argument = launch.options[index];
        if (argument.empty() || ApplyOption(launch, index, parsed)) continue;
        ServerLogPrintf("Tolvane: invalid option '%s'\n", argument.c_str());
        return false;
    }
    return true;
}

// Every level that has a `ports` setting counts, not just the first one found, and each narrows
// what `-ports` and the levels before it allowed.
void ApplyPortSettings() {
    for (const ConfigLevel level : {ConfigLevel::kRelative, ConfigLevel::kUser, ConfigLevel::kSystem}) {
        if (const auto ports = Config::Instance().Get("ports", ConfigSetEnum::kOrvak, level))
            SetAllowedPorts(ports->value);
    }
}

// A trusted option skips the access check; otherwise the folder must be open to both reading and
// writing.
bool MayUseFolder(const FolderOption& option, const std::string& folder) {
    return option.isTrusted || CheckFileAccess(folder, FileUse::kReadAndWrite).has_value();
}

bool ApplyHomeFolder(const FolderOption& option) {
    const std::string folder = option.path.empty() ? "" : GetRealPath(GetAbsolutePath(option.path));
    // A home folder that cannot be resolved is passed over and the start goes on, whereas a
    // refused one stops it.
    if (folder.empty()) return true;
    if (!MayUseFolder(option, folder)) return false;
    platform::SetVariable("HOME", folder);
    hosting.homeFolder = folder;
    Config::Instance().SetCustomFolder(folder);
    return true;
}

bool ApplyWorkingFolder(const FolderOption& option) {
    if (option.path.empty()) return true;
    const std::string folder = GetRealPath(GetAbsolutePath(option.path));
    if (!folder.empty() && !MayUseFolder(option, folder)) return false;
    // Unlike the home folder, a working folder that was asked for but cannot be resolved or
    // entered stops the start.
    if (folder.empty() || !ChangeDir(folder)) {
        ServerLogPrintf("Tolvane: failed to make '%s' the working directory\n", option.path.c_str());
        return false;
    }
    hosting.worldFolder = folder;
    return true;
}

bool IsInstalledFromHub(std::string_view worldPath) {
    const std::string myHub = GetRealPath(GetMyHubPath());
    // An unresolved hub path is empty and must not pass for a parent folder.
    return !myHub.empty() && PathIsUnder(GetPathPart(GetPathPart(worldPath)), myHub);
}

// The setting holds one folder per line; lines that do not resolve are skipped.
bool IsInTrustedFolder(std::string_view worldPath) {
    return std::ranges::any_of(SplitConfigLines(ServerSetting("trusted-world")), [&](const std::string& line) {
        const std::string folder = GetRealPath(line);
        return !folder.empty() && PathIsUnder(worldPath, folder);
    });
}

// Starts from the strictest level and loosens it only for a reason, with a trusted folder
// outranking the rest. `hasHomeFolder` is a parameter because during the parse
// `hosting.homeFolder` is still empty: ApplyHomeFolder runs later.
void ChooseSafetyLevel(std::string_view worldPath, bool hasHomeFolder) {
    hosting.safetyLevel = kUltrasafe;
    // Without a world the level stays ultrasafe, and neither the log nor the front end is told
    // from here.
    if (worldPath.empty()) return;

    const char* description = "ultrasafe (no file access)";
    if (IsInTrustedFolder(worldPath)) {
        hosting.safetyLevel = kTrusted;
        description = "trusted (full access)";
    } else if (IsInstalledFromHub(worldPath) || FileNameMatchesFolder(worldPath) || hasHomeFolder) {
        hosting.safetyLevel = kSafe;
        description = "safe (working directory access)";
    }
    if (!hosting.quiet) ServerLogPrintf("Auto-safety mode: %s\n", description);
    HostSafetyLevel();
}

}  // namespace

// Replaces the level in force, even one that an option chose.
void SetAutoSafety(std::string_view worldPath) {
    ChooseSafetyLevel(worldPath, !hosting.homeFolder.empty());
}

namespace {

/// A count that is given counts as the number that it begins with, and anything but a number as 0; 1 means none too.
int32_t MapThreadCount(std::string_view given) {
    if (given.empty()) return static_cast<int32_t>(HostingState::kDefaultMapThreads);
    return ParseInt32(given).value;
}

}  // namespace

std::optional<StartOptions> ParseServerCommandLine(const ServerLaunch& launch, std::string_view worldPath) {
    ParsedOptions parsed{{.port = launch.port, .profile = launch.profile}, worldPath};
    ResetToSettings(parsed);
    // Taken from the environment whatever the options, so that no program that the world starts inherits it.
    std::optional<ChildWorldSecret> inherited = ChildWorldSecret::TakeInherited();
    if (!ApplyOptions(launch, parsed)) return std::nullopt;
    Config::Instance().HostWorld({parsed.workingFolder.path, parsed.homeFolder.path});
    // The inherited secret is kept only with a master port; otherwise it is dropped here.
    hosting.masterSecret = hosting.masterPort.empty() ? std::nullopt : std::move(inherited);
    // Taken before the world loads: a master that ends meanwhile is missed all the same.
    hosting.masterProcess = hosting.masterPort.empty() ? 0 : platform::ParentProcessId();
    // Waits that hold the world's thread away from the event loop hear of the master's end as of a request to stop.
    if (hosting.masterProcess != 0) platform::EndWithParent(hosting.masterProcess);

    // The word may come from the setting or from `-ip`; both end as an empty address.
    if (EqualsNoCase(hosting.bindAddress, "default")) hosting.bindAddress.clear();
    hosting.facade->SetSendMapsThreadCount(MapThreadCount(parsed.mapThreads));
    ApplyPortSettings();
    // Only when no option settled the level.
    if (hosting.safetyLevel == kNotSet) ChooseSafetyLevel(worldPath, !parsed.homeFolder.path.empty());
    // A log file that cannot be opened is reported but does not stop the start.
    if (!parsed.logFile.empty() && !SetServerLogFile(parsed.logFile)) {
        ServerLogPrintf("ORVAK Error: failed to open '%s'\n", parsed.logFile.c_str());
    }
    // Home goes first, so that a relative home path is resolved before the working directory
    // changes.
    if (!ApplyHomeFolder(parsed.homeFolder) || !ApplyWorkingFolder(parsed.workingFolder)) return std::nullopt;
    // Needed for a level set by an option, which ChooseSafetyLevel has not announced.
    HostSafetyLevel();
    return parsed;
}

}  // namespace orvak::server
