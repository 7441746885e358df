/*
 * Passes requests about variables, processes and libraries on to the platform layer, with names
 * copied into strings because a view need not end in a NUL.
 */
#include "utils/files/system_services.h"

#include "platform/processes/process.h"
#include "utils/files/files.h"
#include "utils/files/path_lookup.h"
#include "utils/files/paths.h"

namespace orvak {

std::optional<std::string> GetEnv(std::string_view name) {
    return platform::GetVariable(std::string(name));
}

bool SetEnv(std::string_view name, std::string_view value) {
    return platform::SetVariable(std::string(name), std::string(value));
}

bool UnsetEnv(std::string_view name) {
    return platform::UnsetVariable(std::string(name));
}

bool IsProcessRunning(uint32_t processId) {
    return platform::QueryProcess(processId) == platform::ProcessState::kRunning;
}

bool ProcessHasExited(uint32_t processId) {
    return platform::QueryProcess(processId) == platform::ProcessState::kExited;
}

DynLib LoadDynLib(std::string_view fileName) {
    // A folder that happens to bear the library's name must not hide the system's library, so such
    // a name goes to the loader as a plain native path.
    const bool isHere = IsFile(fileName) && !IsFolder(fileName);
    return DynLib::Load(isHere ? GetRealPath(fileName) : NativePath(fileName));
}

void* GetDynLibProc(const DynLib& library, std::string_view name) {
    return library.Find(std::string(name));
}

}  // namespace orvak
