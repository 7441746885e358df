#include <gmock/gmock.h>

#include <string>

#include "net/keys/key_coding.h"
#include "net/keys/key_file.h"
#include "pager/engine/pager_engine.h"
#include "pager/recording_pager.h"
#include "support/fresh_user.h"
#include "support/sockets.h"
#include "support/stand_in_hub.h"
#include "utils/settings/settings.h"

namespace orvak {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

constexpr int32_t kAdaId = 5;
constexpr int32_t kBoId = 6;

class PagerSessionTest : public testing::Test {
protected:
    void SetUp() override {
        hub.PointSettingsHere();
        hub.AddAccount(test::MakeAccount("Ada", "lovelace", kAdaId));
        hub.AddAccount(test::MakeAccount("Bo", "bo-pass", kBoId));
        std::optional<KeyFile> file = OpenKeyFile(KeyFileMode::kCreate);
        ASSERT_TRUE(file);
        ASSERT_TRUE(file->AddBlock(hub.FindAccount("Ada")->keyBlock));
    }

    /// Logs in with the stored key and waits for the pager's registration.
    void LogIn(std::string_view password, PagerPasswordLevel level) {
        pager.Login("Ada", password, level);
        ASSERT_THAT(pager.logins, ElementsAre("1 "));
        ASSERT_TRUE(test::PumpUntil([&] { return !pager.statuses.empty(); }));
        pager.logins.clear();
    }

    /// Asks the hub for the live games until it asks for a password. The hello's check is one byte, so one hello in 256
    /// opens under the key of the old password too: that link fails its request, and the next request connects again.
    void AskUntilTheHubWantsAPassword() {
        for (int tries = 0; tries < 4 && pager.passwordBoxes.empty(); ++tries) {
            pager.GetLiveGames(0);
            ASSERT_TRUE(
                test::PumpUntil([&] { return !pager.passwordBoxes.empty() || pager.Engine().Requests().Size() == 0; }));
        }
        ASSERT_FALSE(pager.passwordBoxes.empty());
    }

