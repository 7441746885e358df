/*
 * These tests set bans and friends lists through the test server, then ask who may enter. A query
 * names a key, an address, a computer and a world, in that order, and what it leaves out stays
 * empty or zero. A check can write as well as read: a match on a sticky ban can add to the stored
 * ban, so the order of checks within a test matters. Clearing what is held in memory shows what
 * reached the disk.
 */
#include "server/players/access/ban_store.h"

#include <gmock/gmock.h>

#include "platform/processes/process.h"
#include "server/players/access/friends_store.h"
#include "server/players/access/param_text.h"
#include "server/players/access/world_bans.h"
#include "support/test_server.h"
#include "utils/settings/settings.h"

namespace orvak::server {
namespace {

constexpr uint32_t kHome = 0x0A000001;
constexpr uint32_t kWork = 0x0A000102;

TEST(AddressPatterns, WidenToAPrefixOrAreRefused) {
    // A range is an address and a mask, so a span that is no whole block widens to the smallest
    // block that holds it: 10 and 20 first differ in bit 4, which leaves 27 fixed bits and covers
    // 0 to 31. A pattern needs four parts or a closing star, and a star alone is refused.
    const std::pair<const char*, std::optional<AddressRange>> cases[] = {
        {"10.0.0.1", {{kHome, 0xFFFFFFFF}}},
        {"10.0.*", {{0x0A000000, 0xFFFF0000}}},
        {"10.0.0.16-31", {{0x0A000010, 0xFFFFFFF0}}},
        {"10.0.0.10-20", {{0x0A000000, 0xFFFFFFE0}}},
        {"10.4-5.*", {{0x0A040000, 0xFFFE0000}}},
        {"0-255.*", {{0, 0}}},
        {"10.0.0", {}},
        {"10.0.0.1.5", {}},
        {"10.x.*", {}},
        {"*", {}},
    };
    for (const auto& [text, range] : cases) EXPECT_EQ(ParseAddressRange(text), range) << text;
    for (const char* text : {"127.0.0.1", "", "localhost", "10.0.0"}) EXPECT_EQ(IpTextToNumber(text), 0u) << text;
}

TEST(ParamTexts, KeepValuesAsWritten) {
    // Both separators count, an empty item is dropped, and a repeated name keeps its first place
    // but takes its last value. The %26 stays escaped, or it would read back as a separator.
    EXPECT_EQ(FormatParamText(ParseParamText("a=1;b&&c=x%26y&a=2")), "a=2&b&c=x%26y");
    EXPECT_THAT(ParseKeyList("Ann,,B ob,ANN", KeyListForm::kCanonical), testing::ElementsAre("ann", "", "bob"));
}

class BanStoreTest : public testing::Test {
protected:
    /// As a new process would find them.
    static void ReadAgainFromDisk() {
        FreeConfig();
        Bans() = {};
    }

