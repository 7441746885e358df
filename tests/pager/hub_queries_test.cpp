#include <gmock/gmock.h>

#include "pager/hub_cache/local_db.h"
#include "pager/hub_cache/shared_connection.h"
#include "pager/hub_cache_fixture.h"
#include "utils/settings/settings.h"

namespace orvak::pager {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;
using testing::Optional;

/// A few entries of every kind: downloadable, installed, live, hidden, deleted, and one that is none of these.
struct HubListings : test::HubCache {
    HubListings() {
        db->FillHubTable(
            std::nullopt,
            "id=1;hubpath=Ann.Space Race;title=Space Race;ziplen=100;type=game;fans=30;tags=space racing;"
            "author=Ann;desc=Race through space\n"
            "id=2;hubpath=Bob.Star Farm;title=Star Farm;ziplen=50;type=;fans=20;tags=space sim;author=Bob\n"
            "id=3;hubpath=Ann.MagicDuel;title=Magic Duel;local_flags=1;type=host;fans=10;tags=magic;"
            "desc=Space wizards fight;author=Ann\n"
            "id=4;hubpath=Cid.Quiet;title=Quiet;type=game;fans=40\n"
            "id=5;hubpath=Cid.Hidden;title=Space Hidden;ziplen=9;hidden=1\n"
            "id=6;hubpath=Cid.Gone;title=Space Gone;ziplen=9;flags=16384\n"
            "id=7;hubpath=Dee.Demo;title=Demo;ziplen=9;type=demo\n"
            "id=8;hubpath=Dee.Lib;title=Lib;ziplen=9;type=lib;score=0;author=Dee\n"
            "id=10;hubpath=Eve.Untyped;title=Untyped;ziplen=9",
            true, false);
        db->FillLiveTable("id=4;worlds=2;players=5");
    }
};

TEST_F(HubListings, ListOnlyWhatCanBeGotOrJoined) {
    EXPECT_THAT(db->HubsListed("games", "id_only=1;order=hub.id"), Optional(std::string("[1,2,3,4]")));
    EXPECT_THAT(db->HubsListed("games", "id_only=1;order=hub.id;any_match=1;exclude_id=2"),
                Optional(std::string("[1,3,4]")));
    EXPECT_THAT(db->HubsListed("demos", "id_only=1"), Optional(std::string("[7]")));
    EXPECT_THAT(db->HubsListed("resources", "id_only=1;order=hub.id"), Optional(std::string("[7,8]")));
    // Entries deleted at the hub are listed, though written as deleted; those of no kind are no games.
    EXPECT_THAT(db->HubsListed("", "id_only=1;order=hub.id"), Optional(std::string("[1,2,3,4,6,7,8,10]")));
    EXPECT_THAT(db->HubsListed("libs", "id_only=1;author=dee"), Optional(std::string("[8]")));
    // A live game, an installed one, and one that can be downloaded.
    EXPECT_THAT(
        db->HubsListed("games", "order=hub.fans DESC;limit=3"),
        Optional(std::string("[{id:4,hubpath:'Cid.Quiet',cpath:'cid.quiet',title:'Quiet',ziplen:0,"
                             "type:'game',flags:0,local_flags:0,fans:40,servers:2,players:5},"
                             "{id:1,hubpath:'Ann.Space Race',cpath:'ann.spacerace',title:'Space Race',"
                             "author:'Ann',cauthor:'ann',desc:'Race through space',ziplen:100,type:'game',"
                             "flags:0,local_flags:0,tags:'space racing',fans:30,servers:0,players:0,"
                             "download:true},"
                             "{id:2,hubpath:'Bob.Star Farm',cpath:'bob.starfarm',title:'Star Farm',"
                             "author:'Bob',cauthor:'bob',ziplen:50,type:'',flags:0,local_flags:0,tags:'space sim',"
                             "fans:20,servers:0,players:0,download:true}]")));
}

TEST_F(HubListings, ApplyOnlySortOrdersThatAreSortLists) {
    EXPECT_THAT(db->HubsListed("games", "id_only=1;order=hub.fans DESC;limit=2;skip=1"),
                Optional(std::string("[1,2]")));
    // Refused orders are left out, and their limit with them.
    for (const std::string_view order : {"fans%3BDROP TABLE hub", "fans%27", "(SELECT id FROM user)"}) {
        const auto listed = db->HubsListed("games", "id_only=1;limit=1;order=" + std::string(order));
        ASSERT_TRUE(listed);
        EXPECT_EQ(std::ranges::count(*listed, ','), 3) << order;
    }
    EXPECT_TRUE(db->HasHubs());
}

TEST_F(HubListings, SearchRanksMatchesAndMarksThem) {
    const auto found =
        db->HubsListed("games", "search=space;order=relevance(matchinfo(hub_text,'pcnalx'),1.5,0.5,1.0) DESC");
    ASSERT_TRUE(found);
    // Names weigh most: the entry named for space comes before the one whose description mentions it.
    EXPECT_THAT(*found, HasSubstr("match:'<Space> Race'"));
    EXPECT_THAT(*found, HasSubstr("score:"));
    EXPECT_LT(found->find("id:1,"), found->find("id:3,"));
    EXPECT_THAT(*found, Not(HasSubstr("id:5,")));
    EXPECT_THAT(*found, Not(HasSubstr("id:6,")));

    EXPECT_THAT(db->HubsListed("games", "name=magic;id_only=1"), Optional(std::string("[3]")));
    EXPECT_THAT(db->HubsListed("games", "tags=sim;id_only=1"), Optional(std::string("[2]")));
    // A quote in a search is data, not the end of the query's text.
    EXPECT_THAT(db->HubsListed("games", "search=it%27s;id_only=1"), Optional(std::string("[]")));
    EXPECT_THAT(db->HubsListed("games", "search=%22unbalanced;id_only=1"), Optional(std::string("[]")));
}

TEST_F(HubListings, SeveralTagsPutEntriesWithMoreOfThemFirst) {
    db->FillHubTable(std::nullopt, "id=9;hubpath=Eve.Racer;title=Racer;ziplen=1;type=game;tags=racing;fans=90", true,
                     false);
    const auto listed = db->HubsListed("games", "tags=sim,racing space");
    ASSERT_TRUE(listed);
    std::vector<size_t> places;
    for (const std::string_view id : {"{id:2,", "{id:1,", "{id:9,"}) places.push_back(listed->find(id));
    EXPECT_TRUE(std::ranges::is_sorted(places) && places.back() != std::string::npos) << *listed;
    EXPECT_THAT(*listed, Not(HasSubstr("servers:")));
    EXPECT_THAT(db->HubsListed("games", "tags=sim,racing space;limit=1"), Optional(HasSubstr("{id:2,")));
    EXPECT_EQ(db->HubsListed("games", "tags=none at_all"), std::nullopt);
}

TEST_F(HubListings, InstalledEntriesNameTheirStartFile) {
    SetUserConfig("Ann.MagicDuel", "id=3&file=duel.qxb", ConfigSetEnum::kMyHub);
    EXPECT_THAT(db->MyHubs("games", ""), Optional(HasSubstr("servers:0,players:0,installed:'")));
    EXPECT_THAT(*db->MyHubs("games", ""), HasSubstr("/duel.qxb'"));
    EXPECT_THAT(db->MyHubs("games", "search=wizards"), Optional(HasSubstr("match:'Magic Duel'")));
    EXPECT_THAT(*db->MyHubs("games", "search=wizards"), Not(HasSubstr("score:")));
    EXPECT_THAT(db->MyHubs("games", "tags=racing magic"), Optional(HasSubstr("{id:3,")));
    EXPECT_THAT(db->MyHubs("demo", ""), Optional(std::string("[]")));
    DelUserConfig("Ann.MagicDuel", ConfigSetEnum::kMyHub);
    EXPECT_THAT(db->MyHubs("games", "author=ann"), Optional(HasSubstr(",installed:true}")));
}

TEST_F(HubListings, SingleEntriesByIdOrPath) {
    EXPECT_THAT(db->HubToJS(6), Optional(HasSubstr(",deleted:true,download:true}")));
    EXPECT_THAT(db->HubToJS(5), Optional(HasSubstr(",hidden:true,")));
    EXPECT_THAT(db->HubToJS(8), Optional(HasSubstr(",score:0,")));
    EXPECT_THAT(db->HubToJS(99), Optional(std::string("")));
    EXPECT_THAT(db->HubToJS("ann.SPACE race"), Optional(HasSubstr("{id:1,")));

    std::vector<uint32_t> ids = {5, 9, 7};
    int missing = -1;
    const auto listed = db->HubsToJS(ids, &missing, false);
    EXPECT_EQ(missing, 1);
    EXPECT_EQ(ids.back(), 9u);
    EXPECT_THAT(listed, Optional(testing::StartsWith("[{id:")));
    std::vector<std::string> paths = {"Nobody.Here", "Dee.Lib"};
    EXPECT_THAT(db->HubsToJS(paths, &missing, true), Optional(testing::StartsWith("[{id:8,")));
    EXPECT_THAT(paths, ElementsAre("Dee.Lib", "Nobody.Here"));
    EXPECT_EQ(missing, 1);
    EXPECT_EQ(db->HubsToJS(std::span<uint32_t>(), nullptr, true), std::nullopt);
}

TEST_F(HubListings, LookUpColumnsIdsAndPaths) {
    EXPECT_EQ(db->HubID("Ann.Space Race"), 1u);
    EXPECT_EQ(db->HubID("Ann.Nothing"), 0u);
    EXPECT_TRUE(db->HubFound("bob.starfarm"));
    EXPECT_FALSE(db->HubFound(""));
    EXPECT_TRUE(db->HubFound(2));
    EXPECT_FALSE(db->HubFound(0));
    EXPECT_EQ(db->HubPath(2), "Bob.Star Farm");
    EXPECT_EQ(db->HubPath(42), std::nullopt);
    EXPECT_EQ(db->HubColumnStr(1, "title"), "Space Race");
    EXPECT_EQ(db->HubColumnStr(1, "name"), "Space Race");
    EXPECT_EQ(db->HubColumnStr(1, "nosuchcolumn"), std::nullopt);
    EXPECT_EQ(db->HubColumnStr(1, "Title"), std::nullopt);
    EXPECT_EQ(db->HubColumnStr(4, "desc"), std::nullopt);
    EXPECT_EQ(db->HubColumnULong(1, "ziplen"), 100u);
    EXPECT_EQ(db->HubColumnLong(1, "fans"), 30);
    EXPECT_DOUBLE_EQ(db->HubColumnFloat(8, "score"), 0.0);
    EXPECT_EQ(db->HubColumnULong(1, "id; DROP TABLE hub"), 0u);
}

TEST_F(HubListings, PicturesAreKnownNoneOrUnknown) {
    db->FillHubTable(std::nullopt, "id=1;pics=", true, false);
    db->FillHubTable(std::nullopt, "id=2;pics=url%253D2%252Fshot5.png%253Bwidth%253D64", true, false);
    EXPECT_THAT(db->HubPics(1), Optional(std::string("[]")));
    EXPECT_THAT(db->HubPics("Bob.Star Farm"), Optional(std::string("[{pic:5,url:'2/shot5.png',width:64}]")));
    EXPECT_EQ(db->HubPics(3), std::nullopt);
}

}  // namespace
}  // namespace orvak::pager
