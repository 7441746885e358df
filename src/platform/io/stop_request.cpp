#include "platform/io/stop_request.h"

#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace orvak::platform {
namespace {

constexpr int64_t kNoRequest = -1;

// Nanoseconds on the steady clock, which is the monotonic clock on this system; set once.
std::atomic<int64_t> requestTime{kNoRequest};

}  // namespace

void NoteStopRequest() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);  // safe in a signal handler, unlike the clocks of the standard library
    int64_t expected = kNoRequest;
    requestTime.compare_exchange_strong(expected, int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec);
}

std::optional<std::chrono::steady_clock::time_point> StopRequestTime() {
    const int64_t nanoseconds = requestTime.load();
    if (nanoseconds == kNoRequest) return std::nullopt;
    return std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::nanoseconds(nanoseconds)));
}

std::chrono::steady_clock::time_point StopAwareDeadline(std::chrono::steady_clock::time_point start,
                                                        std::chrono::steady_clock::time_point deadline) {
    const std::optional<std::chrono::steady_clock::time_point> stop = StopRequestTime();
    return stop ? std::min(deadline, std::max(start, *stop) + kStopGrace) : deadline;
}

}  // namespace orvak::platform
