/*
 * Drives the socket library and its event loop through one shared log. The text callback set by
 * `Init` and the lookup callbacks append to the same vector, so an exact match checks the order of
 * notices and answers as well as their wording.
 */
#include "net/links/socket_lib.h"

#include <gmock/gmock.h>

#include <algorithm>

#include "platform/io/event_loop.h"
#include "support/temp_folder.h"

namespace orvak {
namespace {

using testing::ElementsAre;

struct Sockets : testing::Test {
    Sockets() {
        sockets.Init([this](const char* text) { log.push_back(text ? text : "idle"); });
    }

    SocketLib::LookupCallback NoteAddress() {
        return [this](std::optional<SocketAddress> found) { log.push_back(found ? found->HostText() : "failed"); };
    }

    // Declared before `sockets`, which is built on a reference to it.
    platform::EventLoop loop;
    SocketLib sockets{loop};
    std::vector<std::string> log;
};

TEST_F(Sockets, LookUpsAreShownAnsweredAndCancelled) {
    sockets.GetSocketAddress("localhost", "80", NoteAddress());
    EXPECT_EQ(sockets.GetSocketAddress("localhost", "80", NoteAddress()), kNoLookup);
    sockets.Event_cancel_nslookup();
    EXPECT_THAT(log, ElementsAre("Looking up localhost", "127.0.0.1", "idle", "failed"));

    sockets.GetSocketAddress("localhost", "80", NoteAddress(), this);
    sockets.UnregisterSocketCallbackByData(this);
    // The wait below counts to three from the new lookup alone. An answer to the unregistered one
    // would add an entry and break the exact match.
    log.clear();
    sockets.GetSocketAddress("localhost", "80", NoteAddress());
    while (log.size() < 3) sockets.WaitForSocketIO(SocketLib::kNoTimeLimit);
    EXPECT_THAT(log, ElementsAre("Looking up localhost", "idle", "127.0.0.1"));
}

TEST_F(Sockets, AConnectionAttemptIsShownAndCanBeCancelled) {
    uint16_t port = 0;
    const SocketId listener = sockets.OpenServerSocket(port, kLocalHostAddress);
    // The first call writes the port it got into its argument, so this attempt works on a copy and
    // `port` still names the listener.
    uint16_t samePort = port;
    EXPECT_EQ(sockets.OpenServerSocket(samePort, kLocalHostAddress), kNoSocket);

    sockets.OpenClientSocket({*platform::ParseDottedHost(kLocalHostAddress), port}, "home",
                             [this](SocketId socket) { log.push_back(std::to_string(socket)); });
    sockets.Event_cancel_connect();
    EXPECT_FALSE(loop.RunOnce({}));
    EXPECT_EQ(log.front(), "Connecting to home");
    EXPECT_EQ(log.back(), "-1");
    sockets.CloseSocket(listener);
}

TEST_F(Sockets, ABusyLoopbackDoesNotHoldTheLoopForEver) {
    int calls = 0;
    // The handler never closes or unregisters the loopback, so only the library's own bound ends
    // `ProcessLoopbacks`.
    sockets.RegisterSocketCallback(sockets.OpenLoopbackSocket(), SocketEvent::kRead, {},
                                   [&](SocketId, SocketEvents) { ++calls; });
    sockets.ProcessLoopbacks();
    EXPECT_EQ(calls, 1001);
}

TEST_F(Sockets, TheLogKeepsItsLatestLinesUntilItHasAFile) {
    const test::TempFolder folder;
    for (int i = 0; i <= 50; ++i) sockets.LogPrintf("line %d\n", i);
    sockets.SetLogging(folder.Path("log"));
    sockets.LogPrintf("last\n");
    const std::string text = folder.Read("log");
    EXPECT_EQ(std::ranges::count(text, '\n'), 51);
    EXPECT_THAT(text, testing::MatchesRegex("\\(..:..:..\\) line 1\n.*last\n"));
}

}  // namespace
}  // namespace orvak
