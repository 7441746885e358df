/*
 * Feeds blocks of "tag: value" lines to ParseLiveUpdate and checks the lists the client then holds
 * and the callbacks it makes. A link keeps its state from one ParseLiveUpdate call to the next, so
 * within a test the order of the updates matters. Most expectations therefore concern a second
 * update that repeats, clears or removes what the first one added. The foe test also reads and
 * writes ban settings, for which it first sets up a FreshUser.
 */
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "net/hub/non_interactive_hub_client.h"
#include "support/fresh_user.h"
#include "utils/settings/settings.h"

namespace orvak {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Turns callbacks into data that a test can compare. The count goes in brackets behind the alert's
// text, so a count of 1 gives "ada is live! (1)".
class AlertingLink : public NonInteractiveHubClient {
public:
    void PagerAlert(std::string_view text, int32_t count) override {
        alerts.push_back(std::string(text) + " (" + std::to_string(count) + ")");
    }
    void Puts(std::string_view text) override { notices.emplace_back(text); }
    void ListsChanged() override { ++listChanges; }

    std::vector<std::string> Names(const LiveList& list) const {
        std::vector<std::string> names;
        for (const LiveEntry& entry : list.Items()) names.push_back(entry.name);
        return names;
    }

    std::vector<std::string> alerts;
    std::vector<std::string> notices;
    int listChanges = 0;
};

// The second case sends bo before ada but expects ada first in the alert, so the names follow the
// list's order and not that of the lines. All lines of one update share a single alert, whose
// count is the number of names.
TEST(LiveUpdate, NewFriendsAreAnnouncedOnceInListOrder) {
    const std::pair<std::string, std::string> cases[] = {
        {"friend: ada\nonline: ada\nid: 3\n", "ada is live! (1)"},
        {"online: bo\nonline: ada\n", "ada, and bo are live! (2)"},
        {"online: cy\nonline: ada\nonline: bo\n", "ada, bo, and cy are live! (3)"},
    };
    for (const auto& [text, alert] : cases) {
        AlertingLink link;
        link.ParseLiveUpdate(text);
        EXPECT_THAT(link.alerts, ElementsAre(alert)) << text;
        link.ParseLiveUpdate("online: ada\nid: 99\n");
        EXPECT_EQ(link.alerts.size(), 1u) << "another place of a person who is online is not news";
    }
}

TEST(LiveUpdate, ClearingKeepsOnlyThoseAnnouncedAgain) {
    AlertingLink link;
    link.ParseLiveUpdate("online: ada\nonline: bo\nonline: cy\nworld online: W\nworld id: 1a\n");
    // A world's id is read in hexadecimal when it is added: 1a is 16 + 10 = 26.
    ASSERT_EQ(link.Lists().Worlds().Items().front().id, 26u);
    // Neither cy nor the world is named after "clear:", so both must be gone, while ada and bo
    // stay, whichever of the two tags brings them back.
    link.ParseLiveUpdate("clear:\nfriend: ada\nonline: bo\n");
    EXPECT_THAT(link.Names(link.Lists().People()), ElementsAre("ada", "bo"));
    EXPECT_TRUE(link.Lists().Worlds().IsEmpty());
    // Read in decimal, 1a does not come to 26, so this removal misses the world added just before
    // it. The next update names 26 and finds it.
    link.ParseLiveUpdate("world online: W\nworld id: 1a\nworld offline: W\nworld id: 1a\n");
    EXPECT_EQ(link.Lists().Worlds().Size(), 1u) << "a removal reads its id in decimal";
    link.ParseLiveUpdate("world offline: W\nworld id: 26\n");
    EXPECT_TRUE(link.Lists().Worlds().IsEmpty());
}

TEST(LiveUpdate, LookupsStayApartUntilAListLineEndsThem) {
    AlertingLink link;
    // "guild: 0" leaves the lookup open, so ada lands in Lookups. "friend: bo" ends it, and cy
    // goes to People. Being a friend alone puts bo in neither list and raises no alert.
    link.ParseLiveUpdate("lookup:\nguild: 0\nonline: ada\nfriend: bo\nonline: cy\n");
    EXPECT_THAT(link.Names(link.Lists().Lookups()), ElementsAre("ada"));
    EXPECT_THAT(link.Names(link.Lists().People()), ElementsAre("cy"));
    EXPECT_THAT(link.alerts, ElementsAre("cy is live! (1)"));
    link.ParseLiveUpdate("offline: ada\n");
    EXPECT_TRUE(link.Lists().Lookups().IsEmpty());
}

TEST(LiveUpdate, FileLinesAreSkippedWithTheirBlocksAndEndALookup) {
    AlertingLink link;
    link.ParseLiveUpdate("lookup:\nhubfile: a.b\ntitle: T\ndesc: D\nurl: u\nonline: ada\n");
    link.ParseLiveUpdate("lookup:\ndelfile: a.b\nonline: ada\nonline: bo\n");
    // This ada comes from the first update. In the second her line directly follows "delfile:" and
    // is passed over, and bo's line is the first to be read again.
    EXPECT_THAT(link.Names(link.Lists().People()), ElementsAre("ada", "bo"))
        << "a file line ends the lookup, and a deleted file's line after it is skipped";
    EXPECT_THAT(link.Names(link.Lists().Lookups()), IsEmpty());
    link.ParseLiveUpdate("guild: 2\nclear guild: \nguild: 1\n");
    // The count runs from the start of the test, so the two file updates and the three guild lines
    // together may cause one call to ListsChanged.
    EXPECT_EQ(link.listChanges, 1);
    link.ParseLiveUpdate("game: g\ngame id: ff\ngame name: G\nungame: g\ngame id: ff\n");
    EXPECT_TRUE(link.Lists().Games().IsEmpty()) << "a game's removal reads its id in hexadecimal";
}

TEST(LiveUpdate, GameFlagsNeedTheWholeWordAndItsLineBreak) {
    AlertingLink link;
    // "waiting: only" sets two flags. "download: yes" ends the text without a line break and sets
    // none, while the same line with its break sets kDownload for the next game.
    link.ParseLiveUpdate("game: g\ngame id: ff\ngame name: G\nwaiting: only\ndownload: yes");
    link.ParseLiveUpdate("game: h\ngame id: 1\ngame name: H\ndownload: yes\n");
    // Without a "game name:" line the game is not listed, which is why two are counted below.
    link.ParseLiveUpdate("game: nameless\ngame id: 2\n");
    ASSERT_EQ(link.Lists().Games().Size(), 2u);
    EXPECT_EQ(link.Lists().Games().Items().front().flags, LiveEntry::kWaiting | LiveEntry::kWaitingOnly);
    EXPECT_EQ(link.Lists().Games().Items().back().flags, LiveEntry::kDownload);
}

TEST(LiveUpdate, FoesAreBannedOnceAndUnbannedWithANotice) {
    test::FreshUser user;
    AlertingLink link;
    link.ParseLiveUpdate("foe: Bad Guy\n");
    EXPECT_EQ(GetConfig("BadGuy", "", ConfigSetEnum::kKeyBan), "reason=pager+ban");
    // A different reason makes a second ban visible: if the repeated line wrote the setting again,
    // "reason=pager+ban" would be back.
    SetUserConfig("BadGuy", "reason=mine", ConfigSetEnum::kKeyBan);
    link.ParseLiveUpdate("foe: Bad Guy\n");
    EXPECT_EQ(GetConfig("BadGuy", "", ConfigSetEnum::kKeyBan), "reason=mine");
    EXPECT_THAT(link.notices, IsEmpty());
    // The setting's key drops the space of the name, but the notice shows the name as it was sent.
    // The line "nonsense" adds no notice of its own.
    link.ParseLiveUpdate("unfoe: Bad Guy\nnonsense\n");
    EXPECT_EQ(FindConfig("BadGuy", ConfigSetEnum::kKeyBan), std::nullopt);
    EXPECT_THAT(link.notices,
                ElementsAre("Removed 'Bad Guy' from the list of users banned from logging in to games you host.\n"));
    EXPECT_TRUE(link.Lists().Foes().IsEmpty());
}

}  // namespace
}  // namespace orvak
