// What browsers that ask the world to show them large texts as pages cost `tolvane` itself, read from outside. The
// stand-in hub of the tests runs in this process; a real server, pointed at it through the settings of a home of its
// own, hosts a small world for browsers on loopback; the scripted browser of the tests plays against it. In each run
// the server's resident memory is read before, at its height and after each of two waves: 40 browsers, each from an
// address of its own, that never log in, each asking for 16 pages of 60 KB and leaving; then one browser logged in
// through the hub that asks for 600. That browser then fetches its newest page and its oldest over HTTP, as a person
// who follows the links would. Last, a player who holds 64 pages is joined by 12 strangers who ask for 16 each and
// stay, and fetches its newest page while they hold theirs.
//
//     browser_pages_benchmark [PROGRAM_FOLDER [RUNS]]
//
// The folder holds the `tolvane` to measure (this build's by default); the world is compiled by this build's `karnap`.
// It prints what it measured, and fails unless each wave kept the server within 30 MB of where it began, every
// browser had all its pages' addresses, the newest page showed its text and the oldest was answered as not found, and
// the player among strangers was served its newest page.

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "platform/clocks.h"
#include "platform/io/event_loop.h"
#include "platform/processes/child_process.h"
#include "platform/processes/process.h"
#include "support/project_paths.h"
#include "support/shell.h"
#include "support/stand_in_hub.h"
#include "support/temp_folder.h"
#include "support/test_server.h"
#include "utils/files/search_path.h"
#include "utils/settings/settings.h"
#include "utils/strings/format.h"

namespace orvak::test {
namespace {

using namespace std::chrono_literals;

constexpr char kWorld[] = "/mob/Login()\n\t..()\n\tsrc << \"hi\"\n";
constexpr char kCertificate[] = "ADACERT";
constexpr char kPlayer[] = "Ada";

constexpr int kStrangers = 40;
constexpr int kPagesOfStranger = 16;
constexpr int kPagesOfPlayer = 600;
constexpr int kPageBytes = 60'000;
constexpr int kPagesAmongStrangers = 64;
constexpr int kStayingStrangers = 12;
constexpr double kMostGrowthMegabytes = 30;
constexpr int kDefaultRuns = 3;
constexpr const char* kServerOptions[] = {"-ip", "127.0.0.1", "-safe", "-webclient"};

/// How often the server's memory is read while a wave is under way, and how long it is given to settle after one.
constexpr auto kSampleInterval = 5ms;
constexpr auto kSettleTime = 2s;
constexpr auto kStartupTime = 30s;

/// The server's resident memory in megabytes, from its status; nothing once it is gone.
std::optional<double> ResidentMegabytes(uint32_t pid) {
    std::ifstream status(StrFormat("/proc/%u/status", pid));
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:")) return std::stod(line.substr(line.find_first_of("0123456789"))) / 1024;
    }
    return std::nullopt;
}

/// A `tolvane` that hosts the world for browsers on a free port of loopback, its log beside the world file, until the
/// object goes.
class HostedWorld {
public:
    HostedWorld(const std::string& programs, const std::string& worldFile) : log(worldFile + ".log") {
        std::vector<std::string> arguments = {programs + "/tolvane", worldFile, "0"};
        arguments.insert(arguments.end(), std::begin(kServerOptions), std::end(kServerOptions));
        arguments.insert(arguments.end(), {"-log", log});
        // The port is read from the log, which is this run's alone.
        std::remove(log.c_str());
        id = platform::StartChild(arguments);
    }
    ~HostedWorld() {
        if (!id) return;
        platform::StopChild(*id);
        int status = 0;
        waitpid(static_cast<pid_t>(*id), &status, 0);
    }
    HostedWorld(const HostedWorld&) = delete;
    HostedWorld& operator=(const HostedWorld&) = delete;

    uint32_t Id() const { return id.value_or(0); }

    /// The port that the world opened, once it has; nothing when it fails to within a while.
    std::optional<uint16_t> WaitForPort() const {
        const std::regex opened("World opened on network port (\\d+)");
        const platform::MonotonicTime deadline = platform::MonotonicNow() + kStartupTime;
        while (id && platform::MonotonicNow() < deadline) {
            std::ifstream file(log);
            const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            if (std::smatch found; std::regex_search(text, found, opened)) {
                return static_cast<uint16_t>(std::stoi(found[1]));
            }
            platform::EventLoop::Main().RunOnce(10ms);
        }
        return std::nullopt;
    }

private:
    std::string log;
    std::optional<uint32_t> id;
};

/// The server's memory over one wave of browsers, and what the browsers printed.
struct Wave {
    double start = 0;
    double peak = 0;
    double after = 0;
    std::string seen;

