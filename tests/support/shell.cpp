/*
 * Runs a command through popen and gathers what it prints until the pipe ends.
 */
#include "support/shell.h"

#include <sys/wait.h>

#include <cstdio>
#include <stdexcept>

namespace orvak::test {

ShellResult RunShell(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot run " + command);
    std::string output;
    char buffer[4096];
    while (const size_t count = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, count);
    // A wait status, not an exit code: on Linux exit code 3 comes as 768.
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

}  // namespace orvak::test
