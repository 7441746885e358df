/*
 * Gives a test the raw end of a connection while the code under test runs in the same process. The
 * waits go through PumpUntil, which turns the main event loop, so the other end can answer on the
 * very thread that waits. WirePeer owns a non-blocking descriptor; HasEnded moves what has come
 * into `received`, and the Receive methods hand that over whole.
 */
#include "support/sockets.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/socket.h>

#include <array>
#include <chrono>
#include <future>
#include <utility>

#include "platform/io/accept_queue.h"
#include "platform/io/event_loop.h"

namespace orvak::test {
namespace {

using namespace std::chrono_literals;
using Outcome = platform::Transfer::Outcome;

int NewSocket() {
    return socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

// The default argument makes a new socket for each call that gives none. The source port stays 0,
// so the system picks it and the bind fixes only the address.
int ConnectFrom(const char* from, uint16_t port, int fd = NewSocket()) {
    const sockaddr_in source{.sin_family = AF_INET, .sin_addr = {inet_addr(from)}};
    const sockaddr_in target{.sin_family = AF_INET, .sin_port = htons(port), .sin_addr = {htonl(INADDR_LOOPBACK)}};
    EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&source), sizeof source), 0);
    EXPECT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target), 0);
    return fd;
}

}  // namespace

bool PumpUntil(const std::function<bool()>& condition) {
    const platform::MonotonicTime deadline = platform::MonotonicNow() + 60s;
    while (!condition()) {
        if (platform::MonotonicNow() > deadline) return false;
        platform::EventLoop::Main().RunOnce(1ms);
    }
    return true;
}

void PumpUntilIdle() {
    // A port whose connections a thread takes may have one that the loop has yet to hear of.
    const auto isIdle = [] {
        // The condition turns the loop itself; the queues are asked only after a turn that reports
        // no work.
        return !platform::EventLoop::Main().RunOnce(0ms) && !platform::AcceptQueue::AnyHasWaiting();
    };
    EXPECT_TRUE(PumpUntil(isIdle)) << "the event loop is spinning";
}

ShellResult RunShellWhilePumping(const std::string& command) {
    // The command needs a thread of its own, because this one must keep turning the loop that the
    // command talks to.
    std::future<ShellResult> result = std::async(std::launch::async, RunShell, command);
    EXPECT_TRUE(PumpUntil([&result] { return result.wait_for(0s) == std::future_status::ready; }));
    return result.get();
}

WirePeer::WirePeer(uint16_t port, const char* from) : WirePeer(ConnectFrom(from, port), nullptr) {}

WirePeer WirePeer::OfUser(uint16_t port, uid_t user) {
    // A socket belongs to the user whose rights its thread used to make it.
    const auto before = static_cast<uid_t>(setfsuid(user));
    const int fd = NewSocket();
    // The rights go back before the connect, since the socket's owner was settled when it was
    // made.
    setfsuid(before);
    return WirePeer(ConnectFrom(kLocalHostAddress, port, fd), nullptr);
}

// The nullptr only tells this constructor from the one that takes a port. ConnectFrom has already
// connected in blocking mode, so its connect could finish in place.
WirePeer::WirePeer(int fd, std::nullptr_t) : fd(fd) {
    platform::SetBlocking(fd, false);
    platform::SetNoDelay(fd, true);
}

WirePeer WirePeer::AcceptFrom(SocketId listener) {
    SocketId accepted = kNoSocket;
    EXPECT_TRUE(
        PumpUntil([&] { return (accepted = SocketLib::Instance().AcceptClientSocket(listener)) != kNoSocket; }));
    return WirePeer(accepted, nullptr);
}

WirePeer::~WirePeer() {
    platform::Close(fd);
}

void WirePeer::Send(std::string_view bytes) {
    EXPECT_TRUE(PumpUntil([&] {
        const platform::Transfer written = platform::Write(fd, AsBytes(bytes));
        // A write may take only part: if 4 of 10 bytes go out, the next try starts at the fifth.
        bytes.remove_prefix(written.count);
        return bytes.empty() || written.outcome == Outcome::kFailed;
    }));
}

void WirePeer::Trickle(std::string_view bytes) {
    for (const char& byte : bytes) {
        Send({&byte, 1});
        PumpUntilIdle();
    }
}

void WirePeer::EndOutput() {
    platform::ShutdownSend(fd);
}

void WirePeer::Reset() {
    // The descriptor leaves the object first, so the destructor does not close a number that
    // another socket may have by then.
    platform::Reset(std::exchange(fd, kNoSocket));
}

bool WirePeer::HasEnded() {
    std::array<uint8_t, 64 * 1024> buffer;
    while (!ended) {
        const platform::Transfer read = platform::Read(fd, buffer);
        if (read.outcome == Outcome::kWouldBlock) break;
        received += AsText(buffer).substr(0, read.count);
        // Bytes are kept before the outcome is judged. A failure counts as an end just as a close
        // does, and `ended` stays set.
        ended = read.outcome != Outcome::kMoved;
    }
    return ended;
}

std::string WirePeer::ReceiveWhen(const std::function<bool()>& enough) {
    // HasEnded comes first because it does the reading; `enough` then looks at fresh bytes. After
    // an end the result may be shorter than asked for.
    EXPECT_TRUE(PumpUntil([&] { return HasEnded() || enough(); }));
    return std::exchange(received, {});
}

std::string WirePeer::Receive(size_t atLeast) {
    return ReceiveWhen([&] { return received.size() >= atLeast; });
}

std::string WirePeer::ReceiveUntil(std::string_view mark) {
    return ReceiveWhen([&] { return received.find(mark) != std::string::npos; });
}

std::string WirePeer::ReceiveToEnd() {
    return ReceiveWhen([] { return false; });
}

}  // namespace orvak::test
