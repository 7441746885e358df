/*
 * Checks what a world's session messages do to the prompt, the links, the hub status and the
 * savefiles of a client. Every test first calls StartPlaying, sends through the scripted world and
 * then waits for a visible result, because a message takes effect only while the client is being
 * pumped. Where a message may rightly do nothing there is no result to wait for, so the link tests
 * send a marker text behind it and look at the recorded events once the marker has been shown.
 */
#include <gmock/gmock.h>

#include <algorithm>

#include "client/client_fixture.h"
#include "client/resources/client_savefiles.h"
#include "net/protocol/map_messages.h"
#include "net/protocol/to_client.h"
#include "utils/files/files.h"
#include "utils/files/locations.h"
#include "utils/strings/key_forms.h"

// The world's messages about the session, sent by a scripted world to a client that has logged in to it.

namespace orvak::test {
namespace {

using client::PromptState;
using testing::HasSubstr;

TEST_F(ClientTest, TheWorldsCommandTextsTitleThePromptAndStartTheCommandLine) {
    StartPlaying();
    world.Send(to_client::CommandTexts{"Say", "say "});
    ASSERT_TRUE(PumpUntil([&] { return Core().console.playingPromptText == "Say"; }));
    EXPECT_EQ(Core().console.defaultPrefix, "say ");
    EXPECT_THAT(front.prompts.back(), HasSubstr("Say"));
}

TEST_F(ClientTest, AReconnectClearsTheWorldAndLogsInToTheSameWorldAgain) {
    StartPlaying();
    front.events.clear();
    world.Send(to_client::Reconnect{});
    ASSERT_TRUE(PumpUntil([&] { return front.ConsoleText().find("Reconnecting...\n") != std::string::npos; }));
    EXPECT_EQ(front.State(), PromptState::kConnecting);
    // Losing the player's mob shows that the old world's state was dropped before the new login.
    EXPECT_EQ(Core().world.playerMob, client::kNoClientId);
    ASSERT_TRUE(world.AwaitLogin());
    // The search minds upper and lower case, so "Reconnecting..." does not match; a notice about a
    // "Connection" would, and a reconnect that the world asked for must print none.
    EXPECT_THAT(front.ConsoleText(), testing::Not(HasSubstr("Connection")));
}

TEST_F(ClientTest, AWorldOffersWebTelnetBareHubWorldAndRunningWorldLinksAndNoOtherWorld) {
    StartPlaying();
    front.UserDoConfig("query-links", "on");
    struct Case {
        const char* address;
        bool offered;
    };
    // The hub's address passes bare but not with a port or a fragment, while another host needs a
    // port that is a whole number in range: 5000 passes, 5000x and 70000 do not. The last case
    // shows that the scheme is matched whatever its case.
    const Case cases[] = {
        {"orvak://Orvak.world.town", true},
        {"orvak://Orvak.world.town:5000", false},
        {"orvak://Orvak.world.town#here", false},
        {"orvak://example.org:5000", true},
        {"orvak://example.org", false},
        {"telnet://example.org:23", true},
        // Texts of other schemes parse as a host and a port that is none, or as an address for another program.
        {"javascript:alert(1)", false},
        {"orvak://example.org:5000x", false},
        {"orvak://example.org:70000", false},
        {"javascript://alert(1)", false},
        {"data://text/html,hi", false},
        {"HTTPS://example.org/", true},
    };
    for (const Case& link : cases) {
        world.Send(to_client::Link{link.address});
        // Messages are handled in order, so once the marker is in the output the link before it
        // has been judged, and a missing event means a refusal rather than a delay.
        world.Send(to_client::Text{"marker"});
        ASSERT_TRUE(PumpUntil([&] { return std::ranges::count(front.output, "marker") > 0; })) << link.address;
        front.output.clear();
        // A web address goes to the browser at once; any other that is followed is asked about first.
        const auto taken = std::ranges::count(front.events, std::string("confirm ") + link.address) +
                           std::ranges::count(front.events, std::string("open ") + link.address);
        // The events pile up over the cases, but the counts look for one address and no address
        // occurs twice in the table, so an offered link counts exactly 1.
        EXPECT_EQ(taken, link.offered ? 1 : 0) << link.address;
    }
    world.Send(to_client::Link{"http://example.org/"});
    ASSERT_TRUE(PumpUntil([&] { return std::ranges::count(front.events, "open http://example.org/") > 0; }));
}

TEST_F(ClientTest, APlayerWithAKeyFromTheHubIsOfferedOnlyTerminalLinks) {
    StartPlaying();
    front.UserDoConfig("query-links", "on");
    // In this mode even the hub's bare address and a web address are refused, both of which the
    // test above sees offered.
    Core().keys.networkMode = true;
    const std::pair<const char*, bool> cases[] = {
        {"orvak://Orvak.world.town", false},
        {"http://example.org/", false},
        {"telnet://example.org:23", true},
    };
    for (const auto& [address, offered] : cases) {
        front.events.clear();
        world.Send(to_client::Link{address});
        world.Send(to_client::Text{"marker"});
        ASSERT_TRUE(PumpUntil([&] { return std::ranges::count(front.output, "marker") > 0; })) << address;
        front.output.clear();
        const bool shown = std::ranges::count(front.events, std::string("confirm ") + address) +
                               std::ranges::count(front.events, std::string("open ") + address) >
                           0;
        EXPECT_EQ(shown, offered) << address;
    }
}

}  // namespace
}  // namespace orvak::test

