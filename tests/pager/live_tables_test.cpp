/*
 * Checks how reports about running servers change the cache's server and live tables, and what the
 * queries over them answer. Report builds one encoded record, FillHubLiveInfo applies it as a full
 * or a partial report, and Servers and Live show the resulting rows as text in a fixed order. Ages
 * are reckoned from the times given in the reports and calls, never from the machine's clock, so
 * the expected limits are exact.
 */
#include <gmock/gmock.h>

#include "pager/hub_cache/local_db.h"
#include "pager/hub_cache_fixture.h"
#include "utils/addresses/query_params.h"

namespace orvak::pager {
namespace {

using testing::ElementsAre;
using testing::Optional;

struct LiveGames : test::HubCache {
    // A row such as "1|5|12||NULL|3|ann|10000" reads in the order of these columns: world 1 at
    // address 5 for hub 12, an empty name, no status, 3 players, the key ann, time 10000. Sorting
    // by hub and world makes the result independent of the order of insertion.
    static std::vector<std::string> Servers() {
        return Rows(
            "SELECT world_id, world_url_id, hub, world_name, status, players, keys, rtime FROM server "
            "ORDER BY hub, world_id");
    }
    static std::vector<std::string> Live() {
        return Rows("SELECT hub, world_name, worlds, players FROM live ORDER BY hub, world_name");
    }
    /// A live-information record; the servers are joined by "&" and encoded as one value.
    static std::string Report(std::string_view fields, std::initializer_list<std::string_view> servers) {
        std::string worlds;
        for (const std::string_view server : servers) worlds += (worlds.empty() ? "" : "&") + std::string(server);
        // Encoding hides the separators inside the servers' own fields. Left raw, their semicolons
        // would end the worlds value and start fields of the outer record.
        return std::string(fields) + ";worlds=" + GetUrlEncodedStr(worlds);
    }
};

TEST_F(LiveGames, AFullReportReplacesTheServersOfItsEntry) {
    db->FillHubLiveInfo(Report("id=12;rtime=10000", {"id=1;url=5;players=3;keys=ann", "id=2;url=6;players=4"}), true);
    EXPECT_THAT(Servers(), ElementsAre("1|5|12||NULL|3|ann|10000", "2|6|12||NULL|4|NULL|10000"));
    // The totals are summed from the servers: 2 of them, with 3 + 4 = 7 players.
    EXPECT_THAT(Live(), ElementsAre("12||2|7"));

    db->FillHubLiveInfo("id=12;rtime=10100;worlds=", true);
    // An empty full report leaves one row with world and address 0, which keeps the time of the
    // report. It is no server, so the totals and the list below stay empty.
    EXPECT_THAT(Servers(), ElementsAre("0|0|12|||NULL|NULL|10100"));
    EXPECT_THAT(Live(), ElementsAre("12||0|0"));
    EXPECT_THAT(db->ServersToJS(12, std::nullopt), Optional(std::string("{hubpath:'',servers:0,players:0,worlds:[]}")));
}

TEST_F(LiveGames, APartialReportUpdatesTheServersThatItNames) {
    db->FillHubTable(std::nullopt, "id=12;hubpath=Ann.Duel", true, false);
    db->FillHubLiveInfo(Report("id=12;rtime=10000", {"id=1;url=5;players=3;keys=ann", "id=2;url=6;players=4;keys=bo"}),
                        true);
    // Keys are cleared, the servers named updated, and one that is not known yet is left to a full report.
    db->FillHubLiveInfo(Report("id=12;rtime=10050", {"id=1;url=5;players=9", "id=7;url=8;players=1"}), false);
    // Server 1 takes 9 players and the new time; server 2 loses only its key and keeps time 10000.
    // Server 7 was unknown and gets no row.
    EXPECT_THAT(Servers(), ElementsAre("1|5|12||NULL|9||10050", "2|6|12||NULL|4||10000"));
    // The path is found whatever its case. The total of 7 is still the 3 + 4 of the full report,
    // as a partial one updates server rows and not the live totals.
    EXPECT_THAT(db->ServersToJS("ann.duel"),
                Optional(std::string("{hubpath:'Ann.Duel',servers:2,players:7,worlds:["
                                     "{id:1,url:5,hubid:12,world_name:'',players:9,keys:'',rtime:10050},"
                                     "{id:2,url:6,hubid:12,world_name:'',players:4,keys:'',rtime:10000}]}")));
    // Any later report drops servers that are 15 minutes old.
    db->FillHubLiveInfo("id=13;rtime=10950;worlds=", false);
    // The limit is 900 seconds before the report: 10950 - 900 = 10050. Server 1 is exactly that
    // old and stays, while server 2 from 10000 goes, although the report is about another entry.
    EXPECT_THAT(Servers(), ElementsAre("1|5|12||NULL|9||10050", "0|0|13|||NULL||10950"));
}

TEST_F(LiveGames, AReportWithoutATimeAgesNothing) {
    db->FillHubLiveInfo(Report("id=12;rtime=10000", {"id=1;url=5"}), true);
    db->FillHubLiveInfo(Report("world_name=Rogue;no_hub=1", {"id=3;url=9;players=2"}), true);
    db->FillHubLiveInfo(Report("id=14", {"id=4;url=10"}), false);
    // A missing time counts as 0, so no row is older than the limit and hub 12 keeps its server.
    // Hub 14 has no row because its partial report names an unknown server.
    EXPECT_THAT(Servers(), ElementsAre("3|9|0|Rogue|NULL|2|NULL|0", "1|5|12||NULL|NULL|NULL|10000"));
}

TEST_F(LiveGames, WorldsWithoutAHubEntryAreKnownByName) {
    db->FillHubLiveInfo(Report("world_name=My World;rtime=5000", {"id=3;url=9;players=2;status=open"}), true);
    EXPECT_THAT(Live(), ElementsAre("0|My World|1|2"));
    // The path for a world without a hub entry is made from its name, with the space turned into
    // an underscore.
    EXPECT_THAT(db->ServersToJS(0, "My World"),
                Optional(std::string("{hubpath:'orvakraw.My_World',servers:0,players:0,worlds:[{id:3,url:9,hubid:0,"
                                     "world_name:'My World',status:'open',players:2,rtime:5000}]}")));
    // Without an id or a name there is nothing to look up, which gives no value rather than an
    // empty list.
    EXPECT_EQ(db->ServersToJS(0, std::nullopt), std::nullopt);
    db->FillHubLiveInfo("rtime=5000;worlds=id%3D3", true);  // no hub, no name: nothing
    EXPECT_EQ(Servers().size(), 1u);

    db->FillLiveTable(
        "id=4;worlds=1;players=8\nworld_name=Castle Dark Age;worlds=1;players=1\n"
        "world_name=Dark Castle Keep;worlds=2;players=9\nworld_name=Darkness;worlds=1;players=20\n"
        "world_name=Dark Castle;worlds=1;players=30");
    EXPECT_THAT(db->LiveHubs(""), Optional(testing::HasSubstr(
                                      "[{id:0,world_name:'My World',hubpath:'orvakraw.My_World',raw:true,servers:1,"
                                      "players:2},{id:4,servers:1,players:8},")));
    // Each word begins the name, stands before a space in it, or ends it.
    EXPECT_THAT(db->LiveHubs("search=dark castle;limit=10"),
                Optional(std::string("[{id:0,world_name:'Dark Castle',hubpath:'orvakraw.Dark_Castle',raw:true,"
                                     "servers:1,players:30},{id:0,world_name:'Dark Castle Keep',hubpath:"
                                     "'orvakraw.Dark_Castle_Keep',raw:true,servers:2,players:9},{id:0,world_name:"
                                     "'Castle Dark Age',hubpath:'orvakraw.Castle_Dark_Age',raw:true,servers:1,"
                                     "players:1}]")));
    EXPECT_THAT(db->LiveHubs("search=age"), Optional(testing::HasSubstr("world_name:'Castle Dark Age'")));
    // The quote and comma after the name keep "Dark Castle Keep" from passing for the expected
    // entry.
    EXPECT_THAT(db->LiveHubs("search=d;limit=1"), Optional(testing::HasSubstr("world_name:'Dark Castle',")));
    // The decoded quote has to reach the query as plain text. An empty list, not a missing value,
    // shows that the query ran.
    EXPECT_THAT(db->LiveHubs("search=it%27s"), Optional(std::string("[]")));
    db->FillLiveTable("world_name=Dark Castle Keep;players=10");
    // The new line gives no worlds, so the 2 from before stays and only the players change.
    EXPECT_EQ(Row("SELECT worlds, players FROM live WHERE world_name = 'Dark Castle Keep'"), "2|10");
    db->ClearLiveTable();
    EXPECT_THAT(Live(), ElementsAre());
}

TEST_F(LiveGames, RecentServersAnswerForTheirAddress) {
    db->AddServerRecord(5, 1, 12, "ignored", std::nullopt, 9200);
    db->AddServerRecord(5, 1, 13, std::nullopt, std::nullopt, 9300);  // a recent one has the address
    db->AddServerRecord(6, 1, 14, std::nullopt, "<temp>", 9600);
    db->AddServerRecord(7, 1, 0, "Rogue", "<temp>", 9800);
    db->AddServerRecord(0, 0, 0, "none", std::nullopt, 9800);
    // The name given with hub 12 is not stored, as a name is kept only for a world without a hub
    // entry. The record with address 0 leaves no row.
    EXPECT_THAT(Servers(), ElementsAre("1|7|0|Rogue|<temp>|NULL|NULL|9800", "1|5|12|||NULL|NULL|9200",
                                       "1|6|14||<temp>|NULL|NULL|9600"));
    // World 0 matches any world at the address. The server is 10000 - 9200 = 800 seconds old here
    // and 901 in the next call, on either side of the 900 limit.
    EXPECT_EQ(db->ServerByUrlToHub(5, 0, 10000), 12);
    EXPECT_EQ(db->ServerByUrlToHub(5, 0, 10101), -1);  // 9200 is too old
    EXPECT_EQ(db->ServerByUrlToHub(6, 0, 9800), 14);
    EXPECT_EQ(db->ServerByUrlToHub(6, 0, 10000), -1);  // a "<temp>" server counts for 5 minutes only
    // 0 means a server without a hub entry was found, and -1 that none was.
    EXPECT_EQ(db->ServerByUrlToHub(7, 1, 10000), 0);
    EXPECT_EQ(db->ServerByUrlToHub(7, 2, 10000), -1);
    EXPECT_EQ(db->ServerByUrlToHub(0, 1, 10000), 0);
}

TEST_F(LiveGames, TellWhetherServersAreKnown) {
    db->FillHubTable(std::nullopt, "id=7;hubpath=Ann.Seven;list=listed\nid=8;list=hidden", true, false);
    db->FillHubLiveInfo("id=7;rtime=10000;worlds=", true);
    db->FillLiveTable("id=8;worlds=1;players=1");
    EXPECT_TRUE(db->HasServerInfo(7, std::nullopt, 0, false));
    // With the last argument true an entry known to have no servers does not count, and the empty
    // report for 7 left only such a row.
    EXPECT_FALSE(db->HasServerInfo(7, std::nullopt, 0, true));
    // A time of 0 skips the age check. Otherwise the report has to be less than 300 seconds old:
    // 299 passes and 300 does not.
    EXPECT_TRUE(db->HasServerInfo(7, std::nullopt, 10299, false));
    EXPECT_FALSE(db->HasServerInfo(7, std::nullopt, 10300, false));
    // Id 0 without a name, and below a path that no entry has, answer true even in the strict
    // form, whereas the unreported id 9 answers false.
    EXPECT_TRUE(db->HasServerInfo(0, std::nullopt, 0, true));
    EXPECT_TRUE(db->HasServerInfo("Ann.Seven", 0, false));
    EXPECT_TRUE(db->HasServerInfo("Nobody.Here", 0, true));
    EXPECT_FALSE(db->HasServerInfo(9, std::nullopt, 0, false));
    EXPECT_EQ(db->LiveGamesCount(), 1u);
    EXPECT_EQ(db->HubLiveColumnULong(8, "players"), 1u);
    EXPECT_EQ(db->HubLiveColumnULong(8, "rtime"), 0u);
    EXPECT_EQ(db->HubLiveColumnULong(0, "players"), 0u);
}

}  // namespace
}  // namespace orvak::pager
