#pragma once

#include <cstdint>
#include <string_view>

// What the last failure of a native library's call was. Each thread has its own, so that a call made on one thread
// never sees the failure of another; a call that the world thread runs for another thread hands its failure back.

namespace orvak::server {

void SetExtensionError(std::string_view message);

/// Sets the message and gives false, for the calls that answer failure so.
inline bool FailExtensionCall(std::string_view message) {
    SetExtensionError(message);
    return false;
}

/// Null while the calling thread has had no failure.
const char* ExtensionError();

/// Grows with each failure of the calling thread.
uint64_t ExtensionErrorCount();

inline constexpr std::string_view kOutOfMemory = "Out of memory!";
inline constexpr std::string_view kBadList = "bad list";
/// A null pointer where a call must write its result, or read items that a count says are there.
inline constexpr std::string_view kMissingArgument = "missing argument";

}  // namespace orvak::server
