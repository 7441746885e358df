/*
 * Wraps the system's IPv4 socket calls so that failure comes back as an empty optional, a Transfer
 * outcome or an error number. Connect and Listen create sockets through NewSocket and, once every
 * step has succeeded, release the plain descriptor to the caller. Accept loops over TryAccept and
 * falls back on DropNextConnection, which spends the reserved descriptor that Listen has renewed.
 * That reserve is the one piece of state the functions share. Addresses stay in the machine's byte
 * order until ToNative and FromNative convert them at the system calls.
 */
#include "platform/io/sockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "platform/io/descriptor.h"

namespace orvak::platform {
namespace {

// Passed to accept4 as well as to socket, because an accepted socket does not inherit these flags
// from its listener on Linux.
constexpr int kSocketFlags = SOCK_NONBLOCK | SOCK_CLOEXEC;
constexpr int kBlockingLingerSeconds = 3000;

// Repeats a call that a signal interrupted. The errno of the last attempt is left for the caller
// to read. Connect does without it, since an interrupted connect carries on by itself.
template <typename Call>
auto Uninterrupted(Call call) {
    auto result = call();
    while (result < 0 && errno == EINTR) result = call();
    return result;
}

// The option's length is taken from the type of the value, so callers must pass exactly the type
// that the system expects, such as int or linger.
template <typename Value>
void SetOption(int fd, int level, int option, Value value) {
    setsockopt(fd, level, option, &value, sizeof value);
}

sockaddr_in ToNative(const SocketAddress& address) {
    return {.sin_family = AF_INET, .sin_port = htons(address.port), .sin_addr = {htonl(address.host)}};
}

SocketAddress FromNative(const sockaddr_in& native) {
    return {ntohl(native.sin_addr.s_addr), ntohs(native.sin_port)};
}

sockaddr* Generic(sockaddr_in& native) {
    return reinterpret_cast<sockaddr*>(&native);
}

// The ask parameter is getsockname or getpeername, which share a signature. A peer asked of an
// unconnected socket makes the call fail and gives nothing, as does an address of another family.
std::optional<SocketAddress> AskAddress(int fd, int (*ask)(int, sockaddr*, socklen_t*)) {
    sockaddr_in native{};
    socklen_t size = sizeof native;
    if (ask(fd, Generic(native), &size) != 0 || native.sin_family != AF_INET) return std::nullopt;
    return FromNative(native);
}

Descriptor NewSocket() {
    return Descriptor(socket(AF_INET, SOCK_STREAM | kSocketFlags, 0));
}

constexpr uint32_t kLoopbackNet = 0x7F000000;
constexpr uint32_t kLoopbackMask = 0xFF000000;

/// Binds the socket's own end to the address, leaving its port to be chosen as it connects: the ports of the address
/// are not used up by sockets that are not connected yet.
bool LeaveFrom(int fd, uint32_t host) {
    // Must come before the bind, which would otherwise pick a port at once for port 0.
    SetOption(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, 1);
    sockaddr_in native = ToNative({host, 0});
    return bind(fd, Generic(native), sizeof native) == 0;
}

/// Held in reserve, so that a connection can be taken and dropped when there is no other descriptor to be had.
Descriptor& ReservedDescriptor() {
    static Descriptor spare;
    return spare;
}

void RenewReservedDescriptor() {
    // A reserve that is still open is kept, so calling this for each new listener costs nothing
    // more.
    if (!ReservedDescriptor().IsOpen()) ReservedDescriptor() = SpareDescriptor();
}

// Reads errno, so it must run directly after the call that failed.
Transfer Failure() {
    return {errno == EAGAIN ? Transfer::Outcome::kWouldBlock : Transfer::Outcome::kFailed};
}

}  // namespace

bool IsThisMachine(uint32_t host) {
    return host == SocketAddress::kAnyHost || (host & kLoopbackMask) == kLoopbackNet;
}

std::string SocketAddress::HostText() const {
    const in_addr native{htonl(host)};
    char text[INET_ADDRSTRLEN];
    return inet_ntop(AF_INET, &native, text, sizeof text);
}

// Copies the text because inet_aton needs a terminating null, which a view may lack. Shortened
// forms are accepted too: 127.1 gives 0x7F000001, the same host as 127.0.0.1.
std::optional<uint32_t> ParseDottedHost(std::string_view text) {
    in_addr native{};
    if (inet_aton(std::string(text).c_str(), &native) == 0) return std::nullopt;
    return ntohl(native.s_addr);
}

std::optional<int> Connect(const SocketAddress& address, Source source) {
    Descriptor fd = NewSocket();
    if (!fd.IsOpen()) return std::nullopt;
    // The source address has to be bound before connecting. Hosts beyond this machine skip this,
    // whatever the source, and leave from the address that the system chooses.
    if (source == Source::kWorldsLoopback && IsThisMachine(address.host) && !LeaveFrom(fd.Get(), kWorldsLoopbackHost)) {
        return std::nullopt;
    }
    sockaddr_in native = ToNative(address);
    // An interrupted attempt goes on in the background, just as one in progress does.
    if (connect(fd.Get(), Generic(native), sizeof native) != 0 && errno != EINPROGRESS && errno != EINTR) {
        return std::nullopt;
    }
    return fd.Release();
}

std::optional<int> Listen(const SocketAddress& address) {
    RenewReservedDescriptor();
    Descriptor fd = NewSocket();
    if (!fd.IsOpen()) return std::nullopt;
    // Lets the port be bound again while old connections of an earlier listener linger in
    // TIME_WAIT.
    SetOption(fd.Get(), SOL_SOCKET, SO_REUSEADDR, 1);
    sockaddr_in native = ToNative(address);
    if (bind(fd.Get(), Generic(native), sizeof native) != 0 || listen(fd.Get(), SOMAXCONN) != 0) return std::nullopt;
    return fd.Release();
}

std::optional<AcceptedSocket> Accept(int listener, const std::function<bool()>& makeRoom) {
    for (;;) {
        bool outOfDescriptors = false;
        if (std::optional<AcceptedSocket> accepted = TryAccept(listener, outOfDescriptors)) return accepted;
        if (!outOfDescriptors) return std::nullopt;
        // Each success of makeRoom leads to another attempt. An empty function or a false answer
        // ends the loop, and the waiting connection is dropped.
        if (!makeRoom || !makeRoom()) break;
    }
    DropNextConnection(listener, ReservedDescriptor());
    return std::nullopt;
}

std::optional<AcceptedSocket> TryAccept(int listener, bool& outOfDescriptors) {
    sockaddr_in native{};
    socklen_t size = sizeof native;
    const int fd = Uninterrupted([&] { return accept4(listener, Generic(native), &size, kSocketFlags); });
    // Evaluated before anything else can change errno. Other failures, an empty queue among them,
    // leave the flag false, so Accept returns without dropping anyone.
    outOfDescriptors = fd < 0 && (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM);
    if (fd < 0) return std::nullopt;
    return AcceptedSocket{fd, FromNative(native)};
}

void DropNextConnection(int listener, Descriptor& spare) {
    // Closing the spare first frees the slot that accept4 needs; only after the taken connection
    // is closed can the spare be opened again.
    spare.Close();
    Descriptor(accept4(listener, nullptr, nullptr, kSocketFlags)).Close();
    spare = SpareDescriptor();
}

Descriptor SpareDescriptor() {
    return Descriptor(open("/dev/null", O_RDONLY | O_CLOEXEC));
}

Transfer Read(int fd, std::span<uint8_t> buffer) {
    const ssize_t count = Uninterrupted([&] { return recv(fd, buffer.data(), buffer.size(), 0); });
    if (count < 0) return Failure();
    // A count of zero means the peer ended its output only if there was room to read into; an
    // empty buffer yields kMoved with a count of 0.
    if (count == 0 && !buffer.empty()) return {Transfer::Outcome::kEnded};
    return {.count = static_cast<size_t>(count)};
}

// May take fewer bytes than offered, so the caller continues from count. MSG_NOSIGNAL turns a
// write to a closed connection into kFailed instead of SIGPIPE.
Transfer Write(int fd, std::span<const uint8_t> bytes) {
    const ssize_t count = Uninterrupted([&] { return send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); });
    return count < 0 ? Failure() : Transfer{.count = static_cast<size_t>(count)};
}

