#include <gmock/gmock.h>

#include <chrono>

#include "pager/hub_cache/local_db.h"
#include "pager/hub_cache_fixture.h"

namespace orvak::pager {
namespace {

using testing::ElementsAre;
using testing::Optional;

struct Keys : test::HubCache {
    static std::string User(std::string_view ckey, std::string_view columns = "key_name, friend_flags") {
        return Row("SELECT " + std::string(columns) + " FROM user WHERE ckey = '" + std::string(ckey) + "'");
    }
};

TEST_F(Keys, AreStoredWithTheirRelationToUs) {
    struct Case {
        std::string_view record;
        std::string_view stored;
    };
    const Case cases[] = {
        {"key=Some Key;gender=male;friend", "Some Key|2"},
        {"key=Some Key;friend;watcher", "Some Key|10"},
        {"key=Some Key;banned;friend_flags=12", "Some Key|1"},
        {"key=Some Key;banned_you;friend_flags=9", "Some Key|4"},
        {"key=Some Key;watcher;friend_flags=23", "Some Key|24"},
        {"key=Some Key;stranger;friend_flags=31", "Some Key|16"},
        {"key=Some Key;friend_flags=6", "Some Key|6"},
    };
    for (const Case& c : cases) {
        db->FillUserTable(c.record, false);
        EXPECT_EQ(User("somekey"), c.stored) << c.record;
    }
    EXPECT_EQ(User("somekey", "ckey, gender"), "somekey|male");
}

TEST_F(Keys, KeepTheirFirstDisplayNameAndGetStamped) {
    db->FillUserTable("name=Ann Lee;desc=Hi;joined=2001\nkey=ANN-LEE;desc=Hello;home=http://x;rtime=77", true);
    EXPECT_EQ(User("annlee", "key_name, description, open_date, home_page, rtime"), "Ann Lee|Hello|2001|http://x|77");
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    db->FillUserTable("key=Bob;rtime=0", true);
    EXPECT_NEAR(std::stod(User("bob", "rtime")), static_cast<double>(now), 5);
    db->FillUserTable("key=Cid", false);
    EXPECT_EQ(User("cid", "rtime"), "NULL");
}

TEST_F(Keys, AreReadBackAsObjects) {
    db->FillUserTable("key=Ann;friend_flags=4;member=1;desc=It's me\nkey=Bob\nkey=Cid;joined=2001", false);
    EXPECT_THAT(db->UserToJS("ann"),
                Optional(std::string("{ckey:'ann',name:'Ann',friend_flags:4,member:1,desc:'It\\'s me',friend:false,"
                                     "watcher:false,banned:false,banned_you:true}")));
    EXPECT_THAT(db->UserToJS("nobody"), Optional(std::string("")));

    std::vector<std::string> keys = {"Dee", "Eve", "C.i.d"};
    int missing = -1;
    EXPECT_THAT(db->UsersToJS(keys, &missing, false), Optional(std::string("[{ckey:'cid',name:'Cid',joined:2001}]")));
    EXPECT_EQ(missing, 2);
    EXPECT_EQ(keys.front(), "C.i.d");
    EXPECT_EQ(db->UsersToJS(std::span<std::string>(), nullptr, true), std::nullopt);
}

TEST_F(Keys, ReadingCommitsWhatIsPendingAndKeepsTheTransaction) {
    ASSERT_TRUE(db->BeginTransaction());
    db->FillUserTable("key=Ann", false);
    std::string one = "ann";
    EXPECT_THAT(db->UsersToJS(std::span(&one, 1), nullptr, true), Optional(testing::StartsWith("[{ckey:'ann'")));
    EXPECT_TRUE(db->InTransaction());
    // What was written before the read is committed already.
    ASSERT_EQ(ExecuteSql("ROLLBACK"), kSqlOk);
    EXPECT_TRUE(db->UserFound("Ann"));
}

TEST_F(Keys, CompleteNamesAndTellWhichNeedNews) {
    db->FillUserTable("key=Abc;rtime=100\nkey=Abd;rtime=300\nkey=Xyz;rtime=500", false);
    EXPECT_THAT(db->UserMatches("A.b"), Optional(std::string("abc,abd")));
    EXPECT_THAT(db->UserMatches("Q"), Optional(std::string("")));
    EXPECT_EQ(db->UserMatches("?!"), std::nullopt);
    EXPECT_TRUE(db->UserFound("X y z"));
    EXPECT_FALSE(db->UserFound(""));

    std::vector<std::string> keys = {"Abc", "abd", "XYZ"};
    EXPECT_EQ(db->ExpiredOrMissingUsers(keys, 200), 1);
    EXPECT_EQ(keys.back(), "Abc");
    keys.push_back("New");
    EXPECT_EQ(db->ExpiredOrMissingUsers(keys, 400), 3);
    EXPECT_EQ(keys.front(), "XYZ");
    EXPECT_EQ(db->ExpiredOrMissingUsers(std::span<std::string>(), 0), 0);
}

}  // namespace
}  // namespace orvak::pager
