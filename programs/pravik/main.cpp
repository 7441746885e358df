/*
 * Reads the command line, refuses what cannot be opened, then hands the session to the terminal
 * client and turns its outcome into an exit status. Options are taken out of the argument list one
 * after another, so that each later check sees only what the earlier ones left, and at the end at
 * most one address or world file may remain. The library is initialised before the client is made,
 * and a signal that interrupted the client outranks its success or failure in the status.
 */
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "api/orvak_lib.h"
#include "terminal_client.h"

namespace {

// Goes with the usage text on standard error, and so tells a malformed command line from a session
// that failed, which ends with 1.
constexpr int kExitBadUsage = 2;

// Printed as it stands, on standard output for --help and on standard error for bad usage, so its
// line breaks and columns are what the user sees.
constexpr char kUsage[] = R"(Usage: pravik [--debug] [--save-frame FILE.png] [ADDRESS]
       pravik [--debug] [--save-frame FILE.png] --world FILE

Plays a world in the terminal. With an address, such as orvak://127.0.0.1:5000, it logs in as a guest and
connects; without one the console asks for a key, its password and an address. With --world it runs the compiled
world FILE (a ".qxb" file, or any address of one) inside itself and plays it as its host; the world opens no port of
its own, and its log goes to standard error. The session that the command line opens is pravik's: when it ends, so
does pravik, which says why and fails (with status 1) when the world dropped the link or sent the player away for any
reason but the end of the game. Interrupted, hung up or told to terminate, it ends with 128 and the number of the
signal (130 for an interrupt, 129 for a hang-up, 143 for a request to terminate), as a shell reports a program that a
signal ended.

What the world says is printed as plain text, and so are its pages and the prompts. Each line typed goes to the
console: commands for the world while playing, and the console's own, which begin with "." (".quit" ends the client
whatever the world is doing, even while a world that pravik runs waits on a server, ".configure" lists and sets the
options, ".help" prints the help of the prompt or of a topic). Lines typed before the world has begun the session
wait for it, and then each for a moment of its silence, a second at most. An empty line answers a question with the
default shown in its brackets, and ".none" answers it with no value where the brackets say so. The answers that a
question offers are listed above it; at a question that may be refused, a line that names none of them refuses it
and is then taken as a command, and any other question is asked again. A file that the world sends to be opened is
kept, and pravik says where. A line that ends in a tab completes its last word and prints the completed line; a line
such as <F1> presses a key that the world's client script binds. What an alias of that script leaves unfinished,
without a line end, begins the next line typed: it stands after the prompt, or on a pipe is printed as "Input line:
...". The stat and verb panels are printed as they change. Standard input that is no terminal is read the same way,
one line at a time, and its end quits; a ".quit" among its lines is taken in its turn, at once when no line waits
before it, and one that comes while a world that pravik runs waits cuts that wait short at once.

With a display the map is shown in a window as well, and a click on the map clicks what it shows. The window passes
these keys to the macros that the world's client script binds, by the names that the script gives them: the letters
A to Z, the digits 0 to 9, SPACE, F1 to F12 and the arrows North, South, East and West, each also with SHIFT+, CTRL+
or ALT+ before its name for the modifier keys held with it. A macro runs as its key is pressed; one whose name ends in
+REP, such as SPACE+REP, runs then and again each time the key repeats while held, and one whose name ends in +UP as
the key is let go. An arrow key that no macro takes as it is pressed moves, as long as it is held. --save-frame
writes the last frame that the window drew to a PNG file when pravik ends. --debug prints the library's debug lines
on standard error.
)";

constexpr int kExitFailure = 1;
/// A program that a signal stopped ends with this and the signal's number, as a shell tells of one that it killed.
constexpr int kExitBySignal = 128;
// Unsigned, as the range check below relies on wrapping.
constexpr uint32_t kHighestPort = 65535;

