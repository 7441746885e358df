#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <memory>

namespace orvak::platform {

/// A stream over a descriptor that ends, as if the descriptor had, once a moment has passed, or sooner once the program
/// is asked to end (by the moment that `LookDuringWait` gives, from the stream's start). For what a program reads
/// before its event loop runs, where nothing else would hear that request. Not thread-safe; lives as long as its
/// stream is read.
class TimedInput {
public:
    TimedInput(int descriptor, std::chrono::steady_clock::time_point deadline);
    TimedInput(const TimedInput&) = delete;
    TimedInput& operator=(const TimedInput&) = delete;

    /// Null when the stream could not be made.
    std::FILE* Stream() const { return stream.get(); }
    /// Whether the stream ended because its time was up rather than because the descriptor ended.
    bool IsCutShort() const { return cutShort; }

private:
    static ssize_t Read(void* cookie, char* buffer, size_t size);

    int descriptor;
    std::chrono::steady_clock::time_point start;
    std::chrono::steady_clock::time_point deadline;
    bool cutShort = false;
    struct Closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, Closer> stream;
};

}  // namespace orvak::platform
