/*
 * Starts real servers on the loopback address and checks what becomes of their port: opening
 * before the world runs, moving or closing on the script's request, failing, and shutting down.
 * Scripts reach `OpenPort` through a topic message, and its outcome is read from the server's log.
 * Peers stand in for the other ends: master listeners that receive reports, terminals, strangers
 * and players. What crosses a link arrives only while events are pumped, so the tests wait for a
 * condition before they look at messages.
 */
#include <gmock/gmock.h>

#include <chrono>
#include <thread>

#include "net/links/server_socket.h"
#include "net/protocol/to_server.h"
#include "server/model/hosting/hosting_state.h"
#include "support/recording_link.h"
#include "support/scripted_client.h"
#include "support/sockets.h"
#include "support/stand_in_player.h"
#include "support/stream_peer.h"
#include "support/test_server.h"
#include "utils/strings/format.h"

namespace orvak::server {
namespace {

using test::TestServer;

// `Topic` hands its text to `OpenPort`, so `SendWorldTopicMsg("none")` is a script call whose
// result the log shows as a "Return value" line.
constexpr char kWorld[] = R"(
/world/New()
	world.log << "new on [port]"
/world/Topic(text)
	return OpenPort(text)
)";

TEST(WorldPort, IsOpenBeforeTheWorldStartsAndFollowsOpenPort) {
    TestServer server;
    server.Start(kWorld, {"-ip 127.0.0.1", "-safe"}, "any");
    const uint32_t port = server.GetServerPort();
    ASSERT_NE(port, 0u);
    for (const char* text : {"0", "auto", "none"}) server.SendWorldTopicMsg(text);
    // `New` already prints the final port, so it was open before the world started. "0" and "auto"
    // answer with that same port, and "none" closes it and answers 0.
    EXPECT_EQ(server.log,
              StrFormat("new on %u\nReturn value: %u\nReturn value: %u\nReturn value: 0\n", port, port, port));
    EXPECT_THROW(test::StreamPeer{port}, std::system_error);

    // No TCP port lies above 65535, so this one can never open. The port was already closed by
    // "none", which is why the log's first zero comes before the failure line.
    server.SendWorldTopicMsg("70000");
    EXPECT_THAT(server.log,
                testing::EndsWith(
                    "Return value: 0\nTolvane FAILED to open port 70000 for address 127.0.0.1!\nReturn value: 0\n"));

    // Even a client that has yet to log in hears where the world now is.
    test::StandInPlayer early;
    server.SendWorldTopicMsg("0");
    // The port was closed until here, so "0" has to open one afresh, and the client must be told
    // that number.
    ASSERT_NE(server.GetServerPort(), 0u);
    ASSERT_FALSE(early.Received<to_client::PortChanged>().empty());
    EXPECT_EQ(early.Last<to_client::PortChanged>().value, server.GetServerPort());
}

TEST(WorldPort, ACopyWhosePortFailsToOpenStillReportsToTheWorldThatStartedIt) {
    test::LinkPort<> master;
    TestServer server;
    // The key given with `-slave` comes back as `slaveKey` in the reports sent to the `-master`
    // port.
    server.Start(kWorld, {"-ip 127.0.0.1", StrFormat("-master %u", master.Port()), "-slave 7"}, "any");
    test::RecordingLink& opened = master.NextLink();
    // The link is there before its first message, so `front()` may be read only after this wait.
    ASSERT_TRUE(test::PumpUntil([&] { return !opened.messages.empty(); }));
    const auto first = DecodeMessage<to_server::SlaveReport>(AsBytes(opened.messages.front().second));
    ASSERT_TRUE(first);
    EXPECT_THAT(std::string(first->text), testing::EndsWith(".qxb")) << "the world file it started with";
    server.SendWorldTopicMsg("70000");
    test::RecordingLink& failed = master.NextLink();
    ASSERT_TRUE(test::PumpUntil([&] { return !failed.messages.empty(); }));
    const auto report = DecodeMessage<to_server::SlaveReport>(AsBytes(failed.messages.front().second));
    ASSERT_TRUE(report);
    // A port of 0 tells the starter that opening failed; the report is still sent, over a new
    // link.
    EXPECT_EQ(report->port, 0u);
    EXPECT_EQ(report->slaveKey, 7u);
    EXPECT_EQ(report->text, "") << "a port of the world's own choosing";
}

// The first report goes to the port on the command line. The answer to it names another port, and
// the next report must go there.
TEST(WorldPort, ACopyReportsLaterToThePortThatItsStarterNamed) {
    test::LinkPort<> listener;
    test::LinkPort<> starter;
    TestServer server;
    server.Start(kWorld, {"-ip 127.0.0.1", StrFormat("-master %u", listener.Port()), "-slave 7"}, "any");
    test::RecordingLink& first = listener.NextLink();
    ASSERT_TRUE(test::PumpUntil([&] { return !first.messages.empty(); }));
    first.SendMsg(EncodeMessage(to_client::MasterPortAnswer{starter.Port()}));
    // Without this wait the topic could run before the answer is taken in, and the report would go
    // to the old port.
    ASSERT_TRUE(test::PumpUntil([&] { return hosting.masterAddress.ends_with(StrFormat(":%u", starter.Port())); }));

    server.SendWorldTopicMsg("70000");
    test::RecordingLink& next = starter.NextLink();
    ASSERT_TRUE(test::PumpUntil([&] { return !next.messages.empty(); }));
    const auto report = DecodeMessage<to_server::SlaveReport>(AsBytes(next.messages.front().second));
    ASSERT_TRUE(report);
    EXPECT_EQ(report->slaveKey, 7u);
}

TEST(WorldPort, OneThatIsTakenOrNotAllowedKeepsTheWorldFromStarting) {
    ServerSocket other;
    // Asking for port 0 lets the system pick a free one. `other` holds it until the test ends, so
    // it stays taken in each case.
    const std::string taken = std::to_string(other.Open(0, "127.0.0.1"));
    // The log holds the one line, whatever the cause.
    const std::tuple<std::string, std::string, std::string> cases[] = {
        {"any", taken, taken},
        {taken, "any", "0"},
        {taken, "6000", "6000"},
    };
    // The cases are a taken port where any is allowed, any port where only the taken one is
    // allowed, and a port outside the allowed range. With "any" no number was asked for, so the
    // message reports 0.
    for (const auto& [allowed, wanted, reported] : cases) {
        TestServer server;
        server.Start(kWorld, {"-ip 127.0.0.1", "-ports " + allowed}, wanted);
        EXPECT_EQ(server.log, "Tolvane FAILED to open port " + reported + " for address 127.0.0.1!\n");
        EXPECT_TRUE(server.GetShutdownServer());
    }
}

TEST(WorldPort, AnUltrasafeWorldMustAskAndOneWithoutCommandTakesNoTerminals) {
    TestServer server;
    server.Start(kWorld, {"-ip 127.0.0.1", "-ultrasafe"});
    server.OpenServerPort("0", WorldVisibilityEnum::kPublic);
    // The first request was refused, so no port is open; the same request succeeds once permission
    // is granted.
    EXPECT_EQ(server.GetServerPort(), 0u);
    server.grantsPermission = true;
    server.OpenServerPort("0", WorldVisibilityEnum::kPublic);

    // A terminal is refused whether it first presses enter or types a command, and the log says why. One that
    // speaks as a terminal is told why too; bytes that are no terminal's are cut off at once.
    constexpr std::string_view kRefusal =
        "Closed the link of a terminal from 127.0.0.1: this world has no client/Command proc to take what terminals "
        "type.\n";
    constexpr std::string_view kToldWhy =
        "This world takes no players on a terminal: it has no client/Command proc to read what they type. Join it "
        "with pravik instead.\r\n";
    for (const auto& [typed, told] : {std::pair<std::string_view, std::string_view>{"", kToldWhy}, {"look", ""}}) {
        // The whole log is compared below, so lines from opening the port or from the previous
        // round must go first.
        server.log.clear();
        test::StreamPeer terminal(server.GetServerPort());
        terminal.Type(typed);
        EXPECT_TRUE(terminal.AwaitEnd()) << typed;
        EXPECT_EQ(terminal.received, told) << typed;
        EXPECT_EQ(server.log, kRefusal) << typed;
    }
}

TEST(WorldPort, AShutdownWaitsForNoPeerThatHasHadAllItWasSent) {
    constexpr char kGoodbyeWorld[] = R"(
/client/Command(line)
/mob/Login()
	src << "In."
/world/Del()
	world << "Closing."
	..()
)";
    TestServer server;
    server.Start(kGoodbyeWorld, {"-ip 127.0.0.1"}, "0");
    const auto port = static_cast<uint16_t>(server.GetServerPort());
    // Each peer connects from a loopback address of its own, so the server sees two different
    // hosts.
    test::WirePeer stranger(port, "127.0.0.2");
    test::TerminalPeer player(server.GetServerPort(), "127.0.0.3");
    ASSERT_TRUE(player.Await("In."));
    // Once the prompt is here nothing is left to send to the stranger, which is the state the
    // shutdown is timed in.
    ASSERT_THAT(stranger.ReceiveUntil("(Hit enter to continue.)"), testing::HasSubstr("(Hit enter to continue.)"));

