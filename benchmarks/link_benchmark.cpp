// Small messages over a link should take at most three times as long as the same writes over a bare socket, and a
// thousand links open at once should cost no more for each message than a hundred.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <array>
#include <deque>
#include <string>

#include "net/links/server_socket.h"
#include "platform/io/event_loop.h"

namespace orvak {
namespace {

// Compares small messages sent through the link classes with plain writes over a loopback socket.
// Both ends of every link live in this process, so one event loop serves sender and receiver, and
// a turn ends once the shared count of received messages catches up with the count sent. The
// bare-socket case runs a like turn without the event loop.
constexpr size_t kBodySize = 32;
constexpr size_t kMessagesPerTurn = 50;

// Links made for accepted connections share their prototype's counter by reference, so the counter
// must outlive them all.
struct CountingLink : ClientSocket {
    explicit CountingLink(size_t& count) : count(count) {}
    void HandleMsg(NetMsg&) override { ++count; }
    ClientSocket* CreateLink(LinkIndex, ServerSocket&) override { return new CountingLink(count); }

    size_t& count;
};

// Raises the soft limit to the hard one for the whole process. With both ends here, 1,000 links
// need at least 2,000 descriptors, more than the common soft limit of 1,024.
void AllowManyDescriptors() {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
}

void SendOverLinks(benchmark::State& state, size_t linkCount, size_t messagesPerLink) {
    AllowManyDescriptors();
    platform::EventLoop& loop = platform::EventLoop::Main();
    size_t received = 0;
    CountingLink prototype(received);
    ServerSocket server(&prototype);
    const std::string port = std::to_string(server.Open(0, kLocalHostAddress));
    std::deque<CountingLink> links;
    while (links.size() < linkCount) {
        CountingLink& link = links.emplace_back(received);
        // The wait covers the server's side as well, so accepting is over before timing starts; a
        // link that closes ends the wait.
        link.Connect(kLocalHostAddress, port);
        while (link.IsOpen() && (link.IsConnecting() || server.LinkCount() < links.size())) loop.RunOnce();
        if (!link.IsConnected()) return state.SkipWithError("a link did not connect");
    }

    const NetMsg message(1, std::array<uint8_t, kBodySize>{});
    size_t sent = 0;
    for (auto _ : state) {
        for (CountingLink& link : links) {
            for (size_t i = 0; i < messagesPerLink; ++i) sent += link.SendMsg(message);
        }
        while (received < sent) loop.RunOnce();
    }
    state.SetItemsProcessed(static_cast<int64_t>(received));
}

void SmallMessagesOverOneLink(benchmark::State& state) {
    SendOverLinks(state, 1, kMessagesPerTurn);
}

void OneMessageOverEachLink(benchmark::State& state) {
    SendOverLinks(state, state.range(0), 1);
}

void SameWritesOverABareSocket(benchmark::State& state) {
    const int listener = platform::Listen({*platform::ParseDottedHost(kLocalHostAddress)}).value();
    platform::SetBlocking(listener, true);
    const int writer = platform::Connect(platform::LocalAddress(listener).value()).value();
    const int reader = platform::Accept(listener).value().fd;
    // Without this, small writes could be held back until earlier ones are acknowledged.
    platform::SetNoDelay(writer, true);

    constexpr size_t kFrameSize = kFrameHeaderSize + kBodySize;
    std::array<uint8_t, kFrameSize * kMessagesPerTurn> buffer{};
    for (auto _ : state) {
        size_t unread = 0;
        for (size_t i = 0; i < kMessagesPerTurn; ++i) {
            // Only bytes reported as written are awaited below, and the buffer has room for all 50
            // frames in one read.
            unread += platform::Write(writer, std::span(buffer).first(kFrameSize)).count;
        }
        while (unread > 0) unread -= platform::Read(reader, buffer).count;
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kMessagesPerTurn));
    for (const int fd : {reader, writer, listener}) platform::Close(fd);
}

BENCHMARK(SmallMessagesOverOneLink)->Unit(benchmark::kMicrosecond);
BENCHMARK(SameWritesOverABareSocket)->Unit(benchmark::kMicrosecond);
// A turn over 1,000 links carries ten times the messages of one over 100, so compare items per
// second, not time per iteration.
BENCHMARK(OneMessageOverEachLink)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orvak
