/*
 * Keeps the process-wide moments at which waits must end, in atomics that signal handlers and
 * threads can reach without a lock. NoteStopRequest records the request, and StopRequestTime also
 * notes one when the parent has gone. StopDeadline and StopAwareDeadline combine that time with
 * the ending deadline through WaitEnds, and CutIfPastStopDeadline acts on the result for the
 * calling thread.
 */
#include "platform/io/stop_request.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace orvak::platform {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int64_t kNone = -1;

// Nanoseconds on the steady clock, which is the monotonic clock on this system: the request is set once, the ending
// whenever the program begins or stops ending in order.
std::atomic<int64_t> requestTime{kNone};
std::atomic<int64_t> endingDeadline{kNone};
// 0 for none.
std::atomic<uint32_t> parentToOutlive{0};

thread_local void (*cutWaitHandler)() = nullptr;

std::optional<Clock::time_point> TimeOf(int64_t nanoseconds) {
    if (nanoseconds == kNone) return std::nullopt;
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(nanoseconds)));
}

}  // namespace

std::atomic<bool> detail::lookDue{false};

void NoteStopRequest() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);  // safe in a signal handler, unlike the clocks of the standard library
    int64_t expected = kNone;
    // Succeeds only while no request is recorded, so a second signal cannot push the grace further
    // out.
    requestTime.compare_exchange_strong(expected, int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec);
    MarkLookDue();
}

std::optional<Clock::time_point> StopRequestTime() {
    const uint32_t parent = parentToOutlive.load();
    // An orphaned process gets a new parent, so a changed getppid shows that the old one ended.
    // The recorded time is that of this look.
    if (parent != 0 && requestTime.load() == kNone && static_cast<uint32_t>(getppid()) != parent) NoteStopRequest();
    return TimeOf(requestTime.load());
}

void MarkLookDue() {
    detail::lookDue.store(true, std::memory_order_relaxed);
}

// Clears first and checks afterwards, so that a request arriving between the two does not lose its
// mark.
void ClearLookDue() {
    detail::lookDue.store(false, std::memory_order_relaxed);
    // A request noted meanwhile keeps every look due.
    if (requestTime.load() != kNone) MarkLookDue();
}

void EndWithParent(uint32_t parentId) {
    parentToOutlive = parentId;
}

void SetEndingDeadline(std::optional<Clock::time_point> deadline) {
    endingDeadline =
        deadline ? std::chrono::duration_cast<std::chrono::nanoseconds>(deadline->time_since_epoch()).count() : kNone;
}

std::optional<Clock::time_point> WaitEnds::Shared() const {
    if (ending) return ending;
    if (request) return *request + kStopGrace;
    return std::nullopt;
}

// With a request at 10 s, an ending at 15 s and a wait begun at 12 s, the wait ends at 13 s.
// Without the ending, the shared moment of 11 s wins.
Clock::time_point WaitEnds::For(Clock::time_point start, Clock::time_point deadline) const {
    if (const std::optional<Clock::time_point> shared = Shared()) deadline = std::min(deadline, *shared);
    if (request) deadline = std::min(deadline, std::max(start, *request) + kStopGrace);
    return deadline;
}

std::optional<Clock::time_point> StopDeadline() {
    return WaitEnds{StopRequestTime(), TimeOf(endingDeadline.load())}.Shared();
}

Clock::time_point StopAwareDeadline(Clock::time_point start, Clock::time_point deadline) {
    return WaitEnds{StopRequestTime(), TimeOf(endingDeadline.load())}.For(start, deadline);
}

void SetCutWaitHandler(void (*handler)()) {
    cutWaitHandler = handler;
}

bool CutIfPastStopDeadline(Clock::time_point now) {
    const std::optional<Clock::time_point> shared = StopDeadline();
    // Reaching the deadline exactly already counts as past it.
    if (!shared || now < *shared) return false;
    if (cutWaitHandler) cutWaitHandler();
    return true;
}

}  // namespace orvak::platform
