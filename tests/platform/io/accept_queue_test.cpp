#include "platform/io/accept_queue.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/clocks.h"

namespace orvak::platform {
namespace {

using namespace std::chrono_literals;

bool BecomesReadable(int fd, std::chrono::milliseconds within = 10s) {
    pollfd watched{.fd = fd, .events = POLLIN};
    return poll(&watched, 1, static_cast<int>(within.count())) > 0;
}

/// A listener on a free port of the loopback address, and peers that connect to it, each from an address of its own.
/// Not polymorphic, so that a sanitized build need not open anything to check a call of it when descriptors are out.
struct LoopbackPort {
    LoopbackPort() : listener(*Listen({ParseDottedHost("127.0.0.1").value(), 0})) {
        port = LocalAddress(listener.Get())->port;
    }

    Descriptor NewPeerSocket() const { return Descriptor(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)); }

    /// Connects `peer`, made beforehand, from 127.0.0.`number`.
    void Connect(const Descriptor& peer, int number) const {
        const sockaddr_in from{.sin_family = AF_INET,
                               .sin_addr = {htonl(ParseDottedHost("127.0.0.0").value() + number)}};
        const sockaddr_in to{.sin_family = AF_INET, .sin_port = htons(port), .sin_addr = {htonl(INADDR_LOOPBACK)}};
        ASSERT_EQ(bind(peer.Get(), reinterpret_cast<const sockaddr*>(&from), sizeof from), 0);
        ASSERT_EQ(connect(peer.Get(), reinterpret_cast<const sockaddr*>(&to), sizeof to), 0);
    }
    Descriptor ConnectFrom(int number) const {
        Descriptor peer = NewPeerSocket();
        Connect(peer, number);
        return peer;
    }

    /// Whether the system still holds a connection for the listener.
    bool SystemHoldsOne() const { return BecomesReadable(listener.Get(), 0ms); }

    /// The next that the queue holds, waiting for the thread to take it.
    AcceptQueue::Taken Next(AcceptQueue& queue) const {
        EXPECT_TRUE(BecomesReadable(queue.Fd()));
        std::optional<AcceptQueue::Taken> taken = queue.Take();
        EXPECT_TRUE(taken);
        return taken.value_or(AcceptQueue::Taken{{-1, {}}, {}});
    }