bool HasUnreadInput(int fd) {
    int count = 0;
    return ioctl(fd, FIONREAD, &count) == 0 && count > 0;
}

bool HasUndeliveredOutput(int fd) {
    // The system counts what it has sent and the peer has not acknowledged, as well as what it has yet to send.
    int count = 0;
    return ioctl(fd, TIOCOUTQ, &count) == 0 && count > 0;
}

std::chrono::milliseconds WaitedToBeAccepted(int fd) {
    tcp_info info{};
    socklen_t size = sizeof info;
    // The system reports how much of the structure it filled in, and the field counts only if it
    // lies wholly within that size.
    const bool known = getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) == 0 &&
                       size >= offsetof(tcp_info, tcpi_last_data_sent) + sizeof info.tcpi_last_data_sent;
    return std::chrono::milliseconds(known ? info.tcpi_last_data_sent : 0);
}

void ShutdownSend(int fd) {
    shutdown(fd, SHUT_WR);
}

void Close(int fd) {
    Descriptor(fd).Close();
}

void Reset(int fd) {
    // Lingering for zero seconds makes the close discard unsent output and send a reset.
    SetOption(fd, SOL_SOCKET, SO_LINGER, linger{.l_onoff = 1, .l_linger = 0});
    Close(fd);
}

void SetNoDelay(int fd, bool noDelay) {
    // Widened to int, because a bool would pass a length of one byte.
    SetOption(fd, IPPROTO_TCP, TCP_NODELAY, int{noDelay});
}

void SetUnsentLimit(int fd, std::optional<size_t> bytes) {
    // Zero stands for the system's own.
    const int limit = bytes ? static_cast<int>(std::clamp<size_t>(*bytes, 1, INT_MAX)) : 0;
    SetOption(fd, IPPROTO_TCP, TCP_NOTSENT_LOWAT, limit);
}

void SetBlocking(int fd, bool blocking) {
    int nonBlocking = !blocking;
    ioctl(fd, FIONBIO, &nonBlocking);
    // While blocking, a close may wait up to 3000 seconds, or 50 minutes; going back to
    // non-blocking switches lingering off again.
    SetOption(fd, SOL_SOCKET, SO_LINGER, blocking ? linger{1, kBlockingLingerSeconds} : linger{});
}

std::optional<SocketAddress> LocalAddress(int fd) {
    return AskAddress(fd, getsockname);
}

std::optional<SocketAddress> PeerAddress(int fd) {
    return AskAddress(fd, getpeername);
}

int TakeError(int fd) {
    int error = 0;
    socklen_t size = sizeof error;
    // When the query itself fails, its own errno is returned, so a bad descriptor does not look
    // like success.
    return getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 ? error : errno;
}

}  // namespace orvak::platform
