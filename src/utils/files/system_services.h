#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/processes/shared_library.h"

/// The environment, other processes and shared libraries.
namespace orvak {

/// Nothing for a variable that is unset or empty.
std::optional<std::string> GetEnv(std::string_view name);
bool SetEnv(std::string_view name, std::string_view value);
bool UnsetEnv(std::string_view name);

/// An id that names no process is neither running nor exited.
bool IsProcessRunning(uint32_t processId);
bool ProcessHasExited(uint32_t processId);

using DynLib = platform::SharedLibrary;

/// Loads the file of that name, or else, for a bare name, the system's library. The result tests false on failure, and
/// `GetLastErrorText` says why.
DynLib LoadDynLib(std::string_view fileName);
/// Null when the library exports no such function.
void* GetDynLibProc(const DynLib& library, std::string_view name);
inline void FreeDynLib(DynLib& library) {
    library.Free();
}

}  // namespace orvak
