#include "utils/sql/mysql_waits.h"

#include <poll.h>

#include <algorithm>

#include "platform/io/input_during_waits.h"

namespace orvak {
namespace {

using Clock = std::chrono::steady_clock;

/// How often a wait looks whether the process is ending.
constexpr std::chrono::milliseconds kLookInterval{100};

constexpr int kTimedOut = static_cast<int>(MysqlWait::kTimeout);

bool Asks(int status, MysqlWait wait) {
    return (status & static_cast<int>(wait)) != 0;
}

short EventsOf(int status) {
    short events = 0;
    if (Asks(status, MysqlWait::kRead)) events |= POLLIN;
    if (Asks(status, MysqlWait::kWrite)) events |= POLLOUT;
    if (Asks(status, MysqlWait::kExcept)) events |= POLLPRI;
    return events;
}

/// A socket that failed or hung up is ready for all that was asked: the library then finds out what happened.
int ReadinessOf(short events, int status) {
    const bool failed = (events & (POLLERR | POLLHUP | POLLNVAL)) != 0;
    int ready = 0;
    if (Asks(status, MysqlWait::kRead) && (failed || (events & POLLIN))) ready |= static_cast<int>(MysqlWait::kRead);
    if (Asks(status, MysqlWait::kWrite) && (failed || (events & POLLOUT))) ready |= static_cast<int>(MysqlWait::kWrite);
    if (Asks(status, MysqlWait::kExcept) && (failed || (events & POLLPRI))) {
        ready |= static_cast<int>(MysqlWait::kExcept);
    }
    return ready;
}

/// What came first: the socket, or the end of the wait of a call that began at `start`. Input that the thread hears
/// meanwhile wakes it at once, since it may ask the process to end.
int WaitOnce(int socket, int status, Clock::time_point start, Clock::time_point end) {
    while (true) {
        const Clock::time_point last = platform::LookDuringWait(start, end);
        const Clock::time_point now = Clock::now();
        if (now >= last) return kTimedOut;
        const auto slice =
            std::chrono::ceil<std::chrono::milliseconds>(std::min<Clock::duration>(kLookInterval, last - now));
        pollfd watched[] = {{.fd = socket, .events = EventsOf(status), .revents = 0},
                            {.fd = platform::InputHeardDuringWaits(), .events = POLLIN, .revents = 0}};
        // A call that waits for its time alone, or has no socket yet, is woken by the clock; poll passes over a
        // negative descriptor.
        if (socket < 0 || watched[0].events == 0) watched[0].fd = -1;
        if (poll(watched, std::size(watched), static_cast<int>(slice.count())) > 0) {
            if (const int ready = ReadinessOf(watched[0].revents, status)) return ready;
        }
    }
}

}  // namespace

void FinishSteppedCall(const MysqlClient& client, const MysqlConnection* connection, int status, WaitSpan& span,
                       const std::function<int(int ready)>& resume, const GivingUp* givingUp) {
    bool triedCancel = false;
    bool cancelled = false;
    while (status != 0) {
        // The library's own time counts until the server has been asked to stop: its wait for the answer is ours.
        Clock::time_point end = span.deadline;
        bool libraryTimes = false;
        if (Asks(status, MysqlWait::kTimeout) && !cancelled) {
            const Clock::time_point libraryEnd =
                Clock::now() + std::chrono::milliseconds(client.mysql_get_timeout_value_ms(connection));
            libraryTimes = libraryEnd < end;
            end = std::min(end, libraryEnd);
        }
        const int ready = WaitOnce(client.mysql_get_socket(connection), status, span.start, end);
        if (ready == kTimedOut && !libraryTimes && givingUp && !triedCancel) {
            triedCancel = true;
            cancelled = givingUp->cancel();
            if (cancelled) {
                span.deadline = Clock::now() + givingUp->answerBound;
                continue;
            }
        }
        status = resume(ready);
    }
}

}  // namespace orvak
