/*
 * Runs a world as a console process: it starts the server, turns the main event loop until
 * shutdown is flagged, and writes what the world says to the standard streams. Child processes
 * share one table, `children`: starting one enters it as running, the signal handler marks it
 * finished with its exit code, and a poll hands that result over once and drops the entry.
 * Permission questions are asked on the terminal and hold up the event loop until they are
 * answered.
 */
#include "console_server.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <vector>

#include "platform/io/event_loop.h"
#include "platform/io/stop_request.h"
#include "platform/processes/child_process.h"
#include "platform/processes/process.h"
#include "utils/bytes/byte_reader.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace tolvane {

using namespace orvak;

namespace {

void Write(std::string_view text, FILE* stream) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

/// How often an answer that is awaited looks whether the process is ending.
constexpr int kLookIntervalMs = 100;

/// One character typed, or nothing when the input has ended or the process is asked to stop, which end the answer.
std::optional<char> NextTyped() {
    while (!platform::StopRequestTime()) {
        pollfd watched{.fd = STDIN_FILENO, .events = POLLIN, .revents = 0};
        // A timeout gives 0 and an interrupting signal -1; both go back to the loop's condition,
        // which notices a stop request.
        if (poll(&watched, 1, kLookIntervalMs) <= 0) continue;
        char typed = 0;
        // Reading the descriptor directly, not through stdio, leaves no typed byte in a buffer
        // that poll cannot see.
        const ssize_t count = read(STDIN_FILENO, &typed, 1);
        if (count == 1) return typed;
        if (count == 0 || errno != EINTR) return std::nullopt;
    }
    return std::nullopt;
}

bool AskOnTerminal(std::string_view title, std::string_view question) {
    // The question goes to standard error and the answer comes from standard input, so unless both
    // are terminals it is refused unasked.
    if (!isatty(STDIN_FILENO) || !isatty(STDERR_FILENO)) return false;
    // The world chose part of the question, so it gets no say over the terminal.
    std::string prompt = StrCat(title, ": ", question, " [y/N] ");
    std::ranges::replace_if(
        prompt, [](char c) { return c != '\n' && !IsAsciiPrint(c); }, '?');
    Write(prompt, stderr);

    // An answer cut short by a request to stop refuses, so that the world goes on to end.
    std::string line;
    // The end of input closes the line as a newline does; an empty line refuses.
    for (std::optional<char> typed = NextTyped(); typed && *typed != '\n'; typed = NextTyped()) line += *typed;
    return !platform::StopRequestTime() && (EqualsNoCase(line, "y") || EqualsNoCase(line, "yes"));
}

}  // namespace

ConsoleServer::ConsoleServer()
    : signals(platform::EventLoop::Main(), [this](platform::Signal signal) { OnSignal(signal); }) {}

bool ConsoleServer::Run(const ServerLaunch& launch) {
    // Under this option standard output carries what the Cgi methods write, so log lines must stay
    // out of it.
    if (std::ranges::any_of(launch.options, [](const std::string& option) { return EqualsNoCase(option, "-CGI"); })) {
        log = stderr;
    }
    InitServer(launch);
    if (GetShutdownServer()) return false;
    while (!GetShutdownServer()) platform::EventLoop::Main().RunOnce();
    // A world that ended in good order has been unloaded; one that failed to load again at a reboot has not.
    return GetWorldPath().empty();
}

void ConsoleServer::OnSignal(platform::Signal signal) {
    if (signal == platform::Signal::kStopRequested) return ShutdownWorld();
    // Several exits can arrive as one signal, so children are collected until none is left.
    while (const auto child = platform::CollectChild()) {
        // A cancelled child has no entry any more: it is still collected, and its exit code
        // dropped.
        if (const auto known = children.find(child->id); known != children.end())
            known->second = {true, child->exitCode};
    }
    CommandFinished();
}

void ConsoleServer::PutsLog_SIO(std::string_view text) {
    Write(text, log);
}

void ConsoleServer::CgiPuts_SIO(std::string_view text) {
    Write(text, stdout);
}

void ConsoleServer::CgiWrite_SIO(std::span<const uint8_t> bytes) {
    Write(AsText(bytes), stdout);
}

std::optional<uint32_t> ConsoleServer::Start(std::span<const std::string> arguments,
                                             std::span<const std::string> environment) {
    const auto id = platform::StartChild(arguments, environment);
    if (id) children[*id] = {.finished = false};
    return id;
}

std::optional<uint32_t> ConsoleServer::StartServerProcess_SIO(std::string_view worldFile, std::string_view port,
                                                              std::span<const std::string> arguments,
                                                              std::span<const std::string> environment) {
    // With port "5000" the command is this program, the world file, "-port", "5000", then the
    // caller's arguments.
    std::vector<std::string> command{platform::ProgramPath(), std::string(worldFile)};
    if (!port.empty()) command.insert(command.end(), {"-port", std::string(port)});
    command.insert(command.end(), arguments.begin(), arguments.end());
    return Start(command, environment);
}

std::optional<uint32_t> ConsoleServer::StartShellCommand_SIO(std::string_view command) {
    const std::string arguments[] = {"/bin/sh", "-c", std::string(command)};
    return Start(arguments);
}

CommandStatus ConsoleServer::PollShellCommand_SIO(uint32_t commandId) {
    const auto child = children.find(commandId);
    if (child == children.end()) return {};
    const CommandStatus status = child->second;
    // A second poll of the same id gets the default status, as an unknown id does.
    if (status.finished) children.erase(child);
    return status;
}

void ConsoleServer::CancelShellCommand_SIO(uint32_t commandId) {
    const auto child = children.extract(commandId);
    // A finished child has already been collected, so its id may no longer name that process and
    // must not be stopped.
    if (child && !child.mapped().finished) platform::StopChild(commandId);
}

uint32_t ConsoleServer::GetProcessId_SIO() {
    return platform::ProcessId();
}

bool ConsoleServer::AskPermission_SIO(std::string_view title, std::string_view question, PermissionCallback answer) {
    const bool granted = AskOnTerminal(title, question);
    // The callback, when there is one, runs before this returns the same answer.
    if (answer) answer(granted ? PermissionAnswer::kGranted : PermissionAnswer::kRefused);
    return granted;
}

}  // namespace tolvane