    test::TestServer server;
};

TEST_F(BanStoreTest, AStickyBanFollowsItsUserButSparesTheWhitelist) {
    server.SetBanInfo("Eve", "type=Sticky&whitelist=Ann&message=No%20cheating");
    EXPECT_FALSE(CheckBan({"Bob", kHome, 7}));
    EXPECT_EQ(CheckBan({"eve", kHome}).value().message, "No cheating");
    // Matched by address alone, which teaches the ban the key EveTwo and computer 7. That computer
    // then catches Guest at another address, while Ann, who would match too, is spared and not
    // recorded.
    EXPECT_TRUE(CheckBan({"Eve Two", kHome, 7}));
    EXPECT_TRUE(CheckBan({"Guest", kWork, 7}));
    EXPECT_FALSE(CheckBan({"ANN", kHome, 7}));

    ReadAgainFromDisk();
    EXPECT_EQ(server.GetBanInfo("Eve"),
              "type=Sticky&whitelist=Ann&message=No%20cheating&IP=10.0.0.1,10.0.1.2&keys=EveTwo&computer_id=7");
    EXPECT_TRUE(CheckBan({"evetwo"}));
    EXPECT_EQ(Bans().StickyBanKeyList("", "Bob"), "eve");
    EXPECT_EQ(Bans().StickyBanKeyList("", "Ann"), "");
    EXPECT_EQ(Bans().SpreadStickyBan({"Mallory"}, "Eve"), "No cheating");
    EXPECT_TRUE(CheckBan({"mallory"}));

    server.SetBanInfo("Eve", std::nullopt);
    EXPECT_FALSE(CheckBan({"Eve Two", kHome, 7}));
    EXPECT_EQ(server.GetNextBan(std::nullopt), std::nullopt);
}

TEST_F(BanStoreTest, TheFirstMatchGivesTheMessageAndTheLastTheKey) {
    // Eve's own ban is met first although it is set second, so it gives the message; the address
    // ban, met last, gives the key. Its whitelist does not spare her, as this ban is not sticky.
    server.SetBanInfo("$10.0.*", "message=range&whitelist=Eve");
    server.SetBanInfo("Eve", "message=name");
    const BanMatch match = CheckBan({"Eve", kHome}).value();
    EXPECT_EQ(match.message, "name");
    EXPECT_EQ(match.entryKey, "$10.0.*");
}

TEST_F(BanStoreTest, BansMatchInTheOrderOfTheirSlotsWhichAChangedBanKeeps) {
    server.SetBanInfo("Bob", "message=own");
    server.SetBanInfo("Eve", "type=sticky&keys=Bob&message=followed");
    // Bob matches his own ban and Eve's. Had this change moved his ban behind hers, the message
    // would be "followed"; Ann's ban below likewise wins only by taking the slot that his left.
    server.SetBanInfo("Bob", "message=changed");
    EXPECT_EQ(CheckBan({"bob"}).value().message, "changed");
    server.SetBanInfo("Bob", std::nullopt);
    server.SetBanInfo("Ann", "keys=Bob&message=in the freed slot");
    EXPECT_EQ(CheckBan({"bob"}).value().message, "in the freed slot");

    server.SetBanInfo("$10.0.*", "message=wide");
    server.SetBanInfo("$10.0.0.*", "message=narrow");
    server.SetBanInfo("$10.0.*", "message=wider");
    const BanMatch match = CheckBan({.address = kHome}).value();
    EXPECT_EQ(match.message, "wider");
    EXPECT_EQ(match.entryKey, "$10.0.0.*");
}

TEST_F(BanStoreTest, BansLapseWithTheirTimeOrTheirProcess) {
    server.SetBanInfo("Past", "type=time&time=1");
    server.SetBanInfo("Future", "type=time&time=4000000000");
    server.SetBanInfo("Dead", "type=session&pid=999999999");
    server.SetBanInfo("Foreign", "type=session&pid=1");
    // Either condition keeps this ban: its time is long past, but its process is this one.
    server.SetBanInfo("Own", "type=session,time&time=1&pid=" + std::to_string(platform::ProcessId()));
    server.SetBanInfo("$10.9.*:A.B", "type=time&time=1");

    for (const char* key : {"Future", "Own"}) EXPECT_TRUE(CheckBan({key})) << key;
    // Foreign names another process than this one, so it does not match, yet it is kept while Past
    // and Dead are removed.
    for (const char* key : {"Past", "Dead", "Foreign"}) EXPECT_FALSE(CheckBan({key})) << key;
    for (const char* key : {"Past", "Dead"}) EXPECT_FALSE(server.GetBanInfo(key)) << key;
    EXPECT_TRUE(server.GetBanInfo("Foreign"));
    EXPECT_FALSE(CheckBan({.address = 0x0A090001}));
    EXPECT_TRUE(server.GetBanInfo("$10.9.*:A.B")) << "lapsed, but another world's to remove";
}

TEST_F(BanStoreTest, AnUnreadablePatternBansNobody) {
    server.SetBanInfo("$nonsense", "");
    EXPECT_FALSE(CheckBan({}));
    EXPECT_FALSE(CheckBan({.address = kHome}));
}

TEST_F(BanStoreTest, OlderSetsAndFieldsAreBroughtUpToDate) {
    // The old address is hexadecimal without its leading zero: a000102 is 0A 00 01 02, or
    // 10.0.1.2.
    SetUserConfig("eve", "flags=4&IP=a000102&SID=abc", ConfigSetEnum::kHostBan);
    SetUserConfig("bob", "desc=rude", ConfigSetEnum::kKeyBan);
    SetUserConfig("ann", "Login=1", ConfigSetEnum::kKeyBan);
    SetUserConfig("10.0.0.*", "", ConfigSetEnum::kIpBan);

    EXPECT_TRUE(CheckBan({"Bob"}));
    EXPECT_FALSE(CheckBan({"Ann"}));
    EXPECT_TRUE(CheckBan({.address = kHome}));
    EXPECT_THAT(server.GetBanInfo("eve").value(), testing::MatchesRegex("flags=4&IP=10.0.1.2&computer_id=[0-9]+"));
}

TEST_F(BanStoreTest, AWorldsBansHoldOnlyThereAndCanBeLiftedAfterARestart) {
    for (const char* subject : {"Bad Guy", "10.0.0.1-20"}) {
        SetWorldBan("A.B", subject, "message=no", BanSubject::kKeyOrAddress);
        // Both the ban and its lifting must outlast this. The range 1-20 widens to 0-31 and so
        // holds 10.0.0.1.
        ReadAgainFromDisk();
        EXPECT_TRUE(CheckBan({"badguy", kHome, 0, "a.b"})) << subject;
        EXPECT_FALSE(CheckBan({"badguy", kHome, 0, "A.C"})) << subject;
        EXPECT_FALSE(CheckBan({"badguy", kHome})) << subject;

        SetWorldBan("A.B", subject, std::nullopt, BanSubject::kKeyOrAddress);
        ReadAgainFromDisk();
        EXPECT_FALSE(CheckBan({"badguy", kHome, 0, "A.B"})) << subject;
    }
}

TEST_F(BanStoreTest, OnlyFriendsListsWithKeysCanBePutInUse) {
    server.SetFriendsInfo("settings", "message=Ask+me&keys=nobody");
    server.SetFriendsInfo("team", "keys=Ann Lee,Bob");
    server.SetFriendsInfo("family", "keys=Cid");
    server.SetFriendsInfo("empty", "keys=");
    EXPECT_EQ(server.GetNextFriends("team"), std::nullopt);

    server.SetFriendsInUse("settings,empty,unknown");
    // None of the three can be used, so no list is in force and Cid counts as invited without one.
    EXPECT_FALSE(IsInvitedOnly());
    EXPECT_TRUE(IsInvitedKey("Cid"));

    server.SetFriendsInUse("team,family");
    server.SetFriendsInfo("family", std::nullopt);
    EXPECT_EQ(server.GetFriendsInUse(), "team");
    EXPECT_EQ(Friends().InvitedKeysText(), "annlee,bob");
    EXPECT_TRUE(IsInvitedKey("ANNLEE"));
    EXPECT_FALSE(IsInvitedKey("Cid"));
    EXPECT_EQ(InvitedOnlyMessage(), "Ask me");
}

}  // namespace
}  // namespace orvak::server
