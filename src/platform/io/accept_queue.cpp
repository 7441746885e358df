/*
 * Runs one thread for each queue that accepts connections into `held`, while the owner takes them
 * out at the other end. Two event counters link the sides: `ownerWake` tells the owner that there
 * is work, and `threadWake` breaks the thread's poll when room, an answer or a stop has come. The
 * mutex guards the state they share, and the thread never polls or accepts with it held. When
 * descriptors run out, the thread stops accepting until `Resume` leaves an answer for it.
 */
#include "platform/io/accept_queue.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/clocks.h"

namespace orvak::platform {
namespace {

/// The descriptor numbers that are made room for before the thread starts, so that the table need not grow while a
/// crowd comes; beyond them it grows as it must.
constexpr size_t kReservedNumbers = size_t{1} << 16;

/// The queues alive in the process, for `AnyHasWaiting`.
struct LiveQueues {
    std::mutex mutex;
    std::set<const AcceptQueue*> queues;
};

LiveQueues& Live() {
    // Never destroyed, so a queue that ends during static destruction can still take itself off
    // the list.
    static LiveQueues& live = *new LiveQueues;
    return live;
}

Descriptor NewCounter() {
    return Descriptor(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
}

// Rings add up in the counter until a drain sets it back to zero, so a wake-up sent before the
// other side polls is not lost.
void Ring(const Descriptor& counter) {
    eventfd_write(counter.Get(), 1);
}

void Drain(const Descriptor& counter) {
    eventfd_t count = 0;
    eventfd_read(counter.Get(), &count);
}

bool IsReadable(int fd) {
    pollfd watched{.fd = fd, .events = POLLIN};
    return poll(&watched, 1, 0) > 0 && (watched.revents & POLLIN) != 0;
}

/// Signals go to the other threads, which handle them; this one only takes connections.
std::thread StartWithoutSignals(AcceptQueue* queue, void (AcceptQueue::*run)()) {
    // A thread inherits the mask of the one that starts it, so the signals are blocked before the
    // start and the caller's mask is put back after it, even when the start fails.
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    std::thread started;
    try {
        started = std::thread(run, queue);
    } catch (const std::system_error&) {
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return started;
}

}  // namespace

std::unique_ptr<AcceptQueue> AcceptQueue::Start(int listener, size_t capacity) {
    Descriptor ownerWake = NewCounter();
    Descriptor threadWake = NewCounter();
    Descriptor spare = SpareDescriptor();
    if (!ownerWake.IsOpen() || !threadWake.IsOpen() || !spare.IsOpen()) return nullptr;
    ReserveDescriptorNumbers(kReservedNumbers);
    std::unique_ptr<AcceptQueue> queue(
        new AcceptQueue(listener, capacity, std::move(ownerWake), std::move(threadWake), std::move(spare)));
    queue->thread = StartWithoutSignals(queue.get(), &AcceptQueue::Run);
    if (!queue->thread.joinable()) return nullptr;
    const std::lock_guard lock(Live().mutex);
    Live().queues.insert(queue.get());
    return queue;
}

// A capacity of zero becomes one, since `MayTake` would otherwise never be true.
AcceptQueue::AcceptQueue(int listener, size_t capacity, Descriptor ownerWake, Descriptor threadWake, Descriptor spare)
    : listener(listener),
      capacity(std::max<size_t>(capacity, 1)),
      ownerWake(std::move(ownerWake)),
      threadWake(std::move(threadWake)),
      spare(std::move(spare)) {}

// Leaves the list first, so that `AnyHasWaiting` cannot reach a queue that is going away. After
// the join nobody else touches `held`, which is why it is emptied without the mutex.
Descriptor AcceptQueue::Stop() {
    {
        const std::lock_guard lock(Live().mutex);
        Live().queues.erase(this);
    }
    if (thread.joinable()) {
        {
            const std::lock_guard lock(mutex);
            stopping = true;
        }
        WakeThread();
        thread.join();
    }
    for (const Taken& taken : std::exchange(held, {})) Close(taken.connection.fd);
    return std::move(ownerWake);
}

std::optional<AcceptQueue::Taken> AcceptQueue::Take() {
    const std::lock_guard lock(mutex);
    if (held.empty()) return std::nullopt;
    // Only the step from full to not full needs a wake-up. With a capacity of 4, taking the fourth
    // connection held rings the thread; the next take, from 3 to 2, does not.
    const bool wasFull = !MayTake();
    Taken first = held.front();
    held.pop_front();
    if (wasFull && MayTake()) WakeThread();
    UpdateOwnerWake();
    return first;
}

bool AcceptQueue::IsOutOfDescriptors() const {
    const std::lock_guard lock(mutex);
    return outOfDescriptors;
}

void AcceptQueue::Resume(bool roomMade) {
    const std::lock_guard lock(mutex);
    if (!outOfDescriptors) return;
    outOfDescriptors = false;
    answer = roomMade ? Answer::kRetry : Answer::kDropNext;
    UpdateOwnerWake();
    WakeThread();
}

bool AcceptQueue::AnyHasWaiting() {
    const std::lock_guard lock(Live().mutex);
    return std::ranges::any_of(Live().queues, [](const AcceptQueue* queue) { return queue->HasWaiting(); });
}

bool AcceptQueue::HasWaiting() const {
    // In this order: a connection that has left the system's queue is being taken, until it is held.
    if (IsReadable(listener) || taking) return true;
    const std::lock_guard lock(mutex);
    return !held.empty() || outOfDescriptors;
}

// The thread.

void AcceptQueue::Run() {
    while (WaitForConnection()) TakeWhileWaiting();
}

bool AcceptQueue::WaitForConnection() {
    for (;;) {
        bool mayTake = false;
        {
            std::unique_lock lock(mutex);
            if (stopping) return false;
            // The exchange uses up the answer, so one `Resume` drops at most one connection. A
            // retry needs no branch, as `MayTake` no longer sees `outOfDescriptors` set.
            if (std::exchange(answer, Answer::kNone) == Answer::kDropNext) {
                lock.unlock();
                DropNextConnection(listener, spare);
                continue;
            }
            mayTake = MayTake();
        }
        std::vector<pollfd> watched{{.fd = threadWake.Get(), .events = POLLIN}};
        // While nothing may be taken the listener is left out, since a waiting connection would
        // make each poll return at once and the loop spin.
        if (mayTake) watched.push_back({.fd = listener, .events = POLLIN});
        if (poll(watched.data(), watched.size(), -1) < 0 && errno != EINTR) return false;
        if (watched[0].revents != 0) Drain(threadWake);
        if (mayTake && watched[1].revents != 0) return true;
    }
}

void AcceptQueue::TakeWhileWaiting() {
    for (;;) {
        taking = true;
        bool noDescriptor = false;
        const std::optional<AcceptedSocket> accepted = TryAccept(listener, noDescriptor);
        // Counts back from now: a connection accepted at 5.0 s after waiting 0.3 s came at 4.7 s.
        const auto cameAt = accepted ? WallNow() - WaitedToBeAccepted(accepted->fd) : std::chrono::microseconds{};
        const std::lock_guard lock(mutex);
        if (accepted) held.push_back({*accepted, cameAt});
        // The system wants a descriptor before it looks for a connection, so this may come with none waiting: the
        // owner makes room all the same, and the process is not left without a descriptor to spare.
        outOfDescriptors = noDescriptor;
        // Cleared only after the push and under the mutex, so that `HasWaiting`, which looks at
        // `taking` before `held`, cannot miss a connection between the two.
        taking = false;
        UpdateOwnerWake();
        if (!accepted || !MayTake()) return;
    }
}

bool AcceptQueue::MayTake() const {
    return held.size() < capacity && !outOfDescriptors && !stopping;
}

void AcceptQueue::UpdateOwnerWake() {
    const bool hasWork = !held.empty() || outOfDescriptors;
    // Touches the counter only on a change: three connections that come to an empty queue ring
    // once, and the take that removes the last one drains it.
    if (std::exchange(ownerWoken, hasWork) == hasWork) return;
    hasWork ? Ring(ownerWake) : Drain(ownerWake);
}

void AcceptQueue::WakeThread() {
    Ring(threadWake);
}

}  // namespace orvak::platform
