#pragma once

namespace orvak {

/// Where the library's bug reports and debug lines go; the base of every facade. The one constructed last receives
/// them all, and once it is gone they are dropped, even if an older one still lives. A copy receives nothing.
class DebugIO {
public:
    DebugIO();
    DebugIO(const DebugIO&) = default;
    DebugIO& operator=(const DebugIO&) = default;
    virtual ~DebugIO();

    /// Called on the reporting thread, which may be any. `text` is UTF-8 and lasts only for the call.
    virtual void DebugIO_Event(const char* text) = 0;
};

/// Reports a fault of the program as "BUG: " and the message. No line end is added.
[[gnu::format(printf, 1, 2)]] void InternalBugPrinter(const char* format, ...);

/// The same without the prefix.
[[gnu::format(printf, 1, 2)]] void InternalDebugPrinter(const char* format, ...);

/// Reports "Out of memory." once in the life of the process.
void ReportOutOfMemory();

}  // namespace orvak
