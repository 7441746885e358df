#include <gmock/gmock.h>

#include <algorithm>

#include "client_fixture.h"
#include "net/hub/messages/hub_wire.h"
#include "net/keys/key_coding.h"
#include "net/keys/key_file.h"
#include "support/stand_in_hub.h"
#include "utils/settings/settings.h"

// The client's side of the hub, typed at the hub prompt against the stand-in hub: friends, their state and pages.

namespace orvak::test {
namespace {

using testing::Contains;
using testing::HasSubstr;

constexpr int32_t kAdaId = 7;
constexpr int32_t kBoId = 8;

class ClientHubTest : public ClientTest {
protected:
    ClientHubTest() {
        hub.PointSettingsHere();
        HubAccount ada{.name = "Ada", .password = "lovelace", .userId = kAdaId};
        ada.keyBlock = KeyBlockFor(ada);
        ada.friends = {"Cy"};
        hub.AddAccount(ada);
        HubAccount bo{.name = "Bo", .password = "bo", .userId = kBoId};
        bo.keyBlock = KeyBlockFor(bo);
        hub.AddAccount(bo);
        std::optional<KeyFile> file = OpenKeyFile(KeyFileMode::kCreate);
        EXPECT_TRUE(file && file->AddBlock(ada.keyBlock));
    }

    void OpenAdasKey() {
        EXPECT_TRUE(front.ParseUserCommand("Ada"));
        EXPECT_TRUE(front.ParseUserCommand("lovelace"));
        ASSERT_EQ(front.State(), client::PromptState::kAddress);
    }

    /// The status lines that the hub prompt printed since the last call.
    std::string TakeStatus() {
        std::string all;
        for (const std::string& line : front.status) all += line;
        front.status.clear();
        return all;
    }

    StandInHub hub;
};

TEST_F(ClientHubTest, FriendsAreListedWithTheirStateEncodedAndThoseAwayOnALineOfTheirOwn) {
    OpenAdasKey();
    // Typed as one word, as the help lists it, the command is followed by its argument.
    EXPECT_TRUE(front.ParseUserCommand("$add-friend Bo"));
    ASSERT_TRUE(PumpUntil([&] { return hub.CountRequests(HubMsg::kFriendListChange) == 1; }));
    ASSERT_TRUE(PumpUntil([&] { return Core().hub->Lists().Friends().Lookup("Bo") != nullptr; }));

    hub.SendToSession(kAdaId,
                      EncodeHubMessage(from_hub::LiveUpdate{.text = "friend: Cy\nonline: Bo\n"
                                                                    "status: <b>away</b> & back\n"}),
                      false);
    ASSERT_TRUE(PumpUntil([&] { return Core().hub->Lists().People().Has("Bo"); }));
    TakeStatus();
    EXPECT_TRUE(front.ParseUserCommand("$list friends"));
    EXPECT_EQ(TakeStatus(), "Bo [&lt;b&gt;away&lt;/b&gt; &amp; back] [online]\nOffline: Cy\n");

    EXPECT_TRUE(front.ParseUserCommand("$remove-friend"));
    EXPECT_THAT(front.ConsoleText(), HasSubstr("You must specify a key to remove.\n"));
}

TEST_F(ClientHubTest, APageIsAskedForAndSentToTheKey) {
    OpenAdasKey();
    EXPECT_TRUE(front.ParseUserCommand("$write"));
    EXPECT_THAT(front.ConsoleText(), HasSubstr("Please specify a key name to page.\n"));

    EXPECT_TRUE(front.ParseUserCommand("$write Bo"));
    ASSERT_EQ(front.State(), client::PromptState::kQuestion);
    EXPECT_TRUE(front.ParseUserCommand("Meet me in the cellars."));
    ASSERT_TRUE(PumpUntil([&] { return !hub.SentPages().empty(); }));
    EXPECT_EQ(hub.SentPages().front().from, "Ada");
    EXPECT_EQ(hub.SentPages().front().to, "Bo");
    EXPECT_EQ(hub.SentPages().front().text, "Meet me in the cellars.");
}

TEST_F(ClientHubTest, APingIsAnsweredAndAHubThatIsOffSaysSo) {
    OpenAdasKey();
    hub.SetReply(HubMsg::kPing, hub_status::kOk, "pong");
    EXPECT_TRUE(front.ParseUserCommand("$ping"));
    ASSERT_TRUE(PumpUntil([&] { return front.ConsoleText().find("pong\n") != std::string::npos; }));

    ASSERT_TRUE(SetUserConfig("pager", "off", ConfigSetEnum::kPager));
    EXPECT_TRUE(front.ParseUserCommand("$write Bo"));
    EXPECT_THAT(front.ConsoleText(), HasSubstr("You must turn your pager on first.\n"));
}

TEST_F(ClientHubTest, AKeyNotStoredHereComesFromTheHubAndOpensWithItsPassword) {
    const struct {
        std::string_view password;
        client::PromptState after;
        std::string_view said;
    } cases[] = {
        {"wrong", client::PromptState::kKey, "Login failed: wrong password."},
        {"bo", client::PromptState::kAddress, ""},
    };
    for (const auto& [password, after, said] : cases) {
        front.Core()->console.SetPromptState(client::PromptState::kKey);
        EXPECT_TRUE(front.ParseUserCommand("Bo"));
        ASSERT_EQ(front.State(), client::PromptState::kPassword);
        EXPECT_TRUE(front.ParseUserCommand(password));
        ASSERT_TRUE(PumpUntil([&] {
            return front.State() == after && front.ConsoleText().find(said) != std::string::npos;
        })) << password
            << front.ConsoleText();
    }
    EXPECT_EQ(front.Core()->keys.FindKeyIndex("Bo"), 1) << "the key that came is in the key file, after Ada's";
}

TEST_F(ClientHubTest, AKeyThatRunsOutSoonIsRenewedBeforeAWorldIsJoinedWithIt) {
    const struct {
        uint16_t daysLeft;
        size_t renewals;
    } cases[] = {{2, 1}, {0, 0}};
    for (const auto& [daysLeft, renewals] : cases) {
        HubAccount ada = *hub.FindAccount("Ada");
        const uint16_t stamp = daysLeft == 0 ? 0 : static_cast<uint16_t>(CurrentDayNumber() + daysLeft);
        std::optional<KeyFile> file = OpenKeyFile(KeyFileMode::kChange);
        ASSERT_TRUE(file && file->AddBlock(KeyBlockFor(ada, stamp)));
        file.reset();
        front.Core()->console.SetPromptState(client::PromptState::kKey);
        OpenAdasKey();
        const size_t before = hub.CountRequests(HubMsg::kRequestKey);
        hub.SetHubRecord("Ada.Far", "hubpath=Ada.Far&login=orvak%3a%2f%2f127.0.0.1%3a1");
        front.events.clear();
        front.HandleLink("orvak://Ada.Far");
        // The chain waits for the fresh key, if one is wanted, and goes on to the world's address when it comes.
        const client::GameConnection& connection = front.Core()->connection;
        ASSERT_TRUE(PumpUntil([&] {
            return hub.CountRequests(HubMsg::kRequestKey) - before == renewals && !connection.keyCreationPending &&
                   connection.hopCount == 0;
        })) << daysLeft
            << front.ConsoleText();
        ASSERT_TRUE(PumpUntil([&] { return front.State() == client::PromptState::kAddress; }));
    }
}

}  // namespace
}  // namespace orvak::test
