/*
 * Checks the life of the cache's single shared connection: who opens and closes it, what a changed
 * schema version discards, and who may end a transaction. Each LocalDB is a holder of that
 * connection, and the fixture's db is already one when a test starts, so the expected holder
 * counts include it. Resetting db gives up its hold in the middle of a test.
 */
#include "pager/hub_cache/local_db.h"

#include <gmock/gmock.h>

#include "pager/hub_cache/shared_connection.h"
#include "pager/hub_cache_fixture.h"
#include "support/fresh_user.h"
#include "utils/files/files.h"
#include "utils/settings/settings.h"

namespace orvak::pager {
namespace {

using test::HubCache;

constexpr std::string_view kOneEntry = "id=1;hubpath=A.B;title=Kept";

// Looks at the shared state directly, since a LocalDB made just for asking would open the
// connection itself.
bool IsOpen() {
    return TheSharedConnection().connection != nullptr;
}

TEST_F(HubCache, SharesOneConnectionThatTheLastHolderCloses) {
    {
        LocalDB inner;
        EXPECT_EQ(TheSharedConnection().holders, 2);
    }
    EXPECT_TRUE(IsOpen());
    db.reset();
    EXPECT_FALSE(IsOpen());
    EXPECT_EQ(TheSharedConnection().holders, 0);
}

TEST_F(HubCache, CloseLeavesNoHolderWithTheClosedConnection) {
    db->FillHubTable(std::nullopt, kOneEntry, true, false);
    {
        LocalDB other;
        other.Close();
        EXPECT_FALSE(IsOpen());
        EXPECT_FALSE(db->HasHubs());  // fails, and cannot reach a freed connection
        // This opens a new connection to the same file, so the entry stored before the closing is
        // found again.
        LocalDB again;
        EXPECT_TRUE(again.HasHubs());
        db.reset();  // held the closed one: leaves the new one alone
        EXPECT_TRUE(again.HasHubs());
        other.Open();
        // The two holders are again and other. Had the reset above been counted against the new
        // connection, this would be 1.
        EXPECT_EQ(TheSharedConnection().holders, 2);
    }
    EXPECT_FALSE(IsOpen());
}

TEST_F(HubCache, AnotherSchemaVersionStartsAnEmptyCache) {
    db->FillHubTable(std::nullopt, kOneEntry, true, false);
    // The version is compared when the cache is opened, so the connection has to be closed before
    // the settings change.
    db.reset();
    ASSERT_TRUE(IsFile(DatabasePath()));
    SetUserConfig("hubsearch_version", "10", ConfigSetEnum::kPager);
    SetUserConfig("hubsearch_rtime", "12345", ConfigSetEnum::kPager);

    db.emplace();
    EXPECT_EQ(GetConfig("hubsearch_version", "", ConfigSetEnum::kPager), "11");
    // The stored time described entries that are now gone, so it is dropped with them.
    EXPECT_EQ(FindConfig("hubsearch_rtime", ConfigSetEnum::kPager), std::nullopt);
    EXPECT_FALSE(db->HasHubs());  // no tables yet
    db->Create();
    EXPECT_FALSE(db->HasHubs());
    EXPECT_EQ(Row("PRAGMA journal_mode"), "wal");
}

TEST_F(HubCache, TransactionsBelongToWhoeverBeganThem) {
    ASSERT_TRUE(db->BeginTransaction());
    {
        LocalDB nested;
        // False tells the caller that the transaction is not its own to end. The inner holder then
        // goes without committing, because db still holds the connection.
        EXPECT_FALSE(nested.BeginTransaction());
        EXPECT_TRUE(nested.InTransaction());
        nested.FillHubTable(std::nullopt, kOneEntry, true, false);
    }
    EXPECT_TRUE(db->InTransaction());
    // The last holder to go commits what is open.
    db.reset();
    // Opening the file anew shows that the entry was really committed and not just visible inside
    // the transaction.
    LocalDB reopened;
    EXPECT_FALSE(reopened.InTransaction());
    EXPECT_TRUE(reopened.HubFound(1));
}

// A plain TEST is used because the fixture would open the database before the folder could take
// its place.
TEST(HubCacheFile, CannotBeOpenedAndEveryCallFailsQuietly) {
    orvak::test::FreshUser user;
    // A folder where the database should be.
    ASSERT_TRUE(CreatePathTo(GetUserConfigFile("localhub.db") + "/"));
    LocalDB db;
    db.Create();
    db.FillHubTable(std::nullopt, kOneEntry, true, false);
    EXPECT_FALSE(db.HasHubs());
    // Failure gives no value here, which a caller can tell from an empty list.
    EXPECT_EQ(db.HubsListed("games", ""), std::nullopt);
    EXPECT_EQ(db.HubID("A.B"), 0u);
    EXPECT_FALSE(db.BeginTransaction());
    db.EndTransaction();
}

TEST_F(HubCache, ReportsProgressThroughLongTexts) {
    std::vector<double> fractions;
    std::vector<std::string> messages;
    LocalDB::SetIdleCallback([&](std::string_view message, double fraction) {
        messages.emplace_back(message);
        fractions.push_back(fraction);
    });
    LocalDB::SetIdleCallbackMsg("Loading");
    EXPECT_EQ(LocalDB::GetIdleCallbackMsg(), "Loading");

    std::string text;
    for (int id = 1; id <= 250; ++id) text += (id == 1 ? "" : "\n") + std::string("id=") + std::to_string(id);
    db->FillHubTable(std::nullopt, text, true, false);
    // Progress comes after each 100 records and once at the end: 0.4, 0.8 and 1 for 250 records.
    EXPECT_THAT(fractions, testing::ElementsAre(100.0 / 250, 200.0 / 250, 1.0));
    EXPECT_THAT(messages, testing::Each(std::string("Loading")));
    EXPECT_EQ(Row("SELECT COUNT(*) FROM hub"), "250");

    // A text that ends with a line break has no empty record to store, and is done after its last line.
    fractions.clear();
    db->FillHubTable(std::nullopt, "id=300\r\nid=301\r\n", true, false);
    EXPECT_THAT(fractions, testing::ElementsAre(1.0));
}

}  // namespace
}  // namespace orvak::pager
