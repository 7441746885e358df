#include "platform/io/input_during_waits.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>

#include <cerrno>
#include <utility>

#include "platform/io/stop_request.h"

namespace orvak::platform {
namespace {

thread_local InputDuringWaits* threadInput = nullptr;

/// How often code that runs without waiting hears the input: often enough for a person, seldom enough to cost nothing.
constexpr std::chrono::milliseconds kHearingInterval{20};
thread_local std::chrono::steady_clock::time_point nextHearing;

}  // namespace

InputDuringWaits::InputDuringWaits(int descriptor, std::function<bool()> hear)
    : descriptor(descriptor), hear(std::move(hear)), watchEnd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    threadInput = this;
    if (watchEnd.Get() < 0) return;
    // The signals go on reaching the thread that made the input, whose waits they cut short.
    sigset_t all;
    sigset_t kept;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &kept);
    watcher = std::thread([this] { Watch(); });
    pthread_sigmask(SIG_SETMASK, &kept, nullptr);
}

InputDuringWaits::~InputDuringWaits() {
    if (watcher.joinable()) {
        eventfd_write(watchEnd.Get(), 1);
        watcher.join();
    }
    if (threadInput == this) threadInput = nullptr;
}

/// Marks a look due whenever the input is readable. Until it has been heard, or read where the program reads it
/// between waits, it marks one again no sooner than the hearing interval, rather than spinning on it.
void InputDuringWaits::Watch() const {
    pollfd watched[] = {{.fd = watchEnd.Get(), .events = POLLIN, .revents = 0},
                        {.fd = descriptor, .events = POLLIN, .revents = 0}};
    for (;;) {
        const int ready = poll(watched, 2, -1);
        if (ready < 0 && errno != EINTR) return;
        if (watched[0].revents != 0) return;
        if (watched[1].revents & POLLNVAL) return;
        if (watched[1].revents == 0) continue;
        MarkLookDue();
        if (poll(watched, 1, static_cast<int>(kHearingInterval.count())) > 0) return;
    }
}

InputDuringWaits* InputDuringWaits::OfThisThread() {
    return threadInput;
}

void InputDuringWaits::HearWhatCame() {
    // A hearer that waits itself is not heard again inside its own call.
    if (hearing) return;
    pollfd watched{.fd = descriptor, .events = POLLIN, .revents = 0};
    // An input that has hung up is readable too: its reader finds that it has ended.
    if (poll(&watched, 1, 0) <= 0) return;
    hearing = true;
    const bool goesOn = hear();
    hearing = false;
    if (!goesOn && threadInput == this) threadInput = nullptr;
}

std::chrono::steady_clock::time_point LookDuringWait(std::chrono::steady_clock::time_point start,
                                                     std::chrono::steady_clock::time_point deadline) {
    if (InputDuringWaits* input = InputDuringWaits::OfThisThread()) input->HearWhatCame();
    const std::chrono::steady_clock::time_point end = StopAwareDeadline(start, deadline);
    CutIfPastStopDeadline(std::chrono::steady_clock::now());
    return end;
}

bool LookWhileRunning() {
    ClearLookDue();
    if (InputDuringWaits* input = InputDuringWaits::OfThisThread()) {
        const std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
        if (now >= nextHearing) {
            nextHearing = now + kHearingInterval;
            input->HearWhatCame();
        }
    }
    if (!StopDeadline()) return false;
    return CutIfPastStopDeadline(std::chrono::steady_clock::now());
}

int InputHeardDuringWaits() {
    const InputDuringWaits* input = InputDuringWaits::OfThisThread();
    return input ? input->Descriptor() : -1;
}

}  // namespace orvak::platform
