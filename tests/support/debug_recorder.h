#pragma once

#include <mutex>
#include <string>
#include <utility>

#include "utils/diagnostics/debug_io.h"

namespace orvak::test {

/// Collects the library's bug reports and debug lines while it lives.
class DebugRecorder : public DebugIO {
public:
    void DebugIO_Event(const char* text) override {
        const std::lock_guard lock(mutex);
        recorded += text;
    }

    /// All that has come since the last call.
    std::string Take() {
        const std::lock_guard lock(mutex);
        return std::exchange(recorded, {});
    }

private:
    std::mutex mutex;
    std::string recorded;
};

}  // namespace orvak::test
