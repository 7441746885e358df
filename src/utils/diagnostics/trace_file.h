#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// What the crash trace needs of the files, which stand above the diagnostics and define these.

namespace orvak {

/// Where the trace goes unless a test says otherwise: "trace.txt" in the user's settings folder.
std::string DefaultTraceFilePath();

/// Opens the file for appending, making its folder first. Null when it cannot.
std::FILE* OpenTraceFile(const std::string& path);

uint32_t TraceFileSize(std::FILE* stream);

/// Cuts the file back to `offset`.
[[nodiscard]] bool CutTraceFile(std::FILE* stream, uint64_t offset);

}  // namespace orvak
