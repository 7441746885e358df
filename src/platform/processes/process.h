#pragma once

#include <cstdint>
#include <optional>
#include <string>

/// This process, its environment, and other processes.
namespace orvak::platform {

uint32_t ProcessId();
/// The process that started this one, or the one that took it over when that ended.
uint32_t ParentProcessId();

enum class ProcessState {
    kMissing,
    kRunning,
    kExited,  ///< Ended, but its parent has not collected it yet.
};

ProcessState QueryProcess(uint32_t processId);

/// The absolute path of the running program; empty when the system does not tell.
std::string ProgramPath();

/// Hands the memory that has been freed back to the system. It takes a moment.
void ReturnFreeMemory();

/// Nothing for a variable that is unset or empty.
std::optional<std::string> GetVariable(const std::string& name);
bool SetVariable(const std::string& name, const std::string& value);
bool UnsetVariable(const std::string& name);
/// The variable's value, which is then gone from this process: unset, and its text blanked where the system keeps the
/// environment that the process was started with, which other programs of the same user can read. Nothing when it is
/// unset or empty.
std::optional<std::string> TakeVariable(const std::string& name);

}  // namespace orvak::platform
