#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/io/descriptor.h"

/// TCP over IPv4. Sockets begin non-blocking, are not inherited by child programs and never raise a signal.
namespace orvak::platform {

struct SocketAddress {
    static constexpr uint32_t kAnyHost = 0;

    uint32_t host = kAnyHost;  ///< In the machine's byte order.
    uint16_t port = 0;

    /// Dotted.
    std::string HostText() const;
    bool operator==(const SocketAddress&) const = default;
};

/// Nothing for a text that is not a numeric address.
std::optional<uint32_t> ParseDottedHost(std::string_view text);

/// A connection to any loopback address, or to no address at all, reaches this machine itself.
bool IsThisMachine(uint32_t host);

/// What a read or a write achieved.
struct Transfer {
    enum class Outcome { kMoved, kWouldBlock, kEnded, kFailed };

    Outcome outcome = Outcome::kMoved;
    size_t count = 0;
};

struct AcceptedSocket {
    int fd;
    SocketAddress peer;
};

/// Where a connection to this machine itself leaves from. A peer of this machine counts as a program of the user's own
/// only from 127.0.0.1 (socket_owner.h).
enum class Source : uint8_t {
    /// `kWorldsLoopbackHost`: what the user's programs connect to for a world, to an address or with content that the
    /// world chose (a fetch, the redirect that it is led to, the archive that a world names), has the world's standing
    /// and never the user's, whichever of the machine's names or spellings the world gave for it.
    kWorldsLoopback,
    /// 127.0.0.1, as the system chooses: the user's own program acting for the user, or a link whose peer judges it by
    /// what it proves and not by where it comes from.
    kSystemsChoice,
};

/// 127.0.0.1.
inline constexpr uint32_t kLoopbackHost = 0x7F000001;
/// The loopback address of `Source::kWorldsLoopback`.
inline constexpr uint32_t kWorldsLoopbackHost = 0x7F000002;

/// Starts connecting. The socket turns writable when the attempt is over, and `TakeError` tells how it went. Nothing
/// when a connection to this machine cannot leave from where `source` says.
std::optional<int> Connect(const SocketAddress& address, Source source = Source::kWorldsLoopback);
/// Port 0 picks a free one.
std::optional<int> Listen(const SocketAddress& address);
/// Nothing when no connection is waiting. A process that is out of descriptors (or memory) has `makeRoom` close one of
/// its own and tries again, for as long as that answers true; when it cannot, it drops the caller, who would otherwise
/// keep the listener ready for ever.
std::optional<AcceptedSocket> Accept(int listener, const std::function<bool()>& makeRoom = {});
/// One attempt, for a caller that makes room in its own way: nothing when no connection is waiting, and nothing with
/// `outOfDescriptors` set when there is no descriptor, or no memory, for the one that is.
std::optional<AcceptedSocket> TryAccept(int listener, bool& outOfDescriptors);
/// Takes the next connection and closes it at once, giving `spare` up for the moment to have a descriptor for it: what
/// a process that is out of them does with a connection that it cannot keep. `spare` is open again afterwards.
void DropNextConnection(int listener, Descriptor& spare);
/// A descriptor to hold in reserve for `DropNextConnection`.
Descriptor SpareDescriptor();

Transfer Read(int fd, std::span<uint8_t> buffer);
Transfer Write(int fd, std::span<const uint8_t> bytes);
bool HasUnreadInput(int fd);
/// How long a connection that has just been accepted waited in the system's queue: the time since the system last sent
/// anything on it, which is when it made the connection as long as nothing has been written since. Zero where the
/// system cannot tell.
std::chrono::milliseconds WaitedToBeAccepted(int fd);
/// Whether some of what was written, or the end of the output, has yet to be acknowledged by the peer.
bool HasUndeliveredOutput(int fd);

void ShutdownSend(int fd);
/// What has been written is still delivered.
void Close(int fd);
/// Closes, and makes the peer see a broken connection.
void Reset(int fd);

void SetNoDelay(int fd, bool noDelay);
/// The system takes no more from the program while more than `bytes` of what it took wait to be sent, and the socket is
/// writable only once fewer do: what a peer leaves unread then rests in its own buffers, and but these few bytes here.
/// Nothing gives the system's own limit back.
void SetUnsentLimit(int fd, std::optional<size_t> bytes);
/// Closing a blocking socket waits for its output to be delivered.
void SetBlocking(int fd, bool blocking);

std::optional<SocketAddress> LocalAddress(int fd);
std::optional<SocketAddress> PeerAddress(int fd);
/// The socket's pending error number, which this clears; 0 when there is none.
int TakeError(int fd);

}  // namespace orvak::platform
