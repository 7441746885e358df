/*
 * Checks with connecting peers how the server socket reuses link indexes and limits the links of
 * one address.
 */
#include "net/links/server_socket.h"

#include <gtest/gtest.h>

#include <list>

#include "support/recording_link.h"

namespace orvak {
namespace {

using namespace test;

TEST(ServerSocket, TheIndexOfAClosedLinkIsUsedAgain) {
    LinkPort port;
    EXPECT_EQ(port.Open(0), 0);
    const WirePeer first(port.Port());
    const WirePeer second(port.Port());
    RecordingLink& leaving = port.NextLink();
    EXPECT_EQ(port.NextLink().tableIndex, 1);
    leaving.CloseNow();
    // A closed link keeps its place in the table until the next connection takes index 0, which
    // destroys it.
    EXPECT_EQ(port.GetLink(0), &leaving);

    const WirePeer third(port.Port());
    EXPECT_EQ(port.NextLink().tableIndex, 0);
    EXPECT_TRUE(leaving.IsDestroyed());
    EXPECT_EQ(port.GetLink(kNoLinkIndex), nullptr);
}

TEST(ServerSocket, AnAddressWithTooManyLinksIsBannedUnlessItIsThisMachine) {
    constexpr char kStranger[] = "127.0.0.2";
    LinkPort port;
    std::list<WirePeer> strangers;
    std::list<WirePeer> locals;
    // Runs kMaxLinksPerAddress + 1 times, and these links are all accepted. The stranger's next
    // connection brings the ban, which ends its earlier ones too; this machine opens as many and
    // keeps them.
    for (int i = 0; i <= ServerSocket::kMaxLinksPerAddress; ++i) {
        strangers.emplace_back(port.Port(), kStranger);
        EXPECT_EQ(port.NextLink().GetAddress(), kStranger);
        locals.emplace_back(port.Port());
        port.NextLink();
    }
    locals.emplace_back(port.Port());
    WirePeer(port.Port(), kStranger).ReceiveToEnd();
    for (WirePeer& stranger : strangers) stranger.ReceiveToEnd();
    WirePeer(port.Port(), kStranger).ReceiveToEnd();
    for (WirePeer& local : locals) EXPECT_FALSE(local.HasEnded());
}

}  // namespace
}  // namespace orvak