    test::FreshUser user;
    test::StandInHub hub;
    test::RecordingPager pager;
};

TEST_F(PagerSessionTest, LogsInChangesThePasswordAndLogsInWithTheNewOne) {
    pager.Init();
    LogIn("lovelace", 0);
    EXPECT_EQ(pager.GetCurrentLoginKey(), "Ada");
    EXPECT_THAT(pager.statuses, ElementsAre("1 Pager registered."));

    // The hub has another password now: the next connection asks for it, and the key file follows.
    hub.ChangePassword("Ada", "babbage");
    hub.DropLinks();
    ASSERT_TRUE(test::PumpUntil([&] { return pager.Engine().State() == LinkState::kClosed; }));
    AskUntilTheHubWantsAPassword();
    EXPECT_THAT(pager.passwordBoxes[0].text, HasSubstr("ORVAK Password: "));
    pager.Answer(pager.passwordBoxes, "babbage");
    ASSERT_TRUE(test::PumpUntil([&] { return !pager.passwordChanges.empty(); }));
    const std::string digest = PwordCrypt("babbage", PwordCryptLevel::kPlain, PwordCryptLevel::kDigest).value();
    EXPECT_THAT(pager.passwordChanges, ElementsAre("Ada " + digest + " 2"));

    pager.Logout();
    EXPECT_EQ(pager.GetCurrentLoginKey(), std::nullopt);
    pager.Login("Ada", "lovelace", 0);
    EXPECT_THAT(pager.logins, ElementsAre("0 Login failed: wrong password."));
    pager.logins.clear();
    pager.statuses.clear();
    LogIn(digest, 2);
    EXPECT_EQ(pager.KeyPasswordEncryptionLevel("Ada"), 2u);
}

TEST_F(PagerSessionTest, TheHubIsUnreachableWhenAProgramSaysSoOrTheAlternateHubIsInForce) {
    pager.Init();
    EXPECT_FALSE(pager.Unreachable());
    ASSERT_TRUE(SetUserConfig("alternate-hub", "yes", ConfigSetEnum::kOrvak));
    EXPECT_TRUE(pager.Unreachable());
    ASSERT_TRUE(SetUserConfig("alternate-hub", "none", ConfigSetEnum::kOrvak));
    EXPECT_FALSE(pager.Unreachable());
    pager.Engine().SetHubUnreachable(true);
    EXPECT_TRUE(pager.Unreachable());
}

TEST_F(PagerSessionTest, ANewPasswordTakesTheLevelTheHubAsksForOrNoneItCannotHave) {
    pager.Init();
    LogIn("lovelace", 0);
    // The hub asks for the new password in the salted form: the key goes to that level, and the typed text opens it.
    hub.ChangePassword("Ada", "babbage", 1);
    hub.DropLinks();
    ASSERT_TRUE(test::PumpUntil([&] { return pager.Engine().State() == LinkState::kClosed; }));
    AskUntilTheHubWantsAPassword();
    pager.Answer(pager.passwordBoxes, "babbage");
    ASSERT_TRUE(test::PumpUntil([&] { return !pager.passwordChanges.empty(); }));
    const std::string crypt = PwordCrypt("babbage", PwordCryptLevel::kPlain, PwordCryptLevel::kCrypt).value();
    EXPECT_THAT(pager.passwordChanges, ElementsAre("Ada " + crypt + " 1"));
    EXPECT_EQ(pager.KeyPasswordEncryptionLevel("Ada"), 1u);
    pager.statuses.clear();
    LogIn("babbage", 0);

    // A form that no password can be raised to: nothing is kept, and the key is left as it was.
    pager.passwordChanges.clear();
    hub.ChangePassword("Ada", "byron", 3);
    hub.DropLinks();
    ASSERT_TRUE(test::PumpUntil([&] { return pager.Engine().State() == LinkState::kClosed; }));
    AskUntilTheHubWantsAPassword();
    pager.Answer(pager.passwordBoxes, "byron");
    ASSERT_TRUE(test::PumpUntil([&] { return pager.Engine().Requests().Size() == 0; }));
    EXPECT_THAT(pager.passwordChanges, IsEmpty()) << "the typed text is no password of any level";
    pager.logins.clear();
    pager.Login("Ada", "babbage", 0);
    EXPECT_THAT(pager.logins, ElementsAre("1 "));
}

TEST_F(PagerSessionTest, FollowsFriendsAndTradesPagesAcrossADroppedLink) {
    pager.Init();
    LogIn("lovelace", 0);
    pager.AddFriend("Bo");
    ASSERT_TRUE(test::PumpUntil([&] { return pager.listChanges > 0; }));
    PagerContents contents;
    pager.GetPagerContents(contents);
    EXPECT_THAT(contents.friends, ElementsAre("Bo"));
    EXPECT_TRUE(contents.listsValid);

    // The hub goes away; the pager's next request finds it again with the same session.
    hub.DropLinks();
    ASSERT_TRUE(test::PumpUntil([&] { return pager.Engine().State() == LinkState::kClosed; }));
    const std::string recipients[] = {"Bo", "bo", "B.o"};
    pager.SendPages("hello Bo", recipients, "", 0, "");
    EXPECT_THAT(pager.pagesSent, ElementsAre("hello Bo 1 1 (none)")) << "one page, to the name as first given";
    ASSERT_TRUE(test::PumpUntil([&] { return !hub.SentPages().empty(); }));
    EXPECT_EQ(hub.SentPages()[0].from, "Ada");
    EXPECT_EQ(hub.SentPages()[0].to, "Bo");

    hub.SendPage({"Bo", "Ada", "hello Ada"});
    ASSERT_TRUE(test::PumpUntil([&] { return !pager.chats.empty(); }));
    EXPECT_THAT(pager.chats, ElementsAre("1 Bo: hello Ada"));
    pager.DelFriend("Bo");
    ASSERT_TRUE(test::PumpUntil([&] { return pager.Engine().Lists().Friends().IsEmpty(); }));
}

TEST_F(PagerSessionTest, KeyFileProblemsAndGuestsAreTurnedAway) {
    pager.Login("Cy", "x", 0);
    EXPECT_THAT(pager.logins, ElementsAre("-1 Cannot read key file!"));
    ASSERT_TRUE(OpenKeyFile(KeyFileMode::kChange)->Write("Cy", "not a key\n"));
    pager.Login("Cy", "x", 0);
    EXPECT_THAT(pager.logins.back(), "-1 Corrupt key file!");
    EXPECT_EQ(pager.KeyPasswordEncryptionLevel("Nobody"), 2u);

    // Nobody logged in, or a guest: no page goes out and the host hears nothing.
    const std::string recipients[] = {"Bo"};
    pager.SendPages("hi", recipients, "", 0, "");
    EXPECT_THAT(pager.pagesSent, IsEmpty());
    EXPECT_TRUE(ZalkPager::KeyNamesEquivalent("Ada Lovelace", "adalovelace"));
}

TEST_F(PagerSessionTest, AnEmptiedKeyIsFetchedAgainAndARovingKeyLeavesAtLogout) {
    pager.Init();
    ASSERT_TRUE(pager.DeleteKey("Ada", /*wholeEntry=*/false));
    pager.Login("Ada", "lovelace", 0);
    EXPECT_THAT(pager.logins, IsEmpty()) << "the answer waits for the hub";
    ASSERT_TRUE(test::PumpUntil([&] { return !pager.logins.empty(); }));
    EXPECT_THAT(pager.logins, ElementsAre("1 "));
    const auto fetch = std::ranges::find(hub.Requests(), HubMsg::kLogin, &test::SeenRequest::type);
    ASSERT_NE(fetch, hub.Requests().end());
    NetMsgReader body(fetch->message);
    EXPECT_EQ(body.GetString(), "Ada");
    EXPECT_EQ(body.GetString(), "qorvil");
    EXPECT_EQ(body.GetString(), PwordCrypt("lovelace", PwordCryptLevel::kPlain, PwordCryptLevel::kDigest))
        << "a typed password is raised before it travels";
    EXPECT_EQ(body.GetLong(), static_cast<uint32_t>(PwordCryptLevel::kDigest));
    EXPECT_TRUE(OpenKeyFile(KeyFileMode::kRead)->Read("Ada").value_or("").size() > 0);

    ASSERT_TRUE(pager.DeleteKey("Ada", /*wholeEntry=*/true));
    pager.logins.clear();
    pager.RovingLogin("Ada", "qorvil", "lovelace", 0, /*keep=*/false);
    ASSERT_TRUE(test::PumpUntil([&] { return !pager.logins.empty(); }));
    EXPECT_THAT(pager.logins, ElementsAre("1 "));
    EXPECT_TRUE(OpenKeyFile(KeyFileMode::kRead)->Read("Ada"));
    pager.Logout();
    EXPECT_FALSE(OpenKeyFile(KeyFileMode::kRead)->Read("Ada")) << "a roving key goes with its session";
}

}  // namespace
}  // namespace orvak

