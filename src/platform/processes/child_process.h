#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

/// Processes that this one starts.
namespace orvak::platform {

/// Runs `arguments[0]`, a path, with no standard input and in a process group of its own. Returns its id. The child has
/// this process's environment with the "NAME=value" entries of `environment` added, each in place of one of its name.
std::optional<uint32_t> StartChild(std::span<const std::string> arguments,
                                   std::span<const std::string> environment = {});

struct EndedChild {
    uint32_t id;
    std::optional<uint32_t> exitCode;  ///< Nothing when a signal ended it.
};

/// Collects one child that has ended, if there is one. Never waits.
std::optional<EndedChild> CollectChild();

/// Asks the child, and all that it started, to end; those of them that were stopped are let go on, so that they hear
/// it.
void StopChild(uint32_t id);

}  // namespace orvak::platform
