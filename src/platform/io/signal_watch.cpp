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

constexpr int kWatchedSignals[] = {SIGINT, SIGTERM, SIGCHLD};

// All that the handler may touch.
std::atomic<int> wakeUpFd;
std::atomic<bool> stopPending;
std::atomic<int> stopSignal;
std::atomic<bool> childPending;

void OnSignal(int number) {
    const int savedErrno = errno;
    if (number == SIGCHLD) {
        childPending = true;
    } else {
        stopSignal = number;
        NoteStopRequest();
        if (stopPending.exchange(true)) {
            signal(number, SIG_DFL);
            raise(number);
        }
    }
    eventfd_write(wakeUpFd, 1);
    errno = savedErrno;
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
    for (const int number : kWatchedSignals) sigaction(number, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

SignalWatch::~SignalWatch() {
    for (const int number : kWatchedSignals) signal(number, SIG_DFL);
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
