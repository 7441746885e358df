/*
 * Turns the command line into a launch and hosts that world until it ends. main answers a call for
 * help first, then refuses a bad port, a missing world name and an unusable world file in that
 * order, so that nothing is initialized or opened for a command that cannot work. Only then does
 * it set up the library and hand the launch to the console server, whose result becomes the exit
 * code.
 */
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "api/orvak_lib.h"
#include "console_server.h"
#include "utils/strings/unicode/ascii.h"

namespace {

// For a world file that cannot be used, or a server that never started.
constexpr int kExitFailure = 1;
// For a command line that cannot be read as a launch; the world file has not been looked at yet.
constexpr int kExitBadUsage = 2;

constexpr char kUsage[] = R"(Usage: tolvane WORLD.qxb [PORT] [options]

Runs a compiled world. Without PORT no port is opened; 0 takes any free one.

  -trusted, -safe, -ultrasafe     the world may use any file, those of its own folder, or none
  -cd FOLDER, -home FOLDER        its working folder and its home
  -params TEXT                    world.params, as in a=1&b=2
  -ip ADDRESS, -port PORT         where to listen
  -ports RANGES                   the ports that it may open, as in 5000-5010,6000 (1 to 65535)
  -webclient, -nowebclient        let browsers play at http://ADDRESS:PORT/play on the world's own port, or not
  -public, -private, -invisible   how the hub lists it
  -channel NAME                   the hub channel to list it in
  -once                           end when the last player leaves
  -speed PERCENT                  run faster or slower
  -log FILE, -logself             log to a file, or to WORLD.log
  -quiet, -nologdates, -verbose   log less, or every runtime error in full
  -profile                        profile procs from the start
  -map-threads COUNT              how many threads prepare the map for players
  -CGI                            answer one CGI request
)";

// The test for empty is needed because all_of holds for no characters at all.
bool IsPort(const std::string& argument) {
    return !argument.empty() && std::ranges::all_of(argument, orvak::IsAsciiDigit);
}

/// The operator typed all of it, so every option is trusted.
std::optional<orvak::ServerLaunch> ParseArguments(std::span<const std::string> arguments) {
    if (arguments.empty() || arguments[0].starts_with('-')) return std::nullopt;
    orvak::ServerLaunch launch{.worldFile = arguments[0]};
    // Each part that is taken leaves the span, so the rest are options: `a.qxb 5000 -once` gives
    // the port 5000 and one option, and trustedEnd becomes 1.
    arguments = arguments.subspan(1);
    if (!arguments.empty() && IsPort(arguments[0])) {
        launch.port = arguments[0];
        arguments = arguments.subspan(1);
    }
    launch.options.assign(arguments.begin(), arguments.end());
    launch.trustedEnd = launch.options.size();
    return launch;
}

/// Source files of a game, which karnap compiles into a world.
constexpr std::string_view kSourceExtensions[] = {".qxe", ".qx", ".qxm"};

/// What is wrong with the world file before the server opens a port for it, or nothing. The server takes a name without
/// ".qxb" too.
std::optional<std::string> ComplainAboutWorldFile(const std::filesystem::path& given) {
    // Taken by the calls below so that a file system error reads as no file instead of throwing.
    std::error_code failure;
    // Lowered so that GAME.QXE is caught as well.
    const std::string extension = orvak::AsciiLowered(given.extension().string());
    if (std::ranges::find(kSourceExtensions, extension) != std::end(kSourceExtensions)) {
        return given.string() + " is the source of a game, not a compiled world: compile it with karnap, and run the " +
               given.stem().string() + ".qxb that it makes";
    }
    if (std::filesystem::is_regular_file(given, failure)) return std::nullopt;
    std::filesystem::path compiled = given;
    // Appends to the whole name and replaces nothing: my.world becomes my.world.qxb.
    compiled += ".qxb";
    if (extension != ".qxb" && std::filesystem::is_regular_file(compiled, failure)) return std::nullopt;
    return "there is no world file " + given.string();
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (std::ranges::count(arguments, "--help") > 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // ParseArguments would pass a mistyped port such as 50x0 on as an option, so it is caught
    // here, before the call.
    if (arguments.size() > 1 && !arguments[1].starts_with('-') && !IsPort(arguments[1])) {
        std::fprintf(stderr, "tolvane: '%s' is not a port: give a number from 0 to 65535 (0 takes any free one)\n",
                     arguments[1].c_str());
        return kExitBadUsage;
    }
    const auto launch = ParseArguments(arguments);
    if (!launch) {
        std::fputs(kUsage, stderr);
        return kExitBadUsage;
    }
    if (const std::optional<std::string> complaint = ComplainAboutWorldFile(launch->worldFile)) {
        std::fprintf(stderr, "tolvane: %s\n", complaint->c_str());
        return kExitFailure;
    }
    // A world can run without the user's folder.
    std::ignore = orvak::orvaklib.Init();
    return tolvane::ConsoleServer().Run(*launch) ? 0 : kExitFailure;
}
