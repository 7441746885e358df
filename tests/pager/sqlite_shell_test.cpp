// What the library writes to the cache is an ordinary SQLite database that other programs can read.

#include <gmock/gmock.h>

#include "net/hub/non_interactive_hub_client.h"
#include "pager/hub_cache/local_db.h"
#include "pager/hub_cache_fixture.h"
#include "support/shell.h"
#include "support/sockets.h"
#include "support/stand_in_hub.h"
#include "utils/addresses/query_params.h"

namespace orvak::pager {
namespace {

using testing::HasSubstr;
using testing::Optional;

/// Entries as a hub's answer to a search lists them, one record per line.
std::string SearchReply() {
    const std::string hostile = "It's a \"trap\"'); DROP TABLE hub; --";
    return "id=31;hubpath=Ann.Space Race;title=Space Race;ziplen=10;type=game;fans=5;desc=Race ships in space;"
           "tags=space racing\n"
           "id=32;hubpath=Bob.Farm;title=Farm;ziplen=10;type=game;fans=50;desc=A farm, far from space;tags=sim\n"
           "id=33;hubpath=Cid.Trap;title=" +
           GetUrlEncodedStr(hostile) + ";ziplen=10;type=game;fans=1;desc=space space space;tags=space\n";
}

std::string Shell(const std::string& sql) {
    const orvak::test::ShellResult result =
        orvak::test::RunShell("sqlite3 -batch '" + test::HubCache::DatabasePath() + "' \"" + sql + "\" 2>&1");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return result.output;
}

using SqliteShell = test::HubCache;

TEST_F(SqliteShell, SeesTheRowsThatASearchOfTheHubStored) {
    orvak::test::StandInHub hub;
    hub.PointSettingsHere();
    hub.SetReply(HubMsg::kHubSearch, 1, SearchReply());
    NonInteractiveHubClient link;
    bool stored = false;
    // As the pager stores a reply: in a transaction of its own, when no other is open.
    link.HubSearch(
        3, "space", {},
        [&stored](int8_t status, std::string_view reply) {
            ASSERT_EQ(status, 1);
            LocalDB filler;
            const bool began = filler.BeginTransaction();
            filler.FillHubTable(std::nullopt, reply, true, false);
            if (began) filler.EndTransaction();
            stored = true;
        },
        nullptr);
    ASSERT_TRUE(orvak::test::PumpUntil([&stored] { return stored; }));
    EXPECT_EQ(hub.CountRequests(HubMsg::kHubSearch), 1u);

    EXPECT_EQ(Shell("SELECT id, cpath, name FROM hub ORDER BY id"),
              "31|ann.spacerace|Space Race\n32|bob.farm|Farm\n33|cid.trap|It's a \"trap\"'); DROP TABLE hub; --\n");
    EXPECT_EQ(Shell("SELECT rowid FROM hub_text WHERE hub_text MATCH 'space' ORDER BY rowid"), "31\n32\n33\n");
    EXPECT_EQ(Shell("SELECT name FROM hub_text WHERE rowid = 33"), "It's a trap ' DROP TABLE hub --\n");
    EXPECT_EQ(Shell("PRAGMA journal_mode"), "wal\n");

    // The best match first: a name weighs most, and a description that holds the word often beats one that holds it
    // once.
    const auto ranked = db->HubsListed(
        "games", "search=space;id_only=1;order=relevance(matchinfo(hub_text,'pcnalx'),1.5,0.5,1.0) DESC");
    EXPECT_THAT(ranked, Optional(std::string("[31,33,32]")));
    EXPECT_THAT(db->HubsListed("games", "search=space;order=relevance(matchinfo(hub_text,'pcnalx'),1.5,0.5,1.0) DESC"),
                Optional(HasSubstr("title:'It\\'s a \\\"trap\\\"\\'); DROP TABLE hub; --'")));
}

}  // namespace
}  // namespace orvak::pager
