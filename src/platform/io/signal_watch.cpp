#include "platform/io/signal_watch.h"

#include <signal.h>
#include <sys/eventfd.h>

#include <atomic>
#include <cerrno>
#include <system_error>

#include "platform/io/event_loop.h"
#include "platform/io/stop_request.h"

namespace orvak::platform {
namespace {

/// A hang-up of the terminal asks the program to end, as an interrupt from it does.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
/// Whatever the program does meanwhile, this request to stop ends it at once.
constexpr int kRequestsThatEnd = 3;

// All that the handler may touch.
std::atomic<int> wakeUpFd;
std::atomic<bool> stopPending;
std::atomic<int> stopSignal;
std::atomic<int> stopCount;
std::atomic<bool> childPending;

void EndBySignal(int number) {
    signal(number, SIG_DFL);
    raise(number);
}

void OnSignal(int number) {
    const int savedErrno = errno;
    if (number == SIGCHLD) {
        childPending = true;
    } else {
        stopSignal = number;
        NoteStopRequest();
        if (stopPending.exchange(true) || ++stopCount >= kRequestsThatEnd) EndBySignal(number);
    }
    eventfd_write(wakeUpFd, 1);
    errno = savedErrno;
}

/// A program started to outlive its terminal (as `nohup` starts one) keeps doing so.
bool WasIgnoredAtStart(int number) {
    struct sigaction inherited {};
    return number == SIGHUP && sigaction(number, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN;
}

}  // namespace

SignalWatch::SignalWatch(EventLoop& loop, std::function<void(Signal)> callback)
    : loop(loop), callback(std::move(callback)), wakeUp(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (!loop.Watch(wakeUp.Get(), {.read = true}, [this](Readiness) { Deliver(); })) {
        throw std::system_error(errno, std::generic_category(), "cannot watch for signals");
    }
    wakeUpFd = wakeUp.Get();
    struct sigaction action {};
    action.sa_handler = OnSignal;
    action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    for (const int number : kStopSignals) {
        if (!WasIgnoredAtStart(number)) sigaction(number, &action, nullptr);
    }
    sigaction(SIGCHLD, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

SignalWatch::~SignalWatch() {
    for (const int number : kStopSignals) {
        struct sigaction current {};
        if (sigaction(number, nullptr, &current) == 0 && current.sa_handler == OnSignal) signal(number, SIG_DFL);
    }
    signal(SIGCHLD, SIG_DFL);
    loop.Unwatch(wakeUp.Get());
}

int SignalWatch::StopSignal() const {
    return stopSignal;
}

void SignalWatch::Deliver() {
    eventfd_t count = 0;
    eventfd_read(wakeUp.Get(), &count);
    if (childPending.exchange(false)) callback(Signal::kChildEnded);
    if (stopPending.exchange(false)) callback(Signal::kStopRequested);
}

}  // namespace orvak::platform