    double Growth() const { return std::max(peak, after) - start; }
};

/// Turns the event loop, which serves the hub, for a while.
void ServeHubFor(platform::MonotonicTime::duration time, const std::function<void()>& eachTurn) {
    const platform::MonotonicTime end = platform::MonotonicNow() + time;
    while (platform::MonotonicNow() < end) {
        platform::EventLoop::Main().RunOnce(kSampleInterval);
        eachTurn();
    }
}

/// Runs the browsers' command while the hub is served and the server's memory is watched.
Wave WatchWave(const HostedWorld& server, const std::string& command) {
    Wave wave;
    wave.start = wave.peak = ResidentMegabytes(server.Id()).value_or(0);
    const auto sample = [&] { wave.peak = std::max(wave.peak, ResidentMegabytes(server.Id()).value_or(0)); };
    std::future<ShellResult> browsers = std::async(std::launch::async, RunShell, command);
    while (browsers.wait_for(0s) != std::future_status::ready) {
        platform::EventLoop::Main().RunOnce(kSampleInterval);
        sample();
    }
    ServeHubFor(kSettleTime, sample);
    wave.after = ResidentMegabytes(server.Id()).value_or(0);
    wave.seen = browsers.get().output;
    return wave;
}

size_t CountOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

std::string BrowserCommand(uint16_t port, const std::string& scenario) {
    return StrFormat("python3 '%s' %u %s 2>&1", SourcePath("tests/support/scripts/browser_client.py").c_str(), port,
                     scenario.c_str());
}

/// Each stranger plays from an address of its own, so that none is turned away for the others. Only their last lines
/// are kept, each written whole, since they write at once.
std::string StrangersCommand(uint16_t port) {
    const std::string one = BrowserCommand(port, StrFormat("pages %d %d", kPagesOfStranger, kPageBytes)) +
                            StrFormat(" | grep -x 'pages %d'", kPagesOfStranger);
    return StrFormat("for i in $(seq %d); do BROWSER_SOURCE=127.0.7.$i %s & done; wait", kStrangers, one.c_str());
}

void PrintWave(const char* name, const Wave& wave) {
    std::printf("  %-34s %6.1f MB at the start, %6.1f at the most, %6.1f after: %+5.1f MB\n", name, wave.start,
                wave.peak, wave.after, wave.Growth());
}

/// One run against a new server: whether all held.
bool MeasureOnce(const std::string& programs, const std::string& worldFile) {
    HostedWorld server(programs, worldFile);
    const std::optional<uint16_t> port = server.WaitForPort();
    if (!port) {
        std::printf("  the world did not open its port\n");
        return false;
    }
    ServeHubFor(kSettleTime, [] {});
    const Wave strangers = WatchWave(server, StrangersCommand(*port));
    const Wave player = WatchWave(
        server, BrowserCommand(*port, StrFormat("kept_pages %d %d %s", kPagesOfPlayer, kPageBytes, kCertificate)));
    const Wave crowded = WatchWave(
        server, BrowserCommand(*port, StrFormat("crowded_pages %d %d %s %d %d", kPagesAmongStrangers, kPageBytes,
                                                kCertificate, kStayingStrangers, kPagesOfStranger)));
    PrintWave(StrFormat("%d strangers, %d pages each:", kStrangers, kPagesOfStranger).c_str(), strangers);
    PrintWave(StrFormat("a player, %d pages:", kPagesOfPlayer).c_str(), player);
    PrintWave(StrFormat("a player among %d strangers:", kStayingStrangers).c_str(), crowded);

    const size_t strangersServed = CountOf(strangers.seen, StrFormat("pages %d\n", kPagesOfStranger));
    std::printf("  strangers given all their pages: %zu of %d\n", strangersServed, kStrangers);
    // What the player's browser has to have printed, as a person who follows the links would meet it.
    const std::string playerSees[] = {
        StrFormat("key %s\n", kPlayer),
        StrFormat("pages %d\n", kPagesOfPlayer),
        "newest HTTP/1.1 200 OK, its text\n",
        "oldest HTTP/1.1 404 Not Found, 'Not Found\\r\\n'\n",
    };
    bool playerHeld = true;
    for (const std::string& line : playerSees) {
        const bool seen = player.seen.find(line) != std::string::npos;
        std::printf("  the player %s: %s", seen ? "saw" : "did not see", line.c_str());
        playerHeld = playerHeld && seen;
    }
    const std::string newestAmongStrangers = "newest HTTP/1.1 200 OK, its text\n";
    const bool crowdedHeld = crowded.seen.find(newestAmongStrangers) != std::string::npos;
    std::printf("  the player among strangers %s: %s", crowdedHeld ? "saw" : "did not see",
                newestAmongStrangers.c_str());
    return strangers.Growth() <= kMostGrowthMegabytes && player.Growth() <= kMostGrowthMegabytes &&
           crowded.Growth() <= kMostGrowthMegabytes && strangersServed == kStrangers && playerHeld && crowdedHeld;
}

/// The server's settings are those of a home of its own, which names the hub.
void MakeHome(const TempFolder& home, const StandInHub& hub) {
    platform::SetVariable("HOME", home.Path());
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"}) platform::UnsetVariable(name);
    ForgetSearchPath();
    FreeConfig();
    hub.PointSettingsHere();
}

int Run(const std::string& programs, int runs) {
    TempFolder home;
    StandInHub hub;
    hub.AddCertificate(kCertificate, kPlayer);
    MakeHome(home, hub);
    const std::string worldFile = CompileWorld(home, kWorld);
    bool held = true;
    for (int run = 1; run <= runs; ++run) {
        std::printf("Run %d of %s/tolvane:\n", run, programs.c_str());
        std::fflush(stdout);
        held = MeasureOnce(programs, worldFile) && held;
        std::fflush(stdout);
    }
    std::printf(held ? "Every run held.\n" : "Some run did not hold.\n");
    return held ? 0 : 1;
}

}  // namespace
}  // namespace orvak::test

// A main of its own, in place of the benchmark library's: it measures another program, whose folder it is given.
int main(int argc, char** argv) {
    const std::string programs = argc > 1 ? argv[1] : orvak::test::BuiltProgramPath("");
    const int runs = argc > 2 ? std::atoi(argv[2]) : orvak::test::kDefaultRuns;
    return orvak::test::Run(programs.ends_with('/') ? programs.substr(0, programs.size() - 1) : programs, runs);
}
