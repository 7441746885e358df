/*
 * Gives the trace output its file by handing the work to the general file helpers.
 */
#include "utils/diagnostics/trace_file.h"

#include "utils/files/files.h"
#include "utils/files/locations.h"
#include "utils/files/streams.h"

namespace orvak {

std::string DefaultTraceFilePath() {
    return GetCrashTraceFile();
}

std::FILE* OpenTraceFile(const std::string& path) {
    // Appends, so earlier traces stay. The caller owns the raw stream and has to close it.
    return CreatePathTo(path) ? OpenFile(path, "a").release() : nullptr;
}

uint32_t TraceFileSize(std::FILE* stream) {
    return FileSize(stream);
}

bool CutTraceFile(std::FILE* stream, uint64_t offset) {
    return TruncateFile(stream, offset);
}

}  // namespace orvak
