#pragma once

#include <string>

namespace orvak::test {

struct ShellResult {
    int exitCode;        ///< -1 when the command was killed by a signal.
    std::string output;  ///< Its standard output.
};

/// Runs a command line to its end. Tests use it to ask outside programs for a second opinion.
ShellResult RunShell(const std::string& command);

}  // namespace orvak::test
