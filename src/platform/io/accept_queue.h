#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/io/descriptor.h"
#include "platform/io/sockets.h"

namespace orvak::platform {

/// Takes the connections of a listening socket off the system's queue on a thread of its own, as fast as they come,
/// and holds them, in the order in which they came and each with the moment it came, until its owner takes them.
/// A crowd that comes faster than the owner can serve it then finds room in the system's queue, where a full one
/// drops what comes and leaves the peer to try again a second later.
///
/// It holds at most `capacity` at once, and past that leaves the rest to the system's queue until the owner has taken
/// some. When the process is out of descriptors it asks its owner to make room (`IsOutOfDescriptors`, `Resume`), as
/// `Accept` asks its caller. Its thread never waits but for the listener or for its owner, and touches nothing but
/// this object and the connections that it takes.
///
/// Made, used and destroyed on its owner's thread. Stopping it, or destroying it, stops and joins the thread and closes
/// the connections that it still holds; the listener stays the owner's and must outlive that.
class AcceptQueue {
public:
    struct Taken {
        AcceptedSocket connection;
        /// When the system made it, before it waited in the system's queue, on the wall clock as `WallNow` gives it.
        std::chrono::microseconds cameAt;
    };

    /// Nothing when its thread or its descriptors cannot be had.
    static std::unique_ptr<AcceptQueue> Start(int listener, size_t capacity);
    ~AcceptQueue() { Stop(); }
    AcceptQueue(const AcceptQueue&) = delete;
    AcceptQueue& operator=(const AcceptQueue&) = delete;

    /// Takes no more, and hands `Fd` over to the caller to close, so that an event loop that is still handling it can
    /// keep its number from being given out again until it is done. Nothing the second time.
    Descriptor Stop();

    /// Readable while it holds connections or is out of descriptors; level-triggered, so that it can be watched as the
    /// listener would be.
    int Fd() const { return ownerWake.Get(); }
    /// The oldest connection held, now the caller's.
    std::optional<Taken> Take();
    /// The thread has stopped taking, since the process has no descriptor for the next connection.
    bool IsOutOfDescriptors() const;
    /// The owner's answer to that: with room made the thread tries again, and without it drops the next connection.
    void Resume(bool roomMade);

    /// Whether a connection has reached the listener of any queue and is yet to be taken by its owner, in the system's
    /// queue, being taken, or held: for a caller that waits until nothing is left to do, such as a test.
    static bool AnyHasWaiting();

private:
    enum class Answer { kNone, kRetry, kDropNext };

    AcceptQueue(int listener, size_t capacity, Descriptor ownerWake, Descriptor threadWake, Descriptor spare);
    bool HasWaiting() const;

    void Run();
    /// Blocks until a connection may be taken, dropping one when the owner has said so. False when it is to stop.
    bool WaitForConnection();
    void TakeWhileWaiting();
    /// Whether the thread may take another connection now. With the mutex held.
    bool MayTake() const;
    /// Makes `Fd` readable exactly while the owner has something to do. With the mutex held.
    void UpdateOwnerWake();
    void WakeThread();

    const int listener;
    const size_t capacity;
    Descriptor ownerWake;
    const Descriptor threadWake;
    Descriptor spare;  ///< The thread's, for dropping a connection when the process has no other.

    mutable std::mutex mutex;
    std::deque<Taken> held;
    bool outOfDescriptors = false;
    Answer answer = Answer::kNone;
    bool stopping = false;
    bool ownerWoken = false;
    /// Set before the thread takes a connection off the system's queue, and cleared once it holds it.
    std::atomic<bool> taking = false;

    std::thread thread;
};

}  // namespace orvak::platform
