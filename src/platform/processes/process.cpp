#include "platform/processes/process.h"

#include <malloc.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/system_files.h"

namespace orvak::platform {
namespace {

bool IsZombie(uint32_t processId) {
    const std::string status = ReadSystemFile("/proc/" + std::to_string(processId) + "/stat").value_or("");
    // The state follows the program's name, which is in parentheses and may itself contain some.
    const size_t nameEnd = status.rfind(')');
    return nameEnd != std::string::npos && status.compare(nameEnd, 3, ") Z") == 0;
}

}  // namespace

uint32_t ProcessId() {
    return static_cast<uint32_t>(getpid());
}

uint32_t ParentProcessId() {
    return static_cast<uint32_t>(getppid());
}

ProcessState QueryProcess(uint32_t processId) {
    // To `kill`, zero and negative numbers mean groups of processes.
    if (processId == 0 || processId > uint32_t{std::numeric_limits<pid_t>::max()}) return ProcessState::kMissing;
    if (kill(static_cast<pid_t>(processId), 0) != 0 && errno != EPERM) return ProcessState::kMissing;
    return IsZombie(processId) ? ProcessState::kExited : ProcessState::kRunning;
}

std::string ProgramPath() {
    return ReadSystemLink("/proc/self/exe").value_or("");
}

void ReturnFreeMemory() {
    malloc_trim(0);
}

std::optional<std::string> GetVariable(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (!value || *value == '\0') return std::nullopt;
    return value;
}

bool SetVariable(const std::string& name, const std::string& value) {
    return setenv(name.c_str(), value.c_str(), /*replace=*/1) == 0;
}

bool UnsetVariable(const std::string& name) {
    return unsetenv(name.c_str()) == 0;
}

std::optional<std::string> TakeVariable(const std::string& name) {
    char* value = std::getenv(name.c_str());
    if (!value) return std::nullopt;
    std::optional<std::string> taken;
    if (*value != '\0') taken = value;
    // Unsetting only drops the entry from the list: its text stays where it was, and the system shows it from there.
    char* entry = value - name.size() - 1;
    const size_t length = name.size() + 1 + std::strlen(value);
    UnsetVariable(name);
    std::fill_n(entry, length, '\0');
    return taken;
}

}  // namespace orvak::platform
