// The bytes of one connection to a game port on this machine, which ends after them: frames, big and compressed ones,
// and the first lines of the other protocols, read by the link as they arrive.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <vector>

#include "harness/fuzz_input.h"
#include "net/links/server_socket.h"
#include "platform/clocks.h"
#include "platform/io/event_loop.h"

namespace orvak {
namespace {

using namespace std::chrono_literals;

/// Counts what arrives, and makes one of its kind for each connection.
struct CountingLink final : ClientSocket {
    void HandleMsg(NetMsg&) override { ++messages; }
    ClientSocket* CreateLink(LinkIndex, ServerSocket&) override { return made.emplace_back(new CountingLink).Get(); }

    std::vector<RefPtr<CountingLink>> made;
    size_t messages = 0;
};

int ConnectTo(uint16_t port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in target{.sin_family = AF_INET, .sin_port = htons(port), .sin_addr = {htonl(INADDR_LOOPBACK)}};
    if (connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0) return fd;
    close(fd);
    return -1;
}

void Pump(const std::function<bool()>& done, platform::MonotonicTime deadline) {
    while (!done() && platform::MonotonicNow() < deadline) platform::EventLoop::Main().RunOnce(1ms);
}

}  // namespace
}  // namespace orvak

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvak;
    static CountingLink prototype;
    static ServerSocket port(&prototype);
    static const uint16_t number = port.Open(0, kLocalHostAddress);
    const int peer = ConnectTo(number);
    if (peer < 0) return 0;
    for (size_t sent = 0; sent < size;) {
        const ssize_t count = send(peer, data + sent, size - sent, MSG_NOSIGNAL);
        if (count <= 0) break;
        sent += static_cast<size_t>(count);
    }
    shutdown(peer, SHUT_WR);
    const platform::MonotonicTime deadline = platform::MonotonicNow() + 2s;
    Pump([] { return !prototype.made.empty(); }, deadline);
    Pump([] { return prototype.made.empty() || prototype.made.back()->State() == LinkState::kClosed; }, deadline);
    for (const RefPtr<CountingLink>& link : prototype.made) link->Abort();
    prototype.made.clear();
    close(peer);
    return 0;
}