    // Neither hangs up: both have been sent all, and have it.
    const auto start = std::chrono::steady_clock::now();
    server.ShutdownWorld();
    ASSERT_TRUE(server.RunToEnd());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    // This line is written by `/world/Del`, during the shutdown itself, so links may close only
    // after it has gone out.
    EXPECT_TRUE(player.Await("Closing."));
    EXPECT_TRUE(player.AwaitEnd());
    EXPECT_TRUE(stranger.HasEnded());
}

TEST(WorldPort, AConnectionsWaitForItsGreetingRunsFromWhenThePortTookItThoughTheWorldWasBusy) {
    TestServer server;
    server.Start("/client/Command(line)\n", {"-ip 127.0.0.1"}, "0");
    test::WirePeer stranger(static_cast<uint16_t>(server.GetServerPort()), "127.0.0.2");
    // Longer than the wait for a greeting, in whole seconds, can be.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));

    // The wait ran out during the sleep, so the prompt is due at once. A wait of a second or more
    // counted from here would break the 900 ms bound.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_THAT(stranger.ReceiveUntil("(Hit enter to continue.)"), testing::HasSubstr("(Hit enter to continue.)"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
}

TEST(WorldPort, APeerThatAskedHearsOnceWhenThePortCloses) {
    test::LinkPort listener;
    TestServer server;
    server.Start(kWorld, {"-ip 127.0.0.1"}, "any");
    // The later request stands.
    for (const auto& request : {to_server::GoodbyeRequest{.token = 1, .port = 1},
                                to_server::GoodbyeRequest{.token = 0xC0FFEE, .port = listener.Port()}}) {
        test::ScriptedClient asker(server.GetServerPort());
        asker.Send(request);
        EXPECT_TRUE(asker.AwaitEnd());
    }
    // Both askers are long gone, so the notice has to go out over a new link to the port that the
    // second request named.
    server.CloseServer();

    test::RecordingLink& notice = listener.NextLink();
    // Waiting for the close, not for the first message, makes the count below final: a second
    // notice would be seen.
    ASSERT_TRUE(test::PumpUntil([&] { return notice.IsClosed(); }));
    ASSERT_EQ(notice.messages.size(), 1u);
    EXPECT_EQ(notice.messages[0].first, ToUnderlying(MessageType::kGoodbyeNotice));
    // The token travels as four bytes, lowest first: 0xC0FFEE becomes EE FF C0 00. The explicit
    // length keeps the closing zero byte, at which a plain C string would end.
    EXPECT_EQ(notice.messages[0].second, std::string("\xEE\xFF\xC0\x00", 4));
}

}  // namespace
}  // namespace orvak::server
