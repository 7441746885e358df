#include "platform/io/socket_owner.h"

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <string_view>

#include "platform/io/descriptor.h"
#include "platform/io/sockets.h"

namespace orvak::platform {
namespace {

constexpr uid_t kOtherUser = 65534;
constexpr int kLingerSeconds = 1;

enum class PeerUser { kOwn, kOther };
/// What the peer has done with its socket by the time the listener asks whose it is.
enum class PeerSocket {
    kHeld,
    kClosed,
    /// Closed and gone, its port then taken by a listener of the own user.
    kGoneAndPortReused,
};

struct Peer {
    std::string_view name;
    const char* from;
    PeerUser user;
    PeerSocket socket;
    bool isOwnUsersLocalPeer;

    friend void PrintTo(const Peer& peer, std::ostream* out) { *out << peer.name; }
};

const Peer kPeers[] = {
    {"OwnProgram", "127.0.0.1", PeerUser::kOwn, PeerSocket::kHeld, true},
    {"OwnProgramFromAnotherLoopbackAddress", "127.0.0.2", PeerUser::kOwn, PeerSocket::kHeld, false},
    {"OwnProgramThatHasLetGo", "127.0.0.1", PeerUser::kOwn, PeerSocket::kClosed, false},
    {"OtherUsersProgram", "127.0.0.1", PeerUser::kOther, PeerSocket::kHeld, false},
    // Its socket waits out its last packets under root's name, whoever made it.
    {"OtherUsersProgramThatHasLetGo", "127.0.0.1", PeerUser::kOther, PeerSocket::kClosed, false},
    // The system, finding no connection with those two ends, names whatever listens at the peer's end instead.
    {"OtherUsersProgramWhosePortTheOwnUserNowListensOn", "127.0.0.1", PeerUser::kOther, PeerSocket::kGoneAndPortReused,
     false},
};

/// A socket that `user` holds, as a program of that user makes it. Only a process with the right to act as any user
/// can make one for another.
Descriptor SocketOf(PeerUser user) {
    const auto before = static_cast<uid_t>(setfsuid(user == PeerUser::kOther ? kOtherUser : geteuid()));
    Descriptor made(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    setfsuid(before);
    return made;
}

void ConnectFrom(const Descriptor& peer, const char* from, uint16_t port) {
    const sockaddr_in source{.sin_family = AF_INET, .sin_addr = {inet_addr(from)}};
    const sockaddr_in target{.sin_family = AF_INET, .sin_port = htons(port), .sin_addr = {htonl(INADDR_LOOPBACK)}};
    ASSERT_EQ(bind(peer.Get(), reinterpret_cast<const sockaddr*>(&source), sizeof source), 0);
    ASSERT_EQ(connect(peer.Get(), reinterpret_cast<const sockaddr*>(&target), sizeof target), 0);
}

/// Whether the far end's close has reached `fd`.
bool SeesEnd(int fd) {
    pollfd watched{.fd = fd, .events = POLLIN};
    uint8_t byte = 0;
    return poll(&watched, 1, 10000) > 0 && Read(fd, {&byte, 1}).outcome == Transfer::Outcome::kEnded;
}

class SocketOwner : public testing::TestWithParam<Peer> {};

TEST_P(SocketOwner, OnlyAProgramOfTheOwnUserOnTheLocalAddressIsTheOwnUsers) {
    const Peer& peer = GetParam();
    if (peer.user == PeerUser::kOther && geteuid() != 0) GTEST_SKIP() << "only root can act as another user";
    const Descriptor listener(*Listen({*ParseDottedHost("127.0.0.1"), 0}));
    Descriptor connecting = SocketOf(peer.user);
    ConnectFrom(connecting, peer.from, LocalAddress(listener.Get())->port);
    std::optional<AcceptedSocket> accepted;
    for (int tries = 0; !accepted && tries < 1000; ++tries) {
        accepted = Accept(listener.Get());
        if (!accepted) usleep(1000);
    }
    ASSERT_TRUE(accepted);
    const Descriptor near(accepted->fd);
    Descriptor reusing;
    if (peer.socket == PeerSocket::kGoneAndPortReused) {
        // Its last packets are waited out within a second.
        ASSERT_EQ(setsockopt(connecting.Get(), IPPROTO_TCP, TCP_LINGER2, &kLingerSeconds, sizeof kLingerSeconds), 0);
    }
    if (peer.socket != PeerSocket::kHeld) {
        const uint16_t port = LocalAddress(connecting.Get())->port;
        connecting = Descriptor();
        ASSERT_TRUE(SeesEnd(near.Get()));
        if (peer.socket == PeerSocket::kGoneAndPortReused) {
            sleep(kLingerSeconds + 1);
            reusing = Descriptor(*Listen({*ParseDottedHost(peer.from), port}));
        }
    }

    EXPECT_EQ(IsLocalPeerOfOwnUser(near.Get()), peer.isOwnUsersLocalPeer);
    const std::optional<uid_t> owner = LoopbackPeerOwner(near.Get());
    if (peer.socket != PeerSocket::kHeld) {
        EXPECT_EQ(owner, std::nullopt);
    } else {
        EXPECT_EQ(owner, peer.user == PeerUser::kOther ? kOtherUser : geteuid());
    }
}

INSTANTIATE_TEST_SUITE_P(Peers, SocketOwner, testing::ValuesIn(kPeers),
                         [](const testing::TestParamInfo<Peer>& info) { return std::string(info.param.name); });

/// The connection that a listener on every address takes, as the peer at its far end sees it.
std::optional<AcceptedSocket> AcceptWithin(int listener) {
    for (int tries = 0; tries < 1000; ++tries) {
        if (std::optional<AcceptedSocket> accepted = Accept(listener)) return accepted;
        usleep(1000);
    }
    return std::nullopt;
}

TEST(ConnectionsChosenByAWorld, ReachThisMachineByNoSpellingOfItAsTheOwnUsersProgram) {
    const Descriptor listener(*Listen({SocketAddress::kAnyHost, 0}));
    const uint16_t port = LocalAddress(listener.Get())->port;
    const struct {
        const char* to;
        Source source;
        const char* from;
    } cases[] = {
        {"127.0.0.1", Source::kWorldsLoopback, "127.0.0.2"},
        {"127.1", Source::kWorldsLoopback, "127.0.0.2"},
        {"2130706433", Source::kWorldsLoopback, "127.0.0.2"},
        {"127.9.9.9", Source::kWorldsLoopback, "127.0.0.2"},
        // No address at all is this machine too.
        {"0", Source::kWorldsLoopback, "127.0.0.2"},
        {"127.0.0.1", Source::kSystemsChoice, "127.0.0.1"},
    };
    for (const auto& [to, source, from] : cases) {
        const Descriptor connecting(*Connect({*ParseDottedHost(to), port}, source));
        const std::optional<AcceptedSocket> accepted = AcceptWithin(listener.Get());
        ASSERT_TRUE(accepted) << to;
        const Descriptor near(accepted->fd);
        EXPECT_EQ(accepted->peer.HostText(), from) << to;
        EXPECT_EQ(IsLocalPeerOfOwnUser(near.Get()), source == Source::kSystemsChoice) << to;
    }
}

}  // namespace
}  // namespace orvak::platform
