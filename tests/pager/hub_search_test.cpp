#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "pager/hub_cache/local_db.h"
#include "pager/recording_pager.h"
#include "support/fresh_user.h"
#include "support/sockets.h"
#include "support/stand_in_hub.h"
#include "utils/settings/settings.h"

namespace orvak {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;

class HubSearchTest : public testing::Test {
protected:
    void SetUp() override {
        hub.PointSettingsHere();
        pager.Init();
    }

    ClassyCallback* Collect() {
        return new ClassyCallback([this](ClassyCallback& done) { statuses.push_back(done.Result()); });
    }

    std::string PagerSetting(std::string_view key) { return GetConfig(key, "", ConfigSetEnum::kPager); }

    // Members are destroyed in reverse order, so the pager goes before the hub it talks to, and
    // the user outlasts both.
    test::FreshUser user;
    test::StandInHub hub;
    test::RecordingPager pager;
    std::vector<int32_t> statuses;
};

TEST_F(HubSearchTest, APreloadedReplyFillsTheCacheWithoutTheHub) {
    HubSearchInfo record;
    record.callback = Collect();
    record.pager = &pager;
    // Only the leading time is kept: 100 becomes hubsearch_rtime, and the later 200 does not
    // replace it. The blank line and the deleted line add nothing to resultNames.
    record.replyText =
        "rtime\t100\ntype games\nAda.Game id=7;hubpath=Ada.Game;title=Chess+Game\n\r\n"
        "deleted id=9\nrtime 200\n";
    pager.RequestHubSearchInfo(&record);
    EXPECT_THAT(statuses, ElementsAre(1));
    EXPECT_THAT(record.resultNames, ElementsAre("Ada.Game", "rtime")) << "a second time line is a row";
    EXPECT_TRUE(record.preloaded);
    pager::LocalDB db;
    EXPECT_EQ(db.HubID("Ada.Game"), 7u);
    EXPECT_EQ(db.HubColumnStr(7, "title"), "Chess Game");
    EXPECT_EQ(PagerSetting("hubsearch_rtime"), "100");
    EXPECT_EQ(PagerSetting("skew"), "") << "a preloaded reply says nothing of the hub's clock";
    EXPECT_THAT(pager.log, Contains("hub info (none) games")) << "the type as the reply gives it";
    EXPECT_EQ(hub.CountRequests(HubMsg::kHubSearch), 0u);
}

TEST_F(HubSearchTest, LiveGamesReplaceTheLiveTableAndKeepTheHubsTime) {
    pager::LocalDB db;
    db.FillHubTable(std::nullopt, "id=7;list=listed\nid=8;list=listed\nid=9;list=listed\nid=10;list=listed", true,
                    false);
    // Entry 10 is listed and live beforehand. Without the clearing, the three games of the reply
    // would make a count of 4.
    db.FillLiveTable("id=10;worlds=1;players=4");
    hub.SetListing(
        "rtime 100\ntype live\nA id=7;worlds=1;players=1\nB id=8;worlds=1;players=2\nC id=9;worlds=1;players=3\n");
    pager.RequestHubSearchInfo(1, "live", {}, Collect());
    ASSERT_TRUE(test::PumpUntil([&] { return !statuses.empty(); }));
    EXPECT_THAT(statuses, ElementsAre(1));
    EXPECT_EQ(db.LiveGamesCount(), 3u);
    EXPECT_EQ(db.HubLiveColumnULong(9, "players"), 3u);
    EXPECT_EQ(db.HubLiveColumnULong(10, "players"), 0u) << "the live table was cleared first";
    EXPECT_EQ(PagerSetting("hublive_rtime"), "100");
    EXPECT_NE(PagerSetting("skew"), "");
    EXPECT_THAT(pager.log, Contains("hub info live live"));
}

TEST_F(HubSearchTest, DetailsFillTheirEntryAndADuplicateAnswersAtOnce) {
    pager::LocalDB().FillHubTable("Ada.Game", "id=7;hubpath=Ada.Game;title=Old", true, false);
    hub.SetDetail("id=7;title=New;type=game;rtime=5");
    pager.RequestHubDetailInfo(7, 0, "Ada/Game", Collect());
    // The path finds id 7 through the row stored above, which is how this request is recognised as
    // a duplicate of the one by id.
    pager.RequestHubDetailInfo("Ada.Game", 0, "Ada/Game", Collect());
    EXPECT_THAT(statuses, ElementsAre(0)) << "the second request joins the first";
    ASSERT_TRUE(test::PumpUntil([&] { return statuses.size() == 2; }));
    EXPECT_THAT(statuses, ElementsAre(0, 1));
    EXPECT_EQ(pager::LocalDB().HubColumnStr(7, "title"), "New");
    EXPECT_EQ(hub.CountRequests(HubMsg::kHubDetail), 1u);

    // The callback's data names the entry in place of the text; its reply is read after the record is gone.
    hub.SetDetail("id=7;players=3");
    // The callback carries a pointer to this array, so the array has to live until the callback
    // has run.
    char entry[] = "Ada/live";
    std::string seen;
    auto* callback =
        new ClassyCallback([&](ClassyCallback& done) { seen = static_cast<const char*>(done.data); }, nullptr, entry);
    pager.RequestHubDetailInfo(7, 1, "unused", callback);
    ASSERT_TRUE(test::PumpUntil([&] { return !seen.empty(); }));
    EXPECT_EQ(seen, "Ada/live") << "the callback has its own data back";
    EXPECT_THAT(pager.log, Contains("hub info unused live"));

    // No cached row gives this path an id, so the callback gets 0 at once and the hub's count
    // stays at 2.
    pager.RequestHubDetailInfo("Nobody.Game", 0, "", Collect());
    EXPECT_THAT(statuses, ElementsAre(0, 1, 0));
    HubSearchInfo empty;
    bool ran = false;
    empty.callback = new ClassyCallback([&](ClassyCallback&) { ran = true; });
    pager.RequestHubDetailInfo(&empty);
    EXPECT_FALSE(ran) << "a record without ids asks nothing";
    EXPECT_EQ(hub.CountRequests(HubMsg::kHubDetail), 2u);
    // The callback never ran and still belongs to the test.
    delete empty.callback;
}

TEST_F(HubSearchTest, LiveUpdatesReachTheLiveLists) {
    HubSearchInfo record;
    record.callback = Collect();
    // Decoded, the value is "friend: Cy" and a CR, and that CR ends the line for the list's
    // parser.
    record.replyText = "live_update friend%3a+Cy%0d\ntype games\n";
    pager.RequestHubSearchInfo(&record);
    EXPECT_TRUE(pager.Engine().Lists().Friends().Lookup("Cy")) << "the text comes after the callback, CR read as LF";

    hub.SetListing("friend: Bo\n");
    pager.RequestHubSearchInfoLiveUpdate("friends");
    // This request takes no callback, so the friend's appearance is the only sign that the reply
    // was handled.
    ASSERT_TRUE(test::PumpUntil([&] { return pager.Engine().Lists().Friends().Lookup("Bo") != nullptr; }));
}

TEST(HubSearchInfoOrder, ComparesCountsThenIdsThenQueries) {
    HubSearchInfo a;
    HubSearchInfo b;
    EXPECT_EQ(CompareHubSearchInfo(nullptr, nullptr), 0);
    EXPECT_EQ(CompareHubSearchInfo(nullptr, &a), -1);
    a.ids = {1, 2};
    b.ids = {1};
    // The longer id list sorts first: two ids against one give a negative result, whatever the ids
    // are.
    EXPECT_LT(CompareHubSearchInfo(&a, &b), 0);
    b.ids = {1, 3};
    // With equal counts the ids decide: 1 equals 1, then 2 is below 3.
    EXPECT_EQ(CompareHubSearchInfo(&a, &b), -1);
    b.ids = a.ids;
    a.query = "x";
    b.query = "x";
    EXPECT_EQ(CompareHubSearchInfo(&a, &b), 0);
}

}  // namespace
}  // namespace orvak
