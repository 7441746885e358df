/*
 * Runs a private mariadbd as a child process. Start installs a data folder once, writes the SQL
 * that makes the database and its user, and then launches the server, again on another port if the
 * first was lost. Readiness and the reasons for failure are both read from the server's log. The
 * process id is the shared state: it is -1 whenever there is no child left to signal or wait for,
 * and Pause, Resume and the destructor rely on that.
 */
#include "support/mariadb_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "support/shell.h"
#include "utils/strings/format.h"

namespace orvak::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kServerPrograms[] = {"/usr/sbin/mariadbd", "/usr/bin/mariadbd"};
constexpr const char* kReadyLine = "ready for connections";
constexpr auto kStartTime = 60s;
constexpr auto kStopTime = 30s;
constexpr int kAttempts = 3;
// Sought in Launch's failure text, which carries the log's tail, to tell a lost port from failures
// that another attempt would not mend.
constexpr const char* kPortTaken = "Address already in use";

std::optional<std::string> FindServerProgram() {
    for (const char* program : kServerPrograms) {
        if (access(program, X_OK) == 0) return program;
    }
    return std::nullopt;
}

/// A port that was free a moment ago.
uint16_t FreeLoopbackPort() {
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port is still 0 here, so the kernel picks a free one, and getsockname writes it back
    // into the address.
    const bool bound = bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                       getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    close(probe);
    return bound ? ntohs(address.sin_port) : 0;
}

// waitpid gives 0 only while the child lives. The call that finds it ended also reaps it, and
// later calls give -1, so the answer stays false.
bool IsRunning(pid_t process) {
    return waitpid(process, nullptr, WNOHANG) == 0;
}

// For the shell. The text must hold no single quote itself, as that would end the quoting.
std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

}  // namespace

MariaDbServer::~MariaDbServer() {
    if (process <= 0) return;
    // A stopped process does not act on SIGTERM until it is continued.
    Resume();
    kill(process, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + kStopTime;
    while (IsRunning(process) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
    if (IsRunning(process)) {
        kill(process, SIGKILL);
        waitpid(process, nullptr, 0);
    }
}

std::optional<std::string> MariaDbServer::Install() {
    // The server's programs refuse to run as root unless told to by name.
    const bool asRoot = geteuid() == 0;
    const ShellResult installed =
        RunShell("mariadb-install-db --no-defaults --datadir=" + Quoted(folder.Path("data")) +
                 " --auth-root-authentication-method=normal --skip-test-db --tmpdir=" + Quoted(folder.Path()) +
                 (asRoot ? " --user=root" : "") + " > " + Quoted(folder.Path("install.log")) + " 2>&1");
    if (installed.exitCode != 0) return "mariadb-install-db failed:\n" + folder.Read("install.log");
    // Run at each start, so it may find its work done.
    std::string setup = StrFormat("CREATE DATABASE IF NOT EXISTS %s;\n", kDatabase);
    for (const char* host : {"127.0.0.1", "localhost"}) {
        setup += StrFormat("CREATE USER IF NOT EXISTS '%s'@'%s' IDENTIFIED BY '%s';\n", kUser, host, kPassword);
        setup += StrFormat("GRANT ALL ON %s.* TO '%s'@'%s';\n", kDatabase, kUser, host);
    }
    folder.Write("init.sql", setup);
    return std::nullopt;
}

std::optional<std::string> MariaDbServer::Start() {
    const std::optional<std::string> program = FindServerProgram();
    if (!program) return "mariadbd is not installed (Debian: mariadb-server-core)";
    if (std::optional<std::string> failure = Install()) return failure;
    // Another program may take the port between our look and the server's.
    std::optional<std::string> failure;
    // Each attempt looks for a port anew but reuses the installed data folder. Success, or a
    // failure other than a taken port, ends the loop.
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        failure = Launch(*program);
        if (!failure || failure->find(kPortTaken) == std::string::npos) break;
    }
    return failure;
}

std::optional<std::string> MariaDbServer::Launch(const std::string& program) {
    port = FreeLoopbackPort();
    if (port == 0) return "no free port";
    // A log left by an earlier attempt would be read as this one's, with its error about the port.
    std::filesystem::remove(folder.Path("server.log"));
    std::vector<std::string> arguments = {
        program,
        "--no-defaults",
        "--datadir=" + folder.Path("data"),
        "--socket=" + SocketPath(),
        "--port=" + std::to_string(port),
        "--bind-address=127.0.0.1",
        "--skip-name-resolve",
        "--init-file=" + folder.Path("init.sql"),
        "--pid-file=" + folder.Path("server.pid"),
        "--log-error=" + folder.Path("server.log"),
        "--tmpdir=" + folder.Path(),
        "--innodb-buffer-pool-size=16M",
        "--innodb-flush-log-at-trx-commit=0",
    };
    if (geteuid() == 0) arguments.push_back("--user=root");
    // These pointers lead into the strings of `arguments`, which must not change before the spawn.
    // The null ends the list.
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // With a process group of its own, the server gets no Ctrl-C meant for the tests in the
    // terminal.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    const int spawned = posix_spawn(&process, argv[0], &files, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    // posix_spawn returns the error itself, and the process id then holds nothing to rely on.
    if (spawned != 0) {
        process = -1;
        return "cannot start " + program;
    }

    const auto deadline = std::chrono::steady_clock::now() + kStartTime;
    while (folder.Read("server.log").find(kReadyLine) == std::string::npos) {
        if (!IsRunning(process)) {
            // The child has been reaped, so its number may pass to another process, which the
            // destructor must not signal.
            process = -1;
            return "mariadbd ended:\n" + LogTail();
        }
        // The process id is kept here, so that the destructor still stops the slow server.
        if (std::chrono::steady_clock::now() > deadline) return "mariadbd did not become ready:\n" + LogTail();
        std::this_thread::sleep_for(20ms);
    }
    return std::nullopt;
}

bool MariaDbServer::Pause() {
    if (process <= 0) return false;
    if (paused) return true;
    if (kill(process, SIGSTOP) != 0) return false;
    paused = true;
    // The signal stops the server's threads one by one, as each next runs: until the kernel reports the whole process
    // stopped, a thread that a statement woke may still carry it out.
    int status = 0;
    pid_t reported = -1;
    do {
        // WUNTRACED makes waitpid return for a stopped child too, not only for one that ended.
        reported = waitpid(process, &status, WUNTRACED);
    } while (reported < 0 && errno == EINTR);
    if (reported == process && WIFSTOPPED(status)) return true;
    if (reported == process) process = -1;  // it ended, and has been reaped
    // Resume then sends no signal.
    paused = false;
    return false;
}

void MariaDbServer::Resume() {
    if (paused) kill(process, SIGCONT);
    paused = false;
}

std::string MariaDbServer::Identifier() const {
    return std::string("dbi:mysql:") + kDatabase + ":127.0.0.1:" + std::to_string(port);
}

std::string MariaDbServer::LogTail() const {
    const std::string log = folder.Read("server.log");
    // The last 2000 bytes: a log of 2500 is given from 500 on, a shorter one whole.
    return log.substr(log.size() > 2000 ? log.size() - 2000 : 0);
}

void MariaDbTest::SetUp() {
    const std::optional<std::string> failure = server.Start();
    if (!failure) return;
    const char* ci = std::getenv("CI");
    // Both macros return from SetUp, and GoogleTest then leaves out the test's body.
    if (ci && std::string_view(ci) == "true") FAIL() << *failure;
    GTEST_SKIP() << *failure;
}

}  // namespace orvak::test
