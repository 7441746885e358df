#include "platform/io/timed_input.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/io/input_during_waits.h"

namespace orvak::platform {
namespace {

using Clock = std::chrono::steady_clock;

/// How often a read that waits looks whether the program is ending: a signal that comes just before a look would
/// otherwise go unheard until the wait ends.
constexpr std::chrono::milliseconds kLookInterval{100};

}  // namespace

TimedInput::TimedInput(int descriptor, Clock::time_point deadline)
    : descriptor(descriptor), start(Clock::now()), deadline(deadline) {
    const cookie_io_functions_t functions{.read = Read, .write = nullptr, .seek = nullptr, .close = nullptr};
    stream.reset(fopencookie(this, "r", functions));
}

ssize_t TimedInput::Read(void* cookie, char* buffer, size_t size) {
    auto& input = *static_cast<TimedInput*>(cookie);
    for (;;) {
        const Clock::time_point end = LookDuringWait(input.start, input.deadline);
        const Clock::time_point now = Clock::now();
        if (now >= end) {
            input.cutShort = true;
            return 0;
        }
        const auto wait = std::min(std::chrono::ceil<std::chrono::milliseconds>(end - now), kLookInterval);
        pollfd watched{.fd = input.descriptor, .events = POLLIN, .revents = 0};
        const int ready = poll(&watched, 1, static_cast<int>(wait.count()));
        if (ready < 0 && errno != EINTR) return -1;
        if (ready <= 0) continue;
        const ssize_t count = read(input.descriptor, buffer, size);
        if (count >= 0 || (errno != EINTR && errno != EAGAIN)) return count;
    }
}

}  // namespace orvak::platform