/// What is wrong with what pravik is to open, before it tries: a world file that is not there, or a port that cannot
/// be. Other addresses are tried as they are.
std::optional<std::string> ComplainAboutAddress(const std::string& address, bool isWorld) {
    // Only a world given without a scheme is looked for on disk; one with "://" goes through the
    // port check like any other address.
    const size_t scheme = address.find("://");
    if (isWorld && scheme == std::string::npos) {
        std::error_code failure;
        // The overload with an error code reports a failed lookup as false instead of throwing, so
        // an unreadable path gets the same complaint as a missing one.
        if (std::filesystem::is_regular_file(address, failure)) return std::nullopt;
        return "there is no world file " + address;
    }
    const std::string_view rest =
        scheme == std::string::npos ? std::string_view(address) : std::string_view(address).substr(scheme + 3);
    const std::string_view hostAndPort = rest.substr(0, rest.find('/'));
    const size_t colon = hostAndPort.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string_view port = hostAndPort.substr(colon + 1);
    // What follows the last colon may be no number at all, as in "[::1]", where it is "1]"; such
    // an address is left for the connection to judge.
    if (port.empty() || !std::ranges::all_of(port, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    // The length is tested first, so that std::stoul never meets a number too large for it.
    // Subtracting 1 checks both ends at once: 0 wraps to the largest value and is refused, 65535
    // gives 65534 and passes, 65536 gives 65535 and is refused.
    if (port.size() <= 5 && std::stoul(std::string(port)) - 1 < kHighestPort) return std::nullopt;
    return std::string(port) + " is not a port: ports run from 1 to 65535";
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    // Removes each occurrence, wherever it stands, so the flag does not count as an argument in
    // the checks below.
    const bool debug = std::erase(arguments, "--debug") > 0;
    std::string saveFrame;
    // Takes the first occurrence only; a second one stays in the list and ends in the usage
    // message.
    if (const auto option = std::ranges::find(arguments, "--save-frame"); option != arguments.end()) {
        if (option + 1 == arguments.end()) {
            std::fputs(kUsage, stderr);
            return kExitBadUsage;
        }
        // A world that pravik runs itself works in its own folder, so the name is taken from where pravik started.
        std::error_code failed;
        const std::filesystem::path frame = std::filesystem::absolute(*(option + 1), failed);
        // When no absolute path can be formed, the name is used as it was typed.
        saveFrame = failed ? *(option + 1) : frame.string();
        // The option and its value leave together, or the file name would be taken for an address.
        arguments.erase(option, option + 2);
    }
    // A world to run is opened as its address is.
    bool isWorld = false;
    if (const auto option = std::ranges::find(arguments, "--world"); option != arguments.end()) {
        // With the other options gone, exactly --world and its file may be left, so an address
        // beside them is refused.
        if (option + 1 == arguments.end() || arguments.size() != 2) {
            std::fputs(kUsage, stderr);
            return kExitBadUsage;
        }
        arguments = {*(option + 1)};
        isWorld = true;
    }
    if (std::ranges::count(arguments, "--help") > 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // Whatever still begins with a dash here is an unknown option.
    if (arguments.size() > 1 || (!arguments.empty() && arguments[0].starts_with('-'))) {
        std::fputs(kUsage, stderr);
        return kExitBadUsage;
    }
    // Without the user's folder the client still plays; it only forgets its keys and settings.
    std::ignore = orvak::orvaklib.Init();
    // A view into the argument list, which therefore must stay unchanged until Run returns; empty,
    // it leaves the address to be asked for.
    std::optional<std::string_view> address;
    if (!arguments.empty()) {
        if (const std::optional<std::string> complaint = ComplainAboutAddress(arguments[0], isWorld)) {
            std::fprintf(stderr, "pravik: %s\n", complaint->c_str());
            return kExitFailure;
        }
        address = arguments[0];
    }
    pravik::TerminalClient client(debug);
    const bool succeeded = client.Run(address, saveFrame);
    // Asked before the result is looked at, so an interrupted session ends with 128 + 2 = 130 even
    // if Run reported success.
    if (const std::optional<int> signal = client.Interruption()) return kExitBySignal + *signal;
    return succeeded ? 0 : kExitFailure;
}
