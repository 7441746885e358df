#include <gmock/gmock.h>

#include <string>

#include "hub_fixture.h"
#include "net/hub/live/world_status.h"
#include "net/hub/messages/from_hub.h"
#include "net/hub/messages/hub_wire.h"
#include "net/protocol/handshake.h"
#include "net/protocol/to_client.h"
#include "support/sockets.h"
#include "support/stand_in_hub.h"
#include "utils/addresses/query_params.h"
#include "utils/settings/settings.h"
#include "utils/strings/text_functions.h"

// Addresses that name a world or a player by a hub path, followed against the stand-in hub to the scripted world.

namespace orvak::test {
namespace {

using testing::Contains;
using testing::HasSubstr;

constexpr size_t kNotFound = std::string::npos;

class HubChains : public HubClientTest {
protected:
    /// The hub tells the logged-in link who is online.
    void TellOnline(const std::string& text, std::string_view key) {
        EXPECT_TRUE(front.ParseUserCommand("$ping"));
        ASSERT_TRUE(PumpUntil([&] { return hub.CountRequests(HubMsg::kPing) == 1; }));
        hub.SendToSession(kAdaId, EncodeHubMessage(from_hub::LiveUpdate{.text = text}), false);
        ASSERT_TRUE(PumpUntil([&] { return Core().hub->Lists().People().Has(key); }));
    }
};

TEST_F(HubChains, AHubPathThatNamesAPlayerJoinsTheWorldWhereThePlayerIs) {
    OpenAdasKey();
    TellOnline(StrCat("online: Dee\nat: ", world.Address(), "\nworld: Cellars\nworld id: 5\n"), "Dee");
    hub.SetHubRecord("Dee.Home", "hubpath=Dee&type=person&title=Dee");
    front.HandleLink("orvak://Dee.Home");
    EXPECT_TRUE(world.AwaitLogin()) << front.ConsoleText();
    EXPECT_THAT(front.ConsoleText(), testing::Not(HasSubstr("Connection failed.")));
}

TEST_F(HubChains, AHubPathLeadsToItsWorldWithTheQueryTypedAndIsKnownAndReportedByItsHubPath) {
    hub.SetHubRecord("Ada.Town", StrCat("hubpath=Ada.Town&title=Town&id=12&login=orvak%3a%2f%2f127.0.0.1%3a",
                                        std::to_string(world.Port())));
    front.GuestLogin();
    front.HandleLink("orvak://Ada.Town?cellar");
    ASSERT_TRUE(world.AwaitLogin()) << front.ConsoleText();
    const std::optional<KeyLogin> login = DecodeKeyLogin(world.First(MessageType::kKey).Body());
    ASSERT_TRUE(login);
    EXPECT_EQ(login->topic, "/?cellar") << "the world reached carries the query of the address typed";

    // The world names its hub path: the hub's id for it is looked up before the world is reported.
    world.Send(to_client::WorldInfo{.name = "Town", .status = "open", .hub = "Ada.Town", .visibility = 1});
    client::GameConnection& connection = Core().connection;
    ASSERT_TRUE(PumpUntil([&] { return connection.worldId == 12; })) << connection.worldId;
    EXPECT_THAT(front.events, Contains("world Town"));
    const WorldStatus report = connection.WorldReport();
    EXPECT_EQ(report.worldUrl, std::to_string(world.Port())) << "a world on this machine is known by its port";
    EXPECT_EQ(report.openedUrl, "orvak://Ada.Town?cellar");
    EXPECT_EQ(report.worldName, "Town");
    EXPECT_EQ(report.worldId, 12u);

    connection.LoginCompleted(1);
    std::string address;
    ASSERT_TRUE(front.GetConnectionInfo(0, &address, nullptr, nullptr));
    EXPECT_EQ(address, "orvak://Ada.Town?cellar") << "the recent list keeps the hub path, not where it led";

    EXPECT_EQ(front.ShouldOfferToSummon(), 1);
    ASSERT_TRUE(SetUserConfig("report-location", "off", ConfigSetEnum::kPager));
    EXPECT_EQ(front.ShouldOfferToSummon(), 0) << "a listed world is not told of when the player hides where he is";
}

TEST_F(HubChains, AnAddressOfNoKnownKindEndsTheChainAtTheAddressPrompt) {
    hub.SetHubRecord("Ada.Odd", "hubpath=Ada.Odd&login=gopher%3a%2f%2fexample.org");
    front.GuestLogin();
    front.HandleLink("orvak://Ada.Odd");
    ASSERT_TRUE(PumpUntil([&] { return front.debug.find("Unknown protocol in OpenClientLink(gopher)") != kNotFound; }))
        << front.ConsoleText();
    EXPECT_EQ(front.State(), client::PromptState::kAddress);
    EXPECT_THAT(front.status, Contains("failed\n"));
}

TEST_F(HubChains, ATelnetHostReachedByAHubPathIsNamedByTheHubsTitleAndADirectOneByItsAddress) {
    uint16_t port = 0;
    const SocketId listener = SocketLib::Instance().OpenServerSocket(port, kLocalHostAddress);
    const std::string direct = StrCat("telnet://127.0.0.1:", std::to_string(port));
    hub.SetHubRecord("Ada.Mud", StrCat("hubpath=Ada.Mud&title=The%20Mud&login=", GetUrlEncodedStr(direct)));
    front.GuestLogin();
    const std::pair<std::string, std::string> cases[] = {{"orvak://Ada.Mud", "The Mud"}, {direct, direct}};
    for (const auto& [address, name] : cases) {
        front.events.clear();
        front.HandleLink(address);
        WirePeer host = WirePeer::AcceptFrom(listener);
        ASSERT_TRUE(PumpUntil([&] { return front.State() == client::PromptState::kTelnet; })) << address;
        EXPECT_EQ(Core().connection.worldName, name) << address;
        EXPECT_THAT(front.events, Contains("world " + name)) << address;
        std::string recorded;
        ASSERT_TRUE(front.GetConnectionInfo(0, &recorded, nullptr, nullptr));
        EXPECT_EQ(recorded, address);
        host.EndOutput();
        ASSERT_TRUE(PumpUntil([&] { return front.State() == client::PromptState::kAddress; })) << address;
    }
    SocketLib::Instance().CloseSocket(listener);
}

}  // namespace
}  // namespace orvak::test
