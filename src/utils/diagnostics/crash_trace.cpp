#include "utils/diagnostics/crash_trace.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "utils/diagnostics/trace_file.h"

namespace orvak {
namespace {

/// Plain data with no destructor, so that other globals may trace while they are built and destroyed.
class TraceFile {
public:
    bool IsOpen() const { return stream != nullptr; }

    [[gnu::format(printf, 2, 0)]] void Write(const char* format, va_list arguments) {
        if (!IsOpen()) Open();
        if (!IsOpen()) return;
        std::vfprintf(stream, format, arguments);
        std::fflush(stream);
    }

    void SetMark() {
        mark = TraceFileSize(stream);
        SeparateFromEarlierText();
    }

    void Rewind() {
        if (CutTraceFile(stream, mark)) SeparateFromEarlierText();
    }

    void CutAndClose() {
        // Lines that cannot be cut off do no harm.
        static_cast<void>(CutTraceFile(stream, mark));
        std::fclose(stream);
        stream = nullptr;
    }

    std::string (*pathSource)() = DefaultTraceFilePath;

private:
    void Open() {
        // Finding the path may pass checkpoints of its own.
        if (!pathSource || opening) return;
        opening = true;
        const std::string path = pathSource();
        if (!path.empty()) stream = OpenTraceFile(path);
        opening = false;
        if (IsOpen()) SetMark();
    }

    void SeparateFromEarlierText() {
        if (mark != 0) std::fputs("\n\n\n\n", stream);
    }

    FILE* stream = nullptr;
    uint32_t mark = 0;
    bool opening = false;
};

constinit TraceFile traceFile;

}  // namespace

int orvak_crash_trace = 0;

void SetCrashTracePath(std::string (*pathSource)()) {
    traceFile.pathSource = pathSource;
}

void InternalCrashTraceMsg(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    traceFile.Write(format, arguments);
    va_end(arguments);
}

void InternalCrashTrace(CrashTraceMode mode, const char* file, int line) {
    switch (traceFile.IsOpen() ? mode : CrashTraceMode::kAppend) {
        case CrashTraceMode::kAppend: break;
        case CrashTraceMode::kSetMark: traceFile.SetMark(); break;
        case CrashTraceMode::kStop:
            traceFile.CutAndClose();
            orvak_crash_trace = 0;
            return;
        default: traceFile.Rewind();
    }
    InternalCrashTraceMsg("%s:%d\n", file, line);
}

const char* SourceUnitName(const char* path) {
    constexpr std::string_view kThisPath = __FILE__;
    constexpr std::string_view kTopFolder = kThisPath.substr(0, kThisPath.rfind("src/"));
    return std::string_view(path).starts_with(kTopFolder) ? path + kTopFolder.size() : path;
}

}  // namespace orvak