namespace orvak {
namespace {

TEST_F(PagerSessionTest, AKeyMadeWhileLoggedInLogsInAgainWithTheStoredFile) {
    pager.Init();
    LogIn("lovelace", 0);
    pager.Engine().WendaxClient::RequestKey();
    ASSERT_TRUE(test::PumpUntil([&] { return !pager.logins.empty(); }));
    EXPECT_THAT(pager.logins, ElementsAre("1 "));
    EXPECT_THAT(pager.log, testing::Each(testing::Not(testing::StartsWith("key created"))))
        << "no key-creation notice while a session goes on";
    EXPECT_EQ(pager.GetCurrentLoginKey(), "Ada");
}

}  // namespace
}  // namespace orvak

namespace orvak {
namespace {

TEST_F(PagerSessionTest, AKeyNearItsLastDayIsRenewedAndNewsIsAskedForOnce) {
    test::HubAccount cy = test::MakeAccount("Cy", "cy-pass", 7);
    KeyData key;
    ASSERT_TRUE(key.Decode(
        cy.keyBlock.substr(cy.keyBlock.find('\n') + 1, cy.keyBlock.rfind("\nEND") - cy.keyBlock.find('\n') - 1)));
    ASSERT_TRUE(key.Unlock("cy-pass", PwordCryptLevel::kPlain) && key.ParseSections());
    key.dayStamp = static_cast<uint16_t>(CurrentDayNumber() + 3);
    ASSERT_TRUE(OpenKeyFile(KeyFileMode::kChange)->AddBlock("BEGIN KEY Cy\n" + key.Encode() + "\nEND KEY\n"));
    hub.AddAccount(cy);
    pager.Login("Cy", "cy-pass", 0);
    EXPECT_THAT(pager.logins, ElementsAre("1 "));
    ASSERT_TRUE(test::PumpUntil([&] { return hub.CountRequests(HubMsg::kRequestKey) == 1; }));

    ASSERT_TRUE(test::PumpUntil([&] { return pager.Engine().Requests().Size() == 0; }));
    const size_t asked = hub.CountRequests(HubMsg::kNews);
    EXPECT_EQ(pager.GetHubNews(), std::nullopt);
    EXPECT_EQ(pager.GetHubNews(), std::nullopt);
    ASSERT_TRUE(test::PumpUntil([&] { return pager.Engine().Requests().Size() == 0; }));
    EXPECT_EQ(hub.CountRequests(HubMsg::kNews), asked + 2) << "one request for each call while there is no news";
}

}  // namespace
}  // namespace orvak
