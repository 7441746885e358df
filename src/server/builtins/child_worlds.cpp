#include "server/builtins/child_worlds.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "server/model/host_calls.h"
#include "server/model/hosting/hosting_state.h"
#include "server/model/hosting/safety.h"
#include "server/model/hosting/server_log.h"
#include "server/model/hosting/world_links.h"
#include "server/model/values/strings.h"
#include "server/model/values/value_text.h"
#include "server/model/world/world.h"
#include "server/procs/reply_waits.h"
#include "server/storage/savefiles/savefile_lifetime.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/files/files.h"
#include "utils/files/path_lookup.h"
#include "utils/files/paths.h"
#include "utils/scheduling/global_timer.h"
#include "utils/scheduling/time_lib.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::server {
namespace {

constexpr std::string_view kWorldFileExtension = ".qxb";
constexpr std::string_view kDefaultPort = "0";
constexpr std::string_view kDeleteTopic = "?Del";
constexpr std::string_view kPortsOption = "-ports";
constexpr std::string_view kSafeOption = "-safe";
constexpr std::string_view kUltrasafeOption = "-ultrasafe";
/// How often the processes of children that have not reported yet are looked at.
constexpr TimeValue kReportWatchPeriod{1, 0};

struct ChildWorld {
    uint32_t startupKey = 0;
    std::optional<uint32_t> processId;
    std::optional<std::string> address;  ///< As the child last reported it.
    int32_t reportDeadline = 0;          ///< In the seconds of `TimeLib::Now`.
};

/// A child that was asked to end, and is waited for.
struct EndingChild {
    uint32_t processId = 0;
    std::string address;
    int32_t deadline = 0;  ///< In the seconds of `TimeLib::Now`.
};

struct ChildWorlds final : WorldExtension {
    std::vector<ChildWorld> children;  ///< Newest first.
    GlobalTimer reportWatch;
    std::vector<EndingChild> ending;
    GlobalTimer endWatch;
};

std::vector<ChildWorld>& Children() {
    return world.extensions.Get<ChildWorlds>().children;
}

bool IsAwaitingReport(const ChildWorld& child) {
    return child.processId && !child.address;
}

/// A child that ends before it has reported never will, nor one that has not within this time (a world loads in far
/// less): the proc that started it hears null, and a child that still runs is stopped.
constexpr int32_t kMostSecondsToReport = 30;

void WatchForSilentEnds() {
    std::vector<ChildWorld>& children = Children();
    const int32_t now = TimeLib::Now().seconds;
    for (size_t index = children.size(); index-- > 0;) {
        const ChildWorld child = children[index];
        if (!IsAwaitingReport(child)) continue;
        const bool ended = HostPollShellCommand(*child.processId).finished;
        const bool late = !ended && now >= child.reportDeadline;
        if (!ended && !late) continue;
        if (late) {
            ServerLogPrintf(
                "startup: the world started as process %u has not reported within %d seconds, and was "
                "stopped\n",
                *child.processId, kMostSecondsToReport);
            HostCancelShellCommand(*child.processId);
        }
        children.erase(children.begin() + static_cast<ptrdiff_t>(index));
        ResolveReplyValue({WaitKind::kChildWorld, child.startupKey}, kNullValue);
    }
    if (std::ranges::none_of(Children(), IsAwaitingReport)) world.extensions.Get<ChildWorlds>().reportWatch.Abort();
}

void StartReportWatch() {
    GlobalTimer& watch = world.extensions.Get<ChildWorlds>().reportWatch;
    if (!watch.IsRunning()) watch.Start(kReportWatchPeriod, TimerMode::kPeriodic, WatchForSilentEnds);
}

/// A child that was asked to end and has not within this time is stopped: one that has stopped answering never would.
constexpr int32_t kMostSecondsToEnd = 5;
constexpr TimeValue kEndWatchPeriod{1, 0};

bool IsWaitForEnd(const ReplyWait& wait, uint32_t processId) {
    return wait.kind == WaitKind::kProcess && wait.key == processId;
}

void WatchEndingChildren() {
    ChildWorlds& worlds = world.extensions.Get<ChildWorlds>();
    const int32_t now = TimeLib::Now().seconds;
    std::erase_if(worlds.ending, [&](const EndingChild& child) {
        if (!FindReplyWait({WaitKind::kProcess, child.processId})) return true;
        if (now < child.deadline) return false;
        ServerLogPrintf("shutdown: the world at %s did not end within %d seconds of being asked, and was stopped\n",
                        child.address.c_str(), kMostSecondsToEnd);
        // Ending the wait stops the process, and the proc that waits hears null.
        CancelReplyWaits([&](const ReplyWait& wait) { return IsWaitForEnd(wait, child.processId); });
        return true;
    });
    if (worlds.ending.empty()) worlds.endWatch.Abort();
}

void AwaitEnd(uint32_t processId, std::string_view address) {
    ChildWorlds& worlds = world.extensions.Get<ChildWorlds>();
    worlds.ending.push_back({.processId = processId,
                             .address = std::string(address),
                             .deadline = TimeLib::Now().seconds + kMostSecondsToEnd});
    if (!worlds.endWatch.IsRunning()) worlds.endWatch.Start(kEndWatchPeriod, TimerMode::kPeriodic, WatchEndingChildren);
}

/// How a parent that is not trusted hands on an option that its world gives `startup`. The child reads its options as
/// any server reads its command line, all of them as the host's own, so each is either one that cannot widen what the
/// child may reach beyond what the parent may, or is replaced by the parent's own.
enum class Handing : uint8_t {
    kAsGiven,      ///< It narrows the child, or reaches only what the child's own world could reach anyway.
    kPathChecked,  ///< It names a file or folder, which must pass this world's own check.
    kSafety,       ///< It asks for a level: the child gets the parent's, or a stricter one.
    kPorts,        ///< A parent whose ports are limited hands on its own range in its place.
    kAddress,      ///< A parent that listens on one address hands on that one in its place.
    kBrowsers,     ///< Only a parent that takes browsers lets its child take them.
    kLaunchers,    ///< The launcher gives it.
};

enum class Takes : bool { kNothing, kValue };

struct HandedOption {
    std::string_view name;
    Takes takes;
    Handing handing;
};

constexpr std::string_view kAddressOption = "-ip";
constexpr std::string_view kNoBrowsersOption = "-nowebclient";

/// Every option of a server's command line. A parent that is not trusted starts no child with any other.
// clang-format off
constexpr HandedOption kHandedOptions[] = {
    {"-once",          Takes::kNothing, Handing::kAsGiven},
    {"-CGI",           Takes::kNothing, Handing::kAsGiven},
    {"-quiet",         Takes::kNothing, Handing::kAsGiven},
    {"-invisible",     Takes::kNothing, Handing::kAsGiven},
    {"-public",        Takes::kNothing, Handing::kAsGiven},
    {"-private",       Takes::kNothing, Handing::kAsGiven},
    {"-close",         Takes::kNothing, Handing::kAsGiven},
    {"-speed",         Takes::kValue,   Handing::kAsGiven},
    {"-log",           Takes::kValue,   Handing::kPathChecked},
    {"-logself",       Takes::kNothing, Handing::kAsGiven},
    {kAddressOption,   Takes::kValue,   Handing::kAddress},
    {"-port",          Takes::kValue,   Handing::kAsGiven},
    {"-master",        Takes::kValue,   Handing::kLaunchers},
    {"-slave",         Takes::kValue,   Handing::kLaunchers},
    {"-channel",       Takes::kValue,   Handing::kAsGiven},
    {"-cd",            Takes::kValue,   Handing::kPathChecked},
    {"-home",          Takes::kValue,   Handing::kPathChecked},
    {"-nologdates",    Takes::kNothing, Handing::kAsGiven},
    {kNoBrowsersOption, Takes::kNothing, Handing::kAsGiven},
    {"-webclient",     Takes::kNothing, Handing::kBrowsers},
    {"-verbose",       Takes::kNothing, Handing::kAsGiven},
    {"-trusted",       Takes::kNothing, Handing::kSafety},
    {kPortsOption,     Takes::kValue,   Handing::kPorts},
    {kSafeOption,      Takes::kNothing, Handing::kSafety},
    {kUltrasafeOption, Takes::kNothing, Handing::kSafety},
    {"-profile",       Takes::kNothing, Handing::kAsGiven},
    {"-params",        Takes::kValue,   Handing::kAsGiven},
    {"-map-threads",   Takes::kValue,   Handing::kAsGiven},
};
// clang-format on

struct SafetyOptionRow {
    std::string_view option;
    ServerSafetyLevel level;
};

constexpr SafetyOptionRow kSafetyOptions[] = {
    {"-trusted", ServerSafetyLevel::kTrusted},
    {kSafeOption, ServerSafetyLevel::kSafe},
    {kUltrasafeOption, ServerSafetyLevel::kUltrasafe},
};

bool IsOption(std::string_view given, std::string_view option) {
    return EqualsNoCase(given, option);
}

ServerSafetyLevel SafetyLevelOf(std::string_view option) {
    const auto row =
        std::ranges::find_if(kSafetyOptions, [&](const SafetyOptionRow& row) { return IsOption(option, row.option); });
    return row->level;
}

/// One option as the child will read it: its value follows the name in the same argument after one blank, or is the
/// next argument.
struct GivenOption {
    const HandedOption* row;
    std::string_view value;
};

/// The options in the order given; nothing, with the reason told, when one is none that the child would take.
std::optional<std::vector<GivenOption>> ReadOptions(std::span<const std::string> given, std::string_view worldFile) {
    std::vector<GivenOption> options;
    for (size_t index = 0; index < given.size(); ++index) {
        std::string_view rest = given[index];
        // The child skips an empty one.
        if (rest.empty()) continue;
        const std::string_view name = ConsumeUntil(rest, " ");
        const auto* row =
            std::ranges::find_if(kHandedOptions, [&](const HandedOption& row) { return IsOption(name, row.name); });
        if (row == std::end(kHandedOptions) || (row->takes == Takes::kNothing && !rest.empty())) {
            TellChildNotStarted(worldFile, StrCat("'", given[index], "' is no option of a world's"));
            return std::nullopt;
        }
        if (row->takes == Takes::kValue && !ConsumePrefix(rest, " "))
            rest = index + 1 < given.size() ? std::string_view(given[++index]) : std::string_view();
        options.push_back({row, rest});
    }
    return options;
}

/// A relative value counts from the folder of the world file, as the child will take it. A refusal is a runtime error.
bool MayChildOpen(std::string_view value, std::string_view worldFile) {
    const std::string_view base = GetFolderPart(worldFile);
    const std::string path = IsAbsolutePath(value) || base.empty() ? std::string(value) : AddPath(base, value);
    return CheckFileAccess(path, FileUse::kReadAndWrite).has_value();
}

bool MayUseAnyPort() {
    return hosting.allowedPorts.Ranges().empty() && hosting.allowedPorts.Contains(0);
}

/// A parent whose ports are limited hands them on.
void AddOwnPorts(std::vector<std::string>& options) {
    options.insert(options.end(), {std::string(kPortsOption), hosting.allowedPorts.Print()});
}

bool ListensOnEveryAddress() {
    return hosting.bindAddress.empty() || hosting.bindAddress == "0.0.0.0";
}

bool TakesBrowsers() {
    return hosting.flags.Has(HostingFlag::kWebClient);
}

/// Whether the option goes to the child as the world gave it.
bool IsHandedOn(const GivenOption& option) {
    switch (option.row->handing) {
        case Handing::kAsGiven:
        case Handing::kPathChecked: return true;
        case Handing::kPorts: return MayUseAnyPort();
        case Handing::kAddress: return ListensOnEveryAddress();
        case Handing::kBrowsers: return TakesBrowsers();
        case Handing::kSafety:
        case Handing::kLaunchers: return false;
    }
    return false;
}

/// The options that an untrusted parent hands on: paths checked, its own safety level or a stricter one, and its own
/// ports, address and refusal of browsers after whatever the world gave, since the child takes the last of each.
/// Nothing when a path is refused or an option is none of a world's.
std::optional<std::vector<std::string>> ReworkOptions(std::vector<std::string> given, std::string_view worldFile) {
    const bool restrictsPorts = !MayUseAnyPort();
    if (hosting.safetyLevel == ServerSafetyLevel::kTrusted) {
        if (restrictsPorts) AddOwnPorts(given);
        return given;
    }
    const std::optional<std::vector<GivenOption>> read = ReadOptions(given, worldFile);
    if (!read) return std::nullopt;
    ServerSafetyLevel requested = hosting.safetyLevel;
    std::vector<std::string> options;
    for (const GivenOption& option : *read) {
        if (option.row->handing == Handing::kSafety) requested = SafetyLevelOf(option.row->name);
        if (option.row->handing == Handing::kPathChecked && !option.value.empty() &&
            !MayChildOpen(option.value, worldFile)) {
            return std::nullopt;
        }
        if (!IsHandedOn(option)) continue;
        options.emplace_back(option.row->name);
        if (option.row->takes == Takes::kValue) options.emplace_back(option.value);
    }
    const bool staysSafe =
        hosting.safetyLevel == ServerSafetyLevel::kSafe && requested != ServerSafetyLevel::kUltrasafe;
    options.insert(options.begin(), std::string(staysSafe ? kSafeOption : kUltrasafeOption));
    if (!ListensOnEveryAddress()) options.insert(options.end(), {std::string(kAddressOption), hosting.bindAddress});
    // Without it the child would take browsers whenever the host's settings let worlds take them.
    if (!TakesBrowsers()) options.emplace_back(kNoBrowsersOption);
    if (restrictsPorts) AddOwnPorts(options);
    return options;
}

std::string WorldFileOf(std::string_view given) {
    if (given.empty()) return std::string(GetFileName(world.path));
    std::string file(given);
    if (GetFileName(file).find('.') == std::string_view::npos) file += kWorldFileExtension;
    return file;
}

void ForgetChild(uint32_t startupKey) {
    std::erase_if(Children(), [&](const ChildWorld& child) { return child.startupKey == startupKey; });
}

std::optional<uint32_t> Launch(const std::string& worldFile, std::string_view port, uint32_t key,
                               std::span<const std::string> options) {
    if (!IsFile(worldFile)) {
        TellChildNotStarted(worldFile, "there is no such file");
        return std::nullopt;
    }
    Children().insert(Children().begin(), ChildWorld{.startupKey = key});
    const std::optional<uint32_t> processId = LaunchChildWorld(worldFile, port, key, options);
    if (!processId) {
        ForgetChild(key);
        return std::nullopt;
    }
    Children().front().processId = processId;
    Children().front().reportDeadline = TimeLib::Now().seconds + kMostSecondsToReport;
    StartReportWatch();
    return processId;
}

/// `startup`'s arguments as texts: the world file, the port, and the options that follow them.
struct StartupArguments {
    std::string worldFile;
    std::string port;
    std::vector<std::string> options;
};

StartupArguments ReadStartupArguments(std::span<const Value> arguments) {
    std::vector<std::string> texts;
    for (const Value argument : arguments) texts.push_back(FormatOneValue(argument));
    if (!texts.empty() && !texts.front().empty()) texts.front() = GetAbsolutePath(texts.front());

    StartupArguments startup{.worldFile = WorldFileOf(texts.empty() ? "" : texts.front())};
    size_t next = std::min<size_t>(1, texts.size());
    if (next < texts.size() && !texts[next].starts_with('-')) startup.port = texts[next++];
    // Without a port the child would have none to report.
    if (startup.port.empty()) startup.port = kDefaultPort;
    startup.options.assign(texts.begin() + static_cast<ptrdiff_t>(next), texts.end());
    return startup;
}

/// Launches the child once its file and options have passed the checks of this world's safety level.
std::optional<uint32_t> LaunchChecked(const StartupArguments& startup, uint32_t key) {
    const std::optional<std::string> checkedFile = CheckFileAccess(startup.worldFile, FileUse::kReadAndWrite);
    if (!checkedFile) return std::nullopt;
    const std::optional<std::vector<std::string>> options = ReworkOptions(startup.options, *checkedFile);
    if (!options) return std::nullopt;
    return Launch(*checkedFile, startup.port, key, *options);
}

/// A proc that gives up waiting for its child's report stops the child too.
void StopUnreportedChild(const ReplyWait& wait, WaitEnd end) {
    if (end != WaitEnd::kCancelled) return;
    const auto child = std::ranges::find(Children(), wait.key, &ChildWorld::startupKey);
    if (child != Children().end() && child->processId) HostCancelShellCommand(*child->processId);
    ForgetChild(wait.key);
}

}  // namespace

