/*
 * Starts programs with posix_spawn, collects the ones that have ended and signals them to stop.
 * Ids tie the three calls together: the one that StartChild returns is also the number of the
 * child's process group, which StopChild signals, and CollectChild reports the same id once the
 * child has ended.
 */
#include "platform/processes/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>
#include <vector>

namespace orvak::platform {
namespace {

// An entry without '=' is all name, since substr then takes everything: "A=1" and "A" both give
// "A".
std::string_view NameOf(std::string_view entry) {
    return entry.substr(0, entry.find('='));
}

/// This process's environment, less the entries that `added` replaces, and then `added`.
std::vector<char*> ChildEnvironment(std::span<const std::string> added) {
    // These pointers borrow from environ and `added`, so both must stay unchanged until
    // posix_spawn has returned.
    std::vector<char*> entries;
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view name = NameOf(*entry);
        const bool replaced =
            std::ranges::any_of(added, [&](const std::string& given) { return NameOf(given) == name; });
        if (!replaced) entries.push_back(*entry);
    }
    for (const std::string& entry : added) entries.push_back(const_cast<char*>(entry.c_str()));
    entries.push_back(nullptr);
    return entries;
}

}  // namespace

std::optional<uint32_t> StartChild(std::span<const std::string> arguments, std::span<const std::string> environment) {
    if (arguments.empty()) return std::nullopt;
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&files, STDERR_FILENO + 1);

    // The signals that this process blocks or ignores would otherwise stay so in the child.
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    // The group attribute keeps its default of 0, which makes the child lead a new group numbered
    // like itself.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    std::vector<char*> childEnvironment = ChildEnvironment(environment);
    pid_t id = 0;
    const int error = posix_spawn(&id, argv[0], &files, &attributes, argv.data(), childEnvironment.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    // posix_spawn returns its error number and does not report through errno.
    if (error != 0) return std::nullopt;
    return id;
}

std::optional<EndedChild> CollectChild() {
    int status = 0;
    const pid_t id = waitpid(-1, &status, WNOHANG);
    // Zero means that children exist but none has ended, and -1 that there is none to wait for.
    if (id <= 0) return std::nullopt;
    EndedChild child{static_cast<uint32_t>(id)};
    if (WIFEXITED(status)) child.exitCode = WEXITSTATUS(status);
    return child;
}

void StopChild(uint32_t id) {
    const auto group = static_cast<pid_t>(id);
    // Negated, 0 would signal this process's own group and 1 every process it may signal; ids too
    // large for pid_t turn negative and stop here too.
    if (group <= 1) return;
    // A stopped process keeps the request pending, and would never end.
    kill(-group, SIGTERM);
    kill(-group, SIGCONT);
}

}  // namespace orvak::platform
