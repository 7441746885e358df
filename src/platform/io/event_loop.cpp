#include "platform/io/event_loop.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <system_error>
#include <utility>

namespace orvak::platform {
namespace {

constexpr int kEventsPerTurn = 256;

/// What epoll hands back with an event.
uint64_t MakeToken(int fd, uint32_t generation) {
    return uint64_t{generation} << 32 | static_cast<uint32_t>(fd);
}

Descriptor Require(int fd) {
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot create the event loop");
    return Descriptor(fd);
}

/// Resets a timerfd or an eventfd. False when it had nothing to report.
bool Drain(const Descriptor& counter) {
    uint64_t count = 0;
    return read(counter.Get(), &count, sizeof count) > 0;
}

/// A time of zero disarms the timer.
void SetTimer(const Descriptor& timer, std::chrono::nanoseconds monotonicTime) {
    const auto seconds = std::chrono::floor<std::chrono::seconds>(monotonicTime);
    const itimerspec setting{.it_value = {seconds.count(), (monotonicTime - seconds).count()}};
    timerfd_settime(timer.Get(), TFD_TIMER_ABSTIME, &setting, nullptr);
}

/// Counts a turn while its events are handled, however the handling ends.
class InTurn {
public:
    explicit InTurn(int& depth) : depth(depth) { ++depth; }
    ~InTurn() { --depth; }
    InTurn(const InTurn&) = delete;
    InTurn& operator=(const InTurn&) = delete;

private:
    int& depth;
};

}  // namespace

EventLoop& EventLoop::Main() {
    static EventLoop* const loop = new EventLoop;
    return *loop;
}

EventLoop::EventLoop()
    : poller(Require(epoll_create1(EPOLL_CLOEXEC))),
      alarmTimer(Require(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC))),
      wakeUp(Require(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))) {
    const auto onAlarm = [this](Readiness) {
        alarmServedIn = turnCount;
        RingAlarm();
    };
    const auto onPosted = [this](Readiness) {
        postedServedIn = turnCount;
        RunPostedTasks();
    };
    if (!Watch(alarmTimer.Get(), {.read = true}, onAlarm) || !Watch(wakeUp.Get(), {.read = true}, onPosted)) {
        throw std::system_error(errno, std::generic_category(), "cannot start the event loop");
    }
}

bool EventLoop::Watch(int fd, Interest interest, ReadyCallback callback) {
    Unwatch(fd);
    auto watcher = std::make_shared<Watcher>(Watcher{nextGeneration++, interest, std::move(callback)});
    if (!Register(EPOLL_CTL_ADD, fd, *watcher)) return false;
    watchers.emplace(fd, std::move(watcher));
    return true;
}

bool EventLoop::SetInterest(int fd, Interest interest) {
    const auto found = watchers.find(fd);
    if (found == watchers.end()) return false;
    Watcher& watcher = *found->second;
    return std::exchange(watcher.interest, interest) == interest || Register(EPOLL_CTL_MOD, fd, watcher);
}

void EventLoop::Unwatch(int fd) {
    // The callback is destroyed last, since what it owns may call back here as it goes.
    if (const auto removed = watchers.extract(fd)) epoll_ctl(poller.Get(), EPOLL_CTL_DEL, fd, nullptr);
}

bool EventLoop::Register(int operation, int fd, const Watcher& watcher) {
    epoll_event event{.data = {.u64 = MakeToken(fd, watcher.generation)}};
    if (watcher.interest.read) event.events |= EPOLLIN;
    if (watcher.interest.write) event.events |= EPOLLOUT;
    return epoll_ctl(poller.Get(), operation, fd, &event) == 0;
}

void EventLoop::SetAlarm(MonotonicTime deadline, Task callback) {
    alarmCallback = std::move(callback);
    alarmDeadline = deadline;
    SetTimer(alarmTimer, std::max(deadline.time_since_epoch(), std::chrono::nanoseconds(1)));
}

void EventLoop::CancelAlarm() {
    alarmCallback = nullptr;
    SetTimer(alarmTimer, {});
}

void EventLoop::RingAlarm() {
    // Setting the timer clears its count, so an alarm that was moved after this event was fetched stays silent.
    if (Drain(alarmTimer) && alarmCallback) std::exchange(alarmCallback, nullptr)();
}

void EventLoop::Post(Task task) {
    const std::lock_guard lock(postedMutex);
    posted.push_back(std::move(task));
    if (posted.size() == 1) eventfd_write(wakeUp.Get(), 1);
}

void EventLoop::RunPostedTasks() {
    // Tasks posted from here on wait for the next turn, so that they cannot starve the descriptors.
    std::unique_lock lock(postedMutex);
    for (size_t due = posted.size(); due > 0 && !posted.empty(); --due) {
        Task task = std::move(posted.front());
        posted.pop_front();
        if (posted.empty()) Drain(wakeUp);
        lock.unlock();
        std::exchange(task, nullptr)();
        lock.lock();
    }
}

void EventLoop::AtTurnEnd(Task task) {
    turnEnd.push_back(std::move(task));
}

bool EventLoop::RunOnce(std::chrono::milliseconds timeout) {
    // Work left for a turn's end outside of any must not wait as long as the wait may last.
    EndTurn();
    std::array<epoll_event, kEventsPerTurn> events;
    const int milliseconds = static_cast<int>(std::clamp<int64_t>(timeout.count(), kForever.count(), INT_MAX));
    const int count = epoll_wait(poller.Get(), events.data(), kEventsPerTurn, milliseconds);
    {
        const InTurn turn(turnDepth);
        const uint64_t thisTurn = ++turnCount;
        for (int i = 0; i < count; ++i) Dispatch(events[i].data.u64, events[i].events);
        if (count == kEventsPerTurn) ServeOwnWorkLeftWaiting(thisTurn);
    }
    EndTurn();
    return count > 0;
}

/// A descriptor that becomes ready joins the end of the system's list of those that are, so that behind thousands of
/// busy connections the alarm would ring turns late and posted work would wait as long.
void EventLoop::ServeOwnWorkLeftWaiting(uint64_t turn) {
    if (postedServedIn != turn) RunPostedTasks();
    if (alarmServedIn != turn && alarmCallback && MonotonicNow() >= alarmDeadline) RingAlarm();
}

void EventLoop::EndTurn() {
    const bool wasEnding = std::exchange(endingTurn, true);
    while (!turnEnd.empty()) {
        Task task = std::move(turnEnd.front());
        turnEnd.pop_front();
        task();
    }
    endingTurn = wasEnding;
}

void EventLoop::Dispatch(uint64_t token, uint32_t events) {
    const int fd = static_cast<int>(token);
    const auto found = watchers.find(fd);
    if (found == watchers.end() || MakeToken(fd, found->second->generation) != token) return;

    // The copy keeps the callback alive should it unwatch its own descriptor.
    const std::shared_ptr<Watcher> watcher = found->second;
    const Readiness readiness{.readable = watcher->interest.read && (events & EPOLLIN),
                              .writable = watcher->interest.write && (events & EPOLLOUT),
                              .broken = (events & (EPOLLERR | EPOLLHUP)) != 0};
    if (readiness.readable || readiness.writable || readiness.broken) watcher->callback(readiness);
}

}  // namespace orvak::platform
