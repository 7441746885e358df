#include "platform/io/input_during_waits.h"

#include <poll.h>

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
    : descriptor(descriptor), hear(std::move(hear)) {
    threadInput = this;
}

InputDuringWaits::~InputDuringWaits() {
    if (threadInput == this) threadInput = nullptr;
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