namespace orvak::test {
namespace {

TEST_F(ClientTest, AChangedPortReportsTheWorldToTheHubAgainAtOnce) {
    StartPlaying();
    world.Send(to_client::WorldInfo{.name = "Cellars", .status = "Open", .hubNumber = 42});
    ASSERT_TRUE(PumpUntil([&] { return Core().hub->ReportedStatus().statusText5 == "Open"; }));
    // With the id back at 0, the 42 checked at the end must come from the report that the port
    // change caused, not from the first one.
    Core().hub->SetWorldId(0);
    world.Send(to_client::PortChanged{5001});
    ASSERT_TRUE(PumpUntil([&] { return Core().hub->ReportedStatus().statusText5 == "Open"; }));
    EXPECT_EQ(Core().hub->ReportedStatus().worldName, "Cellars");
    EXPECT_EQ(Core().hub->WorldId(), 42U);
}

}  // namespace
}  // namespace orvak::test

namespace orvak::test {
namespace {

TEST_F(ClientTest, AHubSavefileRequestOffersTheClientsOwnSavefileOrNothing) {
    StartPlaying();
    // A key of the hub's own is not kept here: the answer is nothing at once.
    world.Send(to_client::Import{.request = 7, .name = "Someone"});
    ASSERT_TRUE(world.AwaitMessage(MessageType::kPrompt));

    const std::string name = Core().keys.CurrentName();
    ASSERT_FALSE(name.empty());
    // A savefile kept in the key's folder before savefiles had places is the first asking world's, and moves there.
    const std::string file = client::ClientSavefileName(0, Core().connection.worldName);
    // The old and the new path differ by one folder: SavefilePlace() stands between the key's
    // folder and the file.
    const std::string unplaced = GetKeyInfoPath() + "/" + ToCkey(name) + "/" + file;
    ASSERT_TRUE(CreatePathTo(unplaced));
    ASSERT_TRUE(WriteWholeFile(unplaced, "saved"));
    world.Send(to_client::Import{.request = 8});
    // The savefile counts as offered once the main cache knows it by its name.
    ASSERT_TRUE(PumpUntil([&] { return Core().resources.MainCache().FindByName(file) != nullptr; }));
    const std::string placed =
        GetKeyInfoPath() + "/" + ToCkey(name) + "/" + Core().connection.SavefilePlace() + "/" + file;
    EXPECT_EQ(ReadWholeFile(placed), "saved");
    // The file must be moved and not copied: left behind, it could be taken for the savefile of
    // the next world that asks.
    EXPECT_FALSE(IsFile(unplaced));
}

}  // namespace
}  // namespace orvak::test
