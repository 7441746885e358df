#pragma once

#include <source_location>
#include <string>

/// The crash trace: while it is switched on, checkpoints write their place in the source to a file, so that after a
/// crash the file shows the last ones passed. For the thread that drives the library.
namespace orvak {

/// The switch: non-zero while tracing. Callers test it; the `Internal...` functions do not.
extern int orvak_crash_trace;

/// The trace keeps a mark in its file, at first where this run's lines begin.
enum class CrashTraceMode : int {
    kAppend = 0,
    kRewind = 1,   ///< Cut the file back to the mark first. Ticks do, so only the last one is kept.
    kStop = 2,     ///< Cut the file back to the mark, close it and switch tracing off.
    kSetMark = 3,  ///< Move the mark to the end first.
};

/// Replaces the function that names the trace file, which is asked whenever the file is to be opened. At first it
/// gives "trace.txt" among the user's settings. Nothing is written while there is none, or while it answers "".
void SetCrashTracePath(std::string (*pathSource)());

[[gnu::format(printf, 1, 2)]] void InternalCrashTraceMsg(const char* format, ...);

/// Writes "file:line".
void InternalCrashTrace(CrashTraceMode mode, const char* file, int line);

/// A source file's name from the project's top folder, whatever path the compiler was given.
const char* SourceUnitName(const char* path = std::source_location::current().file_name());

/// Traces the caller's place, if tracing is on.
inline void TraceCheckpoint(CrashTraceMode mode = CrashTraceMode::kAppend,
                            std::source_location place = std::source_location::current()) {
    if (orvak_crash_trace) InternalCrashTrace(mode, SourceUnitName(place.file_name()), static_cast<int>(place.line()));
}

}  // namespace orvak
