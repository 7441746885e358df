/*
 * Formats bug reports and debug lines and passes each to a single receiver, held in an atomic
 * pointer that the base constructor sets and the destructor clears. The string, container and
 * out-of-memory reports all run through the bug printer and so share its prefix. With no receiver
 * the text is dropped before any formatting.
 */
#include "utils/diagnostics/debug_io.h"

#include <atomic>
#include <cstdarg>
#include <string>

#include "utils/containers/container_bugs.h"
#include "utils/strings/format.h"
#include "utils/strings/string_bugs.h"

namespace orvak {
namespace {

constinit std::atomic<DebugIO*> sink = nullptr;

[[gnu::format(printf, 2, 0)]] void Report(std::string text, const char* format, va_list arguments) {
    DebugIO* receiver = sink;
    if (!receiver) return;
    StrAppendFormatV(text, format, arguments);
    receiver->DebugIO_Event(text.c_str());
}

}  // namespace

DebugIO::DebugIO() {
    sink = this;
}

DebugIO::~DebugIO() {
    DebugIO* self = this;
    // Clears the pointer only while it still names this object, so the end of an older receiver
    // leaves a newer one in place.
    sink.compare_exchange_strong(self, nullptr);
}

void InternalBugPrinter(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    Report("BUG: ", format, arguments);
    va_end(arguments);
}

void ReportStringBug(std::string_view line) {
    InternalBugPrinter("%.*s", static_cast<int>(line.size()), line.data());
}

void ReportContainerBug(std::string_view line) {
    ReportStringBug(line);
}

void InternalDebugPrinter(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    Report("", format, arguments);
    va_end(arguments);
}

void ReportOutOfMemory() {
    static constinit std::atomic_flag reported;
    if (!reported.test_and_set()) InternalBugPrinter("Out of memory.\n");
}

}  // namespace orvak
