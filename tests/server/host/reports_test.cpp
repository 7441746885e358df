/*
 * Checks the reports that a host can request on status, memory, profiling and network use. A
 * server subclass stores what each callback delivers, and because the callbacks run within the
 * request, a test can read the fields directly afterwards. The network figures come from real
 * telnet connections over loopback addresses.
 */
#include <gmock/gmock.h>

#include "server/players/clients/client_table.h"
#include "support/stream_peer.h"
#include "support/test_server.h"

namespace orvak::server {
namespace {

using testing::ContainsRegex;
using testing::HasSubstr;

// Nap does not hold up its caller and then sleeps on, so New gets through both calls and leaves
// two sleepers for the status report to count. The "in" written at login is what the tests wait
// for.
constexpr char kWorld[] = R"(
/world/maxx = 3
/world/maxy = 2
/proc/Nap()
	set waitfor = 0
	sleep(99999)
/world/New()
	Nap()
	Nap()
/world/Topic()
	return 1
/client/Command(line as command_text)
/mob/Login()
	src << "in"
)";

class ReportingServer : public test::TestServer {
public:
    std::string status;
    std::string profile;
    std::vector<NetworkProfileInfo> connections;

private:
    void StatusReport_SIO(std::string_view text) override { status = text; }
    void ProfileResults_SIO(bool profiling, std::span<const ProfileInfo> procs) override {
        profile = profiling ? "on" : "off";
        // The state and the paths go into one string, so a single comparison also catches procs
        // that should not be there.
        for (const ProfileInfo& proc : procs) profile += " " + std::string(proc.path);
    }
    void NetworkProfileResults_SIO(std::span<const NetworkProfileInfo> all) override {
        // The span is only a view, so the entries are copied to outlive the callback.
        connections.assign(all.begin(), all.end());
    }
};

TEST(Reports, DescribeAWorldWithoutPlayers) {
    ReportingServer server;
    server.Start(kWorld);
    server.RequestStatus();
    EXPECT_EQ(server.status, "Connections: \nRun Time: 0s\nSleeping procs:\n/proc/Nap 2\n");
    EXPECT_THAT(
        std::string(server.GetServerMemUsage()),
        ContainsRegex("^Server mem usage:\nprototypes:\n\tobj: .*\tmap: [^\n]*B \\(3,2,1\\)\nobjects:\n\tmobs: "));

    server.RequestServerProfile(std::nullopt, false);
    EXPECT_EQ(server.profile, "on");
    // Gives the profile its single proc; the report before it showed none.
    server.SendWorldTopicMsg("");
    server.RequestServerProfile(std::nullopt, false);
    EXPECT_EQ(server.profile, "on /world/Topic");
    server.RequestServerProfile("off", true);
    EXPECT_EQ(server.profile, "off");
}

TEST(Reports, DescribeConnections) {
    ReportingServer server;
    server.Start(kWorld, {"-ip 127.0.0.1"}, "0");
    test::TerminalPeer player(server.GetServerPort(), "127.0.0.2");
    ASSERT_TRUE(player.Await("in"));

    server.PrintNetworkDiagnostics();
    EXPECT_THAT(server.log, HasSubstr("Users:\n   Telnet @127.000.000.002\n      inactivity: "));
    server.RequestNetworkProfile();
    ASSERT_EQ(server.connections.size(), 1u);
    EXPECT_EQ(server.connections[0].address, "127.0.0.2");
    EXPECT_EQ(server.connections[0].connection, "telnet");
    EXPECT_EQ(server.connections[0].bytesReceived, 2u);
    EXPECT_GT(server.connections[0].bytesSent, 2u);
}

TEST(Reports, TheVisitsOfAKeyFromOneAddressAddUp) {
    ReportingServer server;
    server.Start(kWorld, {"-ip 127.0.0.1"}, "0");
    for (const char* address : {"127.0.0.2", "127.0.0.2", "127.0.0.3"}) {
        test::TerminalPeer visitor(server.GetServerPort(), address);
        ASSERT_TRUE(visitor.Await("in"));
        visitor.Close();
        // The next visitor comes only after this one is gone, so ended visits are added up and not
        // connections open side by side.
        ASSERT_TRUE(test::RunLoopUntil([] { return ClientCount() == 0; }));
    }
    test::TerminalPeer present(server.GetServerPort(), "127.0.0.2");
    ASSERT_TRUE(present.Await("in"));

    server.RequestNetworkProfile();
    ASSERT_EQ(server.connections.size(), 3u);
    // These are references into the vector, so no further report may be requested while they are
    // in use. Ended visits come before present ones.
    const auto& [first, second, now] = std::tie(server.connections[0], server.connections[1], server.connections[2]);
    EXPECT_EQ(std::tie(first.key, first.address, first.bytesReceived),
              std::make_tuple("Telnet @127.000.000.002", "127.0.0.2", 4u));
    EXPECT_EQ(std::tie(second.key, second.address), std::make_tuple("Telnet @127.000.000.003", "127.0.0.3"));
    EXPECT_EQ(std::tuple(first.connections, second.connections, now.connections), std::tuple(2u, 1u, 1u));
    EXPECT_NE(first.disconnectTime, 0u);
    // A time of 0 marks a connection that is still open.
    EXPECT_EQ(now.disconnectTime, 0u);
}

}  // namespace
}  // namespace orvak::server