    Descriptor listener;
    uint16_t port = 0;
};

/// Whether the other end has closed the connection.
bool HasEnded(const Descriptor& peer) {
    if (!BecomesReadable(peer.Get())) return false;
    char byte = 0;
    return recv(peer.Get(), &byte, 1, 0) <= 0;
}

TEST(AcceptQueue, TakesConnectionsAsTheyComeAndHandsThemOverInTheirOrderWithTheTimeEachCame) {
    const LoopbackPort loopback;
    const std::unique_ptr<AcceptQueue> queue = AcceptQueue::Start(loopback.listener.Get(), 8);
    ASSERT_TRUE(queue);
    const auto before = WallNow();
    std::vector<Descriptor> peers;
    for (const int number : {2, 3, 4}) peers.push_back(loopback.ConnectFrom(number));
    const auto after = WallNow();

    // They leave the system's queue while nobody asks for them.
    ASSERT_TRUE(BecomesReadable(queue->Fd()));
    for (int wait = 0; wait < 1000 && loopback.SystemHoldsOne(); ++wait) std::this_thread::sleep_for(1ms);
    EXPECT_FALSE(loopback.SystemHoldsOne());
    EXPECT_TRUE(AcceptQueue::AnyHasWaiting());

    for (const char* from : {"127.0.0.2", "127.0.0.3", "127.0.0.4"}) {
        const AcceptQueue::Taken taken = loopback.Next(*queue);
        const Descriptor connection(taken.connection.fd);
        EXPECT_EQ(taken.connection.peer.HostText(), from);
        // The system times a connection in its own ticks, of a few milliseconds.
        EXPECT_GE(taken.cameAt, before - 20ms);
        EXPECT_LE(taken.cameAt, after + 1s);
    }
    EXPECT_FALSE(queue->Take());
    EXPECT_FALSE(BecomesReadable(queue->Fd(), 0ms));
    // The thread may still be looking for a fourth, which counts as being taken until the system says there is none.
    for (int wait = 0; wait < 1000 && AcceptQueue::AnyHasWaiting(); ++wait) std::this_thread::sleep_for(1ms);
    EXPECT_FALSE(AcceptQueue::AnyHasWaiting());
}

TEST(AcceptQueue, HoldsNoMoreThanItMayAndTakesTheRestAsItsOwnerTakesSomeEachTimedFromWhenItCame) {
    const LoopbackPort loopback;
    const std::unique_ptr<AcceptQueue> queue = AcceptQueue::Start(loopback.listener.Get(), 2);
    ASSERT_TRUE(queue);
    std::vector<Descriptor> peers;
    const auto came = WallNow();
    for (const int number : {2, 3, 4, 5}) peers.push_back(loopback.ConnectFrom(number));
    ASSERT_TRUE(BecomesReadable(queue->Fd()));
    std::this_thread::sleep_for(400ms);
    EXPECT_TRUE(loopback.SystemHoldsOne()) << "two wait there";

    std::vector<std::string> taken;
    for (int count = 0; count < 4; ++count) {
        const AcceptQueue::Taken next = loopback.Next(*queue);
        const Descriptor connection(next.connection.fd);
        taken.push_back(next.connection.peer.HostText());
        EXPECT_GE(next.cameAt, came - 20ms);
        EXPECT_LE(next.cameAt, came + 200ms) << next.connection.peer.HostText() << " timed from when it was taken";
    }
    EXPECT_THAT(taken, testing::ElementsAre("127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"));
    EXPECT_FALSE(loopback.SystemHoldsOne());
}

TEST(AcceptQueue, OutOfDescriptorsItWaitsForRoomAndDropsTheConnectionWhenThereIsNone) {
    const LoopbackPort loopback;
    const std::unique_ptr<AcceptQueue> queue = AcceptQueue::Start(loopback.listener.Get(), 8);
    ASSERT_TRUE(queue);
    const Descriptor kept = loopback.NewPeerSocket();
    const Descriptor dropped = loopback.NewPeerSocket();
    std::vector<Descriptor> filler;
    for (Descriptor file(open("/dev/null", O_RDONLY | O_CLOEXEC)); file.IsOpen();
         file = Descriptor(open("/dev/null", O_RDONLY | O_CLOEXEC))) {
        filler.push_back(std::move(file));
    }
    ASSERT_FALSE(filler.empty());

    loopback.Connect(kept, 2);
    ASSERT_TRUE(BecomesReadable(queue->Fd()));
    EXPECT_TRUE(queue->IsOutOfDescriptors());
    EXPECT_FALSE(queue->Take());
    EXPECT_TRUE(loopback.SystemHoldsOne());
    // The owner makes room, and says so.
    filler.pop_back();
    queue->Resume(true);
    const AcceptQueue::Taken taken = loopback.Next(*queue);
    const Descriptor connection(taken.connection.fd);
    EXPECT_EQ(taken.connection.peer.HostText(), "127.0.0.2");

    // That took the last, and with no room to be made the next is dropped; the one after it is taken.
    loopback.Connect(dropped, 3);
    ASSERT_TRUE(BecomesReadable(queue->Fd()));
    ASSERT_TRUE(queue->IsOutOfDescriptors());
    EXPECT_TRUE(loopback.SystemHoldsOne());
    queue->Resume(false);
    EXPECT_TRUE(HasEnded(dropped));
    EXPECT_FALSE(queue->IsOutOfDescriptors());
    filler.clear();
    const Descriptor later = loopback.ConnectFrom(4);
    EXPECT_EQ(loopback.Next(*queue).connection.peer.HostText(), "127.0.0.4");
}

TEST(AcceptQueue, StoppingClosesTheConnectionsThatItHoldsAndLeavesTheListenerOpen) {
    const LoopbackPort loopback;
    const std::unique_ptr<AcceptQueue> queue = AcceptQueue::Start(loopback.listener.Get(), 8);
    ASSERT_TRUE(queue);
    const Descriptor first = loopback.ConnectFrom(2);
    const Descriptor second = loopback.ConnectFrom(3);
    ASSERT_TRUE(BecomesReadable(queue->Fd()));
    for (int wait = 0; wait < 1000 && loopback.SystemHoldsOne(); ++wait) std::this_thread::sleep_for(1ms);

    const Descriptor wake = queue->Stop();
    EXPECT_TRUE(wake.IsOpen()) << "for its owner to close";
    EXPECT_FALSE(queue->Stop().IsOpen());
    EXPECT_TRUE(HasEnded(first));
    EXPECT_TRUE(HasEnded(second));
    EXPECT_FALSE(AcceptQueue::AnyHasWaiting());

    const Descriptor after = loopback.ConnectFrom(4);
    EXPECT_TRUE(BecomesReadable(loopback.listener.Get()));
}

}  // namespace
}  // namespace orvak::platform
