#include <gmock/gmock.h>

#include <string>

#include "net/install/hub_installer.h"
#include "pager/engine/open_address.h"
#include "pager/recording_pager.h"
#include "support/fresh_user.h"
#include "support/sockets.h"
#include "support/stand_in_hub.h"
#include "utils/files/files.h"
#include "utils/files/locations.h"
#include "utils/settings/settings.h"

namespace orvak {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

class OpenAddressTest : public testing::Test {
protected:
    void SetUp() override { hub.PointSettingsHere(); }

    /// What the hub's lookup of a hub path asked, as the hub read it.
    std::vector<std::string> Lookups() {
        std::vector<std::string> seen;
        for (const test::SeenRequest& request : hub.Requests()) {
            if (request.type != HubMsg::kHubInfo) continue;
            NetMsgReader body(request.message);
            std::string text(body.GetString());
            if (!body.AtEnd()) text += " " + std::string(body.GetString());
            seen.push_back(text);
        }
        return seen;
    }

    void Answer(std::string_view reply, std::string_view address) { pager.Engine().HubLookupDone(1, reply, address); }

    test::FreshUser user;
    test::StandInHub hub;
    test::RecordingPager pager;
};

TEST_F(OpenAddressTest, DirectAddressesOpenAtOnce) {
    pager.Connect("http://example.invalid/page", true, std::nullopt);
    pager.Connect("orvak://127.0.0.1:5000##host", true, "A world");
    pager.Connect("orvak://ORVAK.world.Cellars", true, std::nullopt);
    pager.Connect("orvak://Ada.Game##guest", false, std::nullopt);
    EXPECT_THAT(pager.opened,
                ElementsAre("join mode", "web http://example.invalid/page", "world orvak://127.0.0.1:5000",
                            "world orvak://ORVAK.world.Cellars", "world orvak://Ada.Game"));
    EXPECT_EQ(hub.Requests().size(), 0u);
}

TEST_F(OpenAddressTest, AWebIdLogsInAndReopensTheAddressWithoutIt) {
    const std::string id(48, 'w');
    pager.Connect("orvak://Ada.Game##webid=" + id, true, std::nullopt);
    EXPECT_THAT(pager.opened, ElementsAre("url orvak://Ada.Game"));
    ASSERT_TRUE(test::PumpUntil([&] { return !pager.logins.empty(); }));
    EXPECT_THAT(pager.logins, ElementsAre("0 Unknown web id."));

    pager.opened.clear();
    pager.Connect("orvak://Ada.Game##webid=" + id.substr(1), false, std::nullopt);
    EXPECT_THAT(pager.opened, ElementsAre("world orvak://Ada.Game##webid=" + id.substr(1)));
}

TEST_F(OpenAddressTest, HubPathsAreLookedUpAndTheAnswerDecides) {
    hub.SetHubRecord("Ada.Game", "hubpath=Ada.Game;title=Chess;type=game");
    pager.Connect("orvak://Ada.Game##host", true, std::nullopt);
    EXPECT_THAT(pager.opened, ElementsAre("host mode"));
    ASSERT_TRUE(test::PumpUntil([&] { return !pager.opened.empty() && pager.opened.size() == 2; }));
    EXPECT_THAT(Lookups(), ElementsAre("Ada.Game ##host"));
    EXPECT_EQ(pager.opened[1], "options Chess Ada.Game 0") << "nothing to host from: the hub's page for it";

    // An installed copy opens its start file.
    std::string start;
    BuildHubFilePath("game", "Ada.Game", "game.qxb", start);
    ASSERT_TRUE(CreatePathTo(start) && WriteWholeFile(start, "world"));
    SetUserConfig("Ada.Game", "id=7;hubpath=Ada.Game;type=game;version=1;file=game.qxb", ConfigSetEnum::kMyHub);
    pager.opened.clear();
    Answer("hubpath=Ada.Game;title=Chess;ziplen=10", "orvak://Ada.Game##local");
    EXPECT_THAT(pager.opened, ElementsAre("world file://" + start));

    // Not installed, but offered: it is installed first.
    DelUserConfig("Ada.Game", ConfigSetEnum::kMyHub);
    pager.opened.clear();
    Answer("hubpath=Ada.Game;title=Chess;ziplen=10", "orvak://Ada.Game##local");
    EXPECT_THAT(pager.opened, IsEmpty());
    EXPECT_EQ(pager.Engine().Installer().QueueSize(), 1u);

    // Once installed, the choices follow the play mode: a game for one player cannot be hosted.
    pager.opened.clear();
    Answer("hubpath=Ada.Game;title=Chess;ziplen=10;play_mode=single", "orvak://Ada.Game##installed");
    Answer("hubpath=Ada.Game;title=Chess;ziplen=10", "orvak://Ada.Game##installed");
    EXPECT_THAT(pager.opened, ElementsAre("options Chess Ada.Game 65537", "options Chess Ada.Game 196611"));
}

TEST_F(OpenAddressTest, AnswersWithoutAWayAreReported) {
    Answer("hubpath=ORVAK.world.Cellars;login=orvak%3a%2f%2f127.0.0.1%3a6000", "orvak://ORVAK.world.Cellars##host");
    Answer("hubpath=ORVAK.world.Cellars;login=orvak%3a%2f%2f127.0.0.1%3a6000", "orvak://ORVAK.world.Cellars");
    Answer("type=person;hubpath=Ada", "orvak://Ada");
    Answer("hubpath=Ada.Game;ziplen=0", "orvak://Ada.Game##upgrade");
    pager.Engine().HubLookupDone(-1, "", "orvak://Ada.Game");
    pager.Engine().HubLookupDone(0, "", "orvak://Ada.Game");
    EXPECT_THAT(pager.opened, ElementsAre("options  ORVAK.world.Cellars 0", "world orvak://127.0.0.1:6000"));
    EXPECT_THAT(pager.log, ElementsAre("connect result orvak://Ada.Game##upgrade Broken URL",
                                       "connect result orvak://Ada.Game ORVAK Central is not accessible.",
                                       "connect result orvak://Ada.Game (none)"));
    EXPECT_THAT(pager.puts, ElementsAre("Broken URL.\n", "ORVAK Central is not accessible.\n", "Connection failed.\n"));
}

TEST_F(OpenAddressTest, AScriptMustHoldAWorldAddress) {
    const std::string empty = user.Path("empty.qxs");
    ASSERT_TRUE(WriteWholeFile(empty, "// nothing here\n"));
    pager.Connect(empty, true, std::nullopt);
    EXPECT_THAT(pager.scriptErrors, Contains(HasSubstr("does not contain a URL definition.")));
}

TEST(FragmentTags, CountOnlyWhenTheyEndOrAnotherFollows) {
    EXPECT_NE(pager::FindFragmentTag("x##host", "##host"), nullptr);
    EXPECT_NE(pager::FindFragmentTag("x##hosted##host#y", "##host"), nullptr);
    EXPECT_EQ(pager::FindFragmentTag("x##hosted", "##host"), nullptr);
    std::string text = "##guest##host";
    pager::RemoveMarker(text, "##guest");
    EXPECT_EQ(text, "##host");
    pager::RemoveMarker(text, "##guest");
    EXPECT_EQ(text, "##host");
}

}  // namespace
}  // namespace orvak