bool StartupBuiltin(std::span<const Value> arguments) {
    const StartupArguments startup = ReadStartupArguments(arguments);
    FlushAllSavefiles();
    HostBeforeExternalProcess();
    const uint32_t key = NextReplyWaitSlot();
    const std::optional<uint32_t> processId = LaunchChecked(startup, key);
    HostAfterExternalProcess();
    return processId && WaitForReply({.kind = WaitKind::kChildWorld, .key = key, .onEnd = StopUnreportedChild});
}

void TellChildNotStarted(std::string_view worldFile, std::string_view reason) {
    ServerLogPrintf("startup: %.*s was not started: %.*s\n", static_cast<int>(worldFile.size()), worldFile.data(),
                    static_cast<int>(reason.size()), reason.data());
}

void StartupReturn(std::string_view address, uint32_t startupKey) {
    const auto child = std::ranges::find(Children(), startupKey, &ChildWorld::startupKey);
    if (child == Children().end()) {
        InternalBugPrinter("Failed to find slave record in StartupReturn(%s,%ld)\n", std::string(address).c_str(),
                           static_cast<long>(startupKey));
    } else {
        child->address = address;
    }
    ResolveReplyWait({WaitKind::kChildWorld, startupKey}, InternStringValue(address));
}

void StopUnreportedChildren() {
    std::vector<ChildWorld>& children = Children();
    for (size_t index = children.size(); index-- > 0;) {
        const ChildWorld child = children[index];
        if (!IsAwaitingReport(child)) continue;
        children.erase(children.begin() + static_cast<ptrdiff_t>(index));
        HostCancelShellCommand(*child.processId);
        ResolveReplyValue({WaitKind::kChildWorld, child.startupKey}, kNullValue);
    }
}

bool ShutdownChildWorld(std::string_view address, bool natural) {
    const auto child = std::ranges::find(Children(), std::optional<std::string>(address), &ChildWorld::address);
    if (child == Children().end() || !child->processId) return false;
    if (!WaitForReply({.kind = WaitKind::kProcess, .key = *child->processId})) return false;
    if (natural) return true;
    SendTopicToWorld(StrCat(address, kDeleteTopic));
    AwaitEnd(*child->processId, address);
    return true;
}

}  // namespace orvak::server
