/*
 * Starts other worlds as child processes, waits for them to report, and asks them to end.
 * StartupBuiltin checks the file and options, launches the child under a startup key and lets the
 * calling proc wait on that key. The child's report arrives through StartupReturn, which stores
 * its address and answers the wait; a timer polls children that have not reported and answers null
 * for one that ends first. ShutdownChildWorld later finds the child by the reported address. The
 * list of children, kept in an extension of the world, is what ties these steps together.
 */
#include "server/builtins/worlds/child_worlds.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "server/model/hosting/host_calls.h"
#include "server/model/hosting/hosting_state.h"
#include "server/model/hosting/safety.h"
#include "server/model/hosting/world_links.h"
#include "server/model/tables/strings.h"
#include "server/model/tables/value_text.h"
#include "server/model/world.h"
#include "server/procs/reply_waits.h"
#include "server/storage/savefiles/savefile_lifetime.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/files/files.h"
#include "utils/files/path_lookup.h"
#include "utils/files/paths.h"
#include "utils/scheduling/global_timer.h"
#include "utils/strings/ascii.h"
#include "utils/strings/text_functions.h"

namespace orvak::server {
namespace {

constexpr std::string_view kWorldFileExtension = ".qxb";
constexpr std::string_view kDefaultPort = "0";
constexpr std::string_view kDeleteTopic = "?Del";
/// How often the processes of children that have not reported yet are looked at.
constexpr TimeValue kReportWatchPeriod{1, 0};

struct ChildWorld {
    // Also the key of the reply wait, so a report or a silent end finds the proc that started the
    // child.
    uint32_t startupKey = 0;
    // Empty from the moment the child is recorded until its launch has succeeded.
    std::optional<uint32_t> processId;
    std::optional<std::string> address;  ///< As the child last reported it.
};

/// Newest first.
struct ChildWorlds final : WorldExtension {
    std::vector<ChildWorld> children;
    GlobalTimer reportWatch;
};

std::vector<ChildWorld>& Children() {
    return world.extensions.Get<ChildWorlds>().children;
}

// False during the launch itself, when there is no process to poll yet.
bool IsAwaitingReport(const ChildWorld& child) {
    return child.processId && !child.address;
}

/// A child that ends before it has reported never will: the proc that started it hears null.
void WatchForSilentEnds() {
    std::vector<ChildWorld>& children = Children();
    // Runs from the back, so erasing an entry does not move those still to be visited.
    for (size_t index = children.size(); index-- > 0;) {
        // A copy, because the key is needed after the entry is erased.
        const ChildWorld child = children[index];
        if (!IsAwaitingReport(child) || !HostPollShellCommand(*child.processId).finished) continue;
        children.erase(children.begin() + static_cast<ptrdiff_t>(index));
        ResolveReplyValue({WaitKind::kChildWorld, child.startupKey}, kNullValue);
    }
    // The timer stops once no child is left to wait for; the next launch starts it again.
    if (std::ranges::none_of(Children(), IsAwaitingReport)) world.extensions.Get<ChildWorlds>().reportWatch.Abort();
}

void StartReportWatch() {
    GlobalTimer& watch = world.extensions.Get<ChildWorlds>().reportWatch;
    // One timer serves all children, so a second launch must not start it anew.
    if (!watch.IsRunning()) watch.Start(kReportWatchPeriod, TimerMode::kPeriodic, WatchForSilentEnds);
}

/// Options whose value names a folder or file that the child opens.
bool TakesPathValue(std::string_view option) {
    return EqualsNoCase(option, "-cd") || EqualsNoCase(option, "-home") || EqualsNoCase(option, "-log");
}

std::optional<ServerSafetyLevel> SafetyOption(std::string_view option) {
    if (EqualsNoCase(option, "-trusted")) return ServerSafetyLevel::kTrusted;
    if (EqualsNoCase(option, "-safe")) return ServerSafetyLevel::kSafe;
    if (EqualsNoCase(option, "-ultrasafe")) return ServerSafetyLevel::kUltrasafe;
    return std::nullopt;
}

/// A relative value counts from the folder of the world file, as the child will take it. A refusal is a runtime error.
bool MayChildOpen(std::string_view value, std::string_view worldFile) {
    const std::string_view base = GetFolderPart(worldFile);
    // With the world file games/a.qxb, the value logs is checked as games/logs.
    const std::string path = IsAbsolutePath(value) || base.empty() ? std::string(value) : AddPath(base, value);
    return CheckFileAccess(path, FileUse::kReadAndWrite).has_value();
}

bool MayUseAnyPort() {
    return hosting.allowedPorts.Ranges().empty() && hosting.allowedPorts.Contains(0);
}

/// The options that an untrusted parent hands on: paths checked, its own safety level or a stricter one, and its own
/// ports. Nothing when a path is refused.
std::optional<std::vector<std::string>> ReworkOptions(std::vector<std::string> given, std::string_view worldFile) {
    const bool restrictsPorts = !MayUseAnyPort();
    // A trusted parent passes the options on untouched, with its own ports added at the end if it
    // is restricted to some.
    if (hosting.safetyLevel == ServerSafetyLevel::kTrusted) {
        if (restrictsPorts) given.insert(given.end(), {"-ports", hosting.allowedPorts.Print()});
        return given;
    }
    ServerSafetyLevel requested = hosting.safetyLevel;
    std::vector<std::string> options;
    for (size_t index = 0; index < given.size(); ++index) {
        const std::string& option = given[index];
        const bool hasValue = index + 1 < given.size();
        if (const std::optional<ServerSafetyLevel> level = SafetyOption(option)) {
            // Safety options are taken out of the list, and the last one given wins. The level
            // that results is added once after the loop.
            requested = *level;
        } else if (EqualsNoCase(option, "-ports") && restrictsPorts) {
            // Drops the option together with its value. When it comes last there is no value, and
            // adding false skips nothing.
            index += hasValue;
        } else if (TakesPathValue(option) && hasValue && !MayChildOpen(given[index + 1], worldFile)) {
            // One refused path gives up the whole launch; the option is not just left out.
            return std::nullopt;
        } else {
            options.push_back(option);
        }
    }
    // A safe parent asked for -trusted gives -safe, and asked for -ultrasafe gives -ultrasafe. An
    // ultrasafe parent gives -ultrasafe whatever was asked.
    const bool staysSafe =
        hosting.safetyLevel == ServerSafetyLevel::kSafe && requested != ServerSafetyLevel::kUltrasafe;
    options.insert(options.begin(), staysSafe ? "-safe" : "-ultrasafe");
    if (restrictsPorts) options.insert(options.end(), {"-ports", hosting.allowedPorts.Print()});
    return options;
}

std::string WorldFileOf(std::string_view given) {
    // No name means another copy of this world, by its file name alone.
    if (given.empty()) return std::string(GetFileName(world.path));
    std::string file(given);
    // Only the last part of the path is searched for a dot: maps.d/arena becomes maps.d/arena.qxb,
    // while arena.v2 stays as it is.
    if (GetFileName(file).find('.') == std::string_view::npos) file += kWorldFileExtension;
    return file;
}

void ForgetChild(uint32_t startupKey) {
    std::erase_if(Children(), [&](const ChildWorld& child) { return child.startupKey == startupKey; });
}

std::optional<uint32_t> Launch(const std::string& worldFile, std::string_view port, uint32_t key,
                               std::span<const std::string> options) {
    if (!IsFile(worldFile)) return std::nullopt;
    // Recorded before the launch, so that the key is known whenever the child reports. A failed
    // launch takes the entry out again.
    Children().insert(Children().begin(), ChildWorld{.startupKey = key});
    const std::optional<uint32_t> processId = LaunchChildWorld(worldFile, port, key, options);
    if (!processId) {
        ForgetChild(key);
        return std::nullopt;
    }
    // The new entry is still the first, as nothing else is added in between.
    Children().front().processId = processId;
    StartReportWatch();
    return processId;
}

}  // namespace

bool StartupBuiltin(std::span<const Value> arguments) {
    std::vector<std::string> texts;
    for (const Value argument : arguments) texts.push_back(FormatOneValue(argument));
    // An empty first argument stays empty, so that WorldFileOf picks this world's own file.
    if (!texts.empty() && !texts.front().empty()) texts.front() = GetAbsolutePath(texts.front());
    // Writes out pending savefile data first, so the child finds it on disk.
    FlushAllSavefiles();
    // Paired with HostAfterExternalProcess below. The refusals in between leave processId empty
    // and do not return, so the second call is always reached.
    HostBeforeExternalProcess();

    const std::string worldFile = WorldFileOf(texts.empty() ? "" : texts.front());
    size_t next = std::min<size_t>(1, texts.size());
    // The second argument is a port unless it starts with a dash. For "a", "1234", "-safe" the
    // options begin at the third argument; for "a", "-safe" they begin at the second and the port
    // is the default.
    const bool hasPort = next < texts.size() && !texts[next].starts_with('-');
    std::string port = hasPort ? texts[next++] : "";
    // Without a port the child would have none to report.
    if (port.empty()) port = kDefaultPort;

    const uint32_t key = NextReplyWaitSlot();
    std::optional<uint32_t> processId;
    const std::optional<std::string> checkedFile = CheckFileAccess(worldFile, FileUse::kReadAndWrite);
    if (checkedFile) {
        const std::optional<std::vector<std::string>> options =
            ReworkOptions({texts.begin() + static_cast<ptrdiff_t>(next), texts.end()}, *checkedFile);
        if (options) processId = Launch(*checkedFile, port, key, *options);
    }
    HostAfterExternalProcess();
    // False when nothing was launched, and then no wait is set up that nobody would answer.
    return processId && WaitForReply({.kind = WaitKind::kChildWorld, .key = key});
}

void StartupReturn(std::string_view address, uint32_t startupKey) {
    const auto child = std::ranges::find(Children(), startupKey, &ChildWorld::startupKey);
    if (child == Children().end()) {
        InternalBugPrinter("Failed to find slave record in StartupReturn(%s,%ld)\n", std::string(address).c_str(),
                           static_cast<long>(startupKey));
    } else {
        // From here on the timer no longer polls this child, and ShutdownChildWorld can find it.
        child->address = address;
    }
    // Answered even if no entry was found, so a waiting proc is not left hanging.
    ResolveReplyWait({WaitKind::kChildWorld, startupKey}, InternStringValue(address));
}

bool ShutdownChildWorld(std::string_view address, bool natural) {
    // A child that has not reported has no address and so cannot match.
    const auto child = std::ranges::find(Children(), std::optional<std::string>(address), &ChildWorld::address);
    if (child == Children().end() || !child->processId) return false;
    // The wait for the process to end is set up before the child is told to go. If that fails, the
    // child is not told at all.
    if (!WaitForReply({.kind = WaitKind::kProcess, .key = *child->processId})) return false;
    // A natural end is only waited for; the child gets no topic.
    if (!natural) SendTopicToWorld(StrCat(address, kDeleteTopic));
    return true;
}

}  // namespace orvak::server
