#include "net/hub/non_interactive_hub_client.h"

#include <gmock/gmock.h>

#include <chrono>
#include <string>
#include <vector>

#include "net/keys/passwords.h"
#include "support/debug_recorder.h"
#include "support/fresh_user.h"
#include "support/sockets.h"
#include "support/stand_in_hub.h"
#include "utils/settings/settings.h"

namespace orvak {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

constexpr char kAdaPassword[] = "lovelace";
constexpr int32_t kAdaId = 7;
constexpr int32_t kBoId = 8;

/// A hub link that notes what it is told.
class RecordingHubLink : public NonInteractiveHubClient {
public:
    void Puts(std::string_view text) override { notices.emplace_back(text); }
    void Prompt(std::string_view text, std::string_view, std::span<const std::string>, uint16_t,
                ClassyCallback*) override {
        prompts.emplace_back(text);
    }
    void LoginReply(int8_t status, std::string_view text, std::string_view keyBlock) override {
        logins.push_back({status, std::string(text), std::string(keyBlock)});
    }
    void KeyCreated(int8_t status, std::string_view text, std::string_view keyBlock) override {
        keys.push_back({status, std::string(text), std::string(keyBlock)});
    }
    void AskPassword(std::string_view text, uint32_t level) override {
        passwordPrompts.emplace_back(text);
        // Kept because the key for the new password has to be derived at the level asked for here.
        askedLevel = level;
    }
    void PasswordAccepted() override { ++accepted; }
    void PagerAlert(std::string_view text, int32_t count) override {
        alerts.push_back(std::string(text) + " " + std::to_string(count));
    }
    void PagerChatReceived(uint8_t, std::string_view name, uint32_t, uint32_t,
                           std::span<const PageEntry> entries) override {
        for (const PageEntry& entry : entries) pages.push_back(std::string(name) + ": " + entry.body);
        lastPages.assign(entries.begin(), entries.end());
    }

    struct Answer {
        int8_t status;
        std::string text;
        std::string block;
    };

    /// Logs in as an account of the stand-in hub, as the pager would with the key it gets.
    void LogInAs(const test::HubAccount& account) {
        const std::string form =
            PwordCrypt(account.password, PwordCryptLevel::kPlain, PwordCryptLevel::kDigest).value_or("");
        Login(account.name, "", form, static_cast<uint32_t>(PwordCryptLevel::kDigest));
        // Waiting for a first entry works because no test logs a link in twice through here. A
        // failed assertion leaves this function but not its caller.
        ASSERT_TRUE(test::PumpUntil([&] { return !logins.empty(); }));
        ASSERT_EQ(logins.back().status, 1) << logins.back().text;
        // The reply above is just the hub's answer. This call gives the link the user and session
        // key that its next connections open with.
        SetLogin(account.userId, test::StandInHub::SessionKeyFor(account.password, account.passwordLevel),
                 account.level, account.name, form, 2, "");
    }

    std::vector<std::string> notices;
    std::vector<std::string> prompts;
    std::vector<Answer> logins;
    std::vector<Answer> keys;
    std::vector<std::string> passwordPrompts;
    uint32_t askedLevel = 0;
    int accepted = 0;
    std::vector<std::string> alerts;
    std::vector<std::string> pages;
    std::vector<PageEntry> lastPages;
};

struct Replies {
    // The callback points at this object, which has to exist for as long as a reply can still
    // come. A ping answered with pong reads "1 pong", a failed one "-1 " with the space kept.
    HubReplyCallback Collect() {
        return [this](int8_t status, std::string_view text) {
            got.push_back(std::to_string(status) + " " + std::string(text));
        };
    }
    std::vector<std::string> got;
};

/// Until the link has nothing queued and has closed its connection.
bool WaitIdle(const WendaxClient& link) {
    // An empty queue is not enough: a link can stay connected for a while after its last reply.
    return test::PumpUntil([&] { return link.Requests().Size() == 0 && link.State() == LinkState::kClosed; });
}

test::HubAccount Account(std::string name, int32_t id) {
    test::HubAccount account;
    account.name = name;
    account.password = kAdaPassword;
    account.userId = id;
    account.keyBlock = "BEGIN KEY " + name + "\nkey text\nEND KEY\n";
    return account;
}

class HubLinkTest : public testing::Test {
protected:
    void SetUp() override { hub.PointSettingsHere(); }

    /// Ada, logged in and with nothing left to do, at a hub that answers page polls so.
    void LogInAdaToPoll(RecordingHubLink& ada, int8_t pollStatus, std::string pollText) {
        // The poll reply is in place before the login, so no poll can meet a different answer.
        hub.AddAccount(Account("Ada", kAdaId));
        hub.SetReply(HubMsg::kPagePoll, pollStatus, std::move(pollText));
        ada.LogInAs(*hub.FindAccount("Ada"));
        ASSERT_TRUE(WaitIdle(ada));
    }

    // Declared first, so it exists before the hub is built and goes away after it.
    test::FreshUser user;
    test::StandInHub hub;
};

TEST(HubOff, EveryRequestFailsOnALaterTurnWithoutASocket) {
    test::FreshUser user;
    RecordingHubLink link;
    Replies replies;
    link.Ping(replies.Collect());
    link.HubQuery(-1, "q", 1, "");
    link.RequestKey();
    // A request that cannot be sent must not call back from inside the call that made it.
    EXPECT_THAT(replies.got, IsEmpty());
    EXPECT_FALSE(link.IsConnecting() || link.IsConnected());
    ASSERT_TRUE(test::PumpUntil([&] { return link.Requests().Size() == 0; }));
    // The ping's failure is the single entry: the query was given no callback, and the key request
    // reports through KeyCreated.
    EXPECT_THAT(replies.got, ElementsAre("-1 "));
    ASSERT_EQ(link.keys.size(), 1u);
    EXPECT_THAT(link.keys[0].text, HasSubstr("You will not be able to create a new key"));
    EXPECT_TRUE(WendaxClient::HubDown());
}

TEST_F(HubLinkTest, LogsInChangesItsPasswordAndLogsInAgain) {
    hub.AddAccount(Account("Ada", kAdaId));
    hub.AddAccount(Account("Bo", kBoId));
    RecordingHubLink link;
    link.LogInAs(*hub.FindAccount("Ada"));
    EXPECT_EQ(link.logins.back().block, "BEGIN KEY Ada\nkey text\nEND KEY\n");

    // The next connection opens with the session's own hello.
    ASSERT_TRUE(WaitIdle(link));
    link.ChangeFriendList("Bo", FriendListOp::kAddFriend);
    ASSERT_TRUE(test::PumpUntil([&] { return link.Lists().Friends().Lookup("Bo"); }));
    // The connection that carried the login is not counted. This one is the first to open with the
    // session's key, hence 1.
    EXPECT_EQ(link.accepted, 1);

    hub.ChangePassword("Ada", "babbage");
    ASSERT_TRUE(WaitIdle(link));
    // The hello's check is one byte, so one hello in 256 opens under the key of the old password too: that link fails
    // its request, and the next request connects again.
    for (int tries = 0; tries < 4 && link.passwordPrompts.empty(); ++tries) {
        link.ChangeFriendList("Bo", FriendListOp::kRemoveFriend);
        ASSERT_TRUE(test::PumpUntil([&] { return !link.passwordPrompts.empty() || link.Requests().Size() == 0; }));
    }
    ASSERT_FALSE(link.passwordPrompts.empty());
    EXPECT_THAT(link.passwordPrompts[0], HasSubstr("Enter your new ORVAK password."));
    const int acceptedBefore = link.accepted;
    // The removal that ran into the prompt is still queued. The key made from the new password
    // lets it go out, so Bo leaves the list without a further request.
    link.SetSessionKey(test::StandInHub::SessionKeyFor("babbage", link.askedLevel));
    ASSERT_TRUE(test::PumpUntil([&] { return !link.Lists().Friends().Lookup("Bo"); }));
    EXPECT_EQ(link.accepted, acceptedBefore + 1);
}

TEST_F(HubLinkTest, PagesReachTheirRecipientWithTheirLocation) {
    hub.AddAccount(Account("Ada", kAdaId));
    hub.AddAccount(Account("Bo", kBoId));
    RecordingHubLink ada;
    RecordingHubLink bo;
    ada.LogInAs(*hub.FindAccount("Ada"));
    bo.LogInAs(*hub.FindAccount("Bo"));
    ASSERT_TRUE(WaitIdle(ada) && WaitIdle(bo));
    // Bo's link is closed by now. The poll opens it again, so that the page has a connection to
    // arrive on, and the hub must have seen it before Ada sends.
    bo.PagerAction(static_cast<uint8_t>(PagerActionKind::kPoll), "");
    ASSERT_TRUE(test::PumpUntil([&] { return hub.CountRequests(HubMsg::kPagerAction) == 1; }));

    Replies replies;
    const std::string recipients[] = {"Bo"};
    ada.SendPages("Location: <orvak%3a%2f%2fcellars>\r\n\r\nCome and see", "", recipients, 0, "", replies.Collect());
    ASSERT_TRUE(test::PumpUntil([&] { return !bo.pages.empty(); }));
    EXPECT_THAT(replies.got, ElementsAre("1 Page sent."));
    EXPECT_THAT(bo.pages, ElementsAre("Ada: Come and see"));
    EXPECT_EQ(bo.lastPages[0].location, "orvak://cellars");
    EXPECT_EQ(bo.lastPages[0].sender, "Ada");
}

TEST_F(HubLinkTest, AfterAPollTheLinkLingersAsLongAsTheHubSays) {
    RecordingHubLink ada;
    // The text of the reply is the number of seconds to stay, here 1.
    LogInAdaToPoll(ada, hub_status::kOk, "1");
    const auto started = std::chrono::steady_clock::now();
    ada.PagerAction(static_cast<uint8_t>(PagerActionKind::kPoll), "");
    ASSERT_TRUE(
        test::PumpUntil([&] { return hub.CountRequests(HubMsg::kPagePoll) == 1 && ada.Requests().Size() == 0; }));
    // Its queue is empty, yet it stays: the hub asked for a second, not the three minutes of a link's own choosing.
    EXPECT_TRUE(ada.IsBusy());
    ASSERT_TRUE(WaitIdle(ada));
    // A minute leaves room for a slow machine and is still well short of the three minutes a link
    // would stay if it ignored the hub.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
    EXPECT_FALSE(ada.IsBusy());
}

TEST_F(HubLinkTest, AHubThatSaysWaitIsNotPolledUntilThen) {
    RecordingHubLink ada;
    LogInAdaToPoll(ada, hub_status::kRefused, "600");
    ada.PagerAction(static_cast<uint8_t>(PagerActionKind::kPoll), "");
    ASSERT_TRUE(WaitIdle(ada));
    ada.PagerAction(static_cast<uint8_t>(PagerActionKind::kPoll), "");
    ASSERT_TRUE(WaitIdle(ada));
    // Both actions reach the hub, but just the first brings a page poll: the second comes well
    // within the 600 seconds the hub asked for.
    EXPECT_EQ(hub.CountRequests(HubMsg::kPagerAction), 2u);
    EXPECT_EQ(hub.CountRequests(HubMsg::kPagePoll), 1u);
}

TEST_F(HubLinkTest, ADroppedLinkFailsItsRequestsInOrderAndTheNextOneReconnects) {
    RecordingHubLink link;
    Replies replies;
    hub.SetReply(HubMsg::kPing, 1, "pong");
    link.Ping(replies.Collect());
    ASSERT_TRUE(test::PumpUntil([&] { return replies.got.size() == 1; }));

    // The withheld query stays at the head with the ping behind it, and the link is dropped once
    // the hub has seen the query, so a request already sent is among those that fail.
    hub.Withhold(HubMsg::kWorldQuery);
    link.SendWorldQuery(1, "stalled", replies.Collect());
    link.Ping(replies.Collect());
    ASSERT_TRUE(test::PumpUntil([&] { return hub.CountRequests(HubMsg::kWorldQuery) == 1; }));
    hub.DropLinks();
    ASSERT_TRUE(test::PumpUntil([&] { return link.Requests().Size() == 0; }));
    EXPECT_THAT(replies.got, ElementsAre("1 pong", "-1 ", "-1 "));

    link.Ping(replies.Collect());
    ASSERT_TRUE(test::PumpUntil([&] { return replies.got.size() == 4; }));
    EXPECT_EQ(replies.got[3], "1 pong");
}

TEST_F(HubLinkTest, AHeadThatWaitsTooLongClosesTheLink) {
    RecordingHubLink link;
    int64_t now = 1'000'000;
    // The test's own clock lets the limit pass without waiting. It reads now through a reference,
    // so changing the variable moves the link's time.
    link.wallClock = [&now] { return now; };
    hub.SetReply(HubMsg::kPing, 1, "pong");
    Replies first;
    link.Ping(first.Collect());
    ASSERT_TRUE(test::PumpUntil([&] { return !first.got.empty(); }));

    hub.Withhold(HubMsg::kWorldQuery);
    Replies replies;
    link.SendWorldQuery(1, "slow", replies.Collect());
    ASSERT_TRUE(test::PumpUntil([&] { return hub.CountRequests(HubMsg::kWorldQuery) == 1; }));
    // The head was sent at 1,000,000, so its age is now exactly the limit, which is already too
    // long. The ping queued behind it fails along with it.
    now += HubRequestQueue::kStaleSeconds;
    link.Ping(replies.Collect());
    ASSERT_TRUE(test::PumpUntil([&] { return replies.got.size() == 2; }));
    EXPECT_THAT(replies.got, ElementsAre("-1 ", "-1 "));
}

// A plain function can capture nothing, so its replies go to a variable outside the tests, which
// has to be cleared before use.
std::vector<std::string> functionReplies;
void NoteReply(int8_t status, std::string_view text) {
    functionReplies.push_back(std::to_string(status) + " " + std::string(text));
}

TEST_F(HubLinkTest, CancelledCallbacksAreThoseOfTheFunctionAndTheContext) {
    RecordingHubLink link;
    hub.SetReply(HubMsg::kPing, 1, "pong");
    // Both hold 0, yet they are different contexts: the address counts, not the value.
    const int context = 0;
    const int other = 0;
    Replies replies;
    functionReplies.clear();
    link.QueueMessage(NetMsg(HubMsg::kPing), NoteReply, &context, true, false);
    link.QueueMessage(NetMsg(HubMsg::kPing), replies.Collect(), &context, true, false);
    link.QueueMessage(NetMsg(HubMsg::kPing), NoteReply, &other, true, false);
    // Of the three pings this matches the first alone. The second has the same context but another
    // callback, the third the same function but another context.
    link.CancelCallbacks(NoteReply, &context);
    ASSERT_TRUE(test::PumpUntil([&] { return link.Requests().Size() == 0; }));
    EXPECT_THAT(functionReplies, ElementsAre("1 pong")) << "only the other context's";
    EXPECT_THAT(replies.got, ElementsAre("1 pong")) << "another callback of the same context";
    EXPECT_EQ(hub.CountRequests(HubMsg::kPing), 3u) << "each stays queued";
}

TEST_F(HubLinkTest, AHelloTooFarOutOfDateIsToldSoEvenWhenItIsCutShort) {
    RecordingHubLink link;
    hub.SetReply(HubMsg::kPing, 1, "pong");
    test::DebugRecorder debug;
    Replies replies;
    link.Ping(replies.Collect());
    ASSERT_TRUE(test::PumpUntil([&] { return !replies.got.empty(); }));
    // The unanswered query keeps the link open until the second hello arrives.
    hub.Withhold(HubMsg::kWorldQuery);
    link.SendWorldQuery(0, "", replies.Collect());
    ASSERT_TRUE(test::PumpUntil([&] { return hub.CountRequests(HubMsg::kWorldQuery) == 1; }));
    // The version, the distance and the data time, and nothing after them.
    NetMsg hello(HubMsg::kHello);
    hello.PutLong(2);
    // The field is unsigned on the wire, so -3 travels as 0xFFFFFFFD and has to be read back as
    // signed.
    hello.PutLong(static_cast<uint32_t>(-3));
    hello.PutLong(0);
    hub.SendToSession(-1, hello, false);
    ASSERT_TRUE(test::PumpUntil([&] { return !link.IsConnected(); }));
    EXPECT_THAT(debug.Take(), HasSubstr("Your version of ORVAK is too far out of date!"));
}

TEST_F(HubLinkTest, MalformedMessagesDropTheLinkNotTheProcess) {
    RecordingHubLink link;
    hub.SetReply(HubMsg::kPing, 1, "pong");
    test::DebugRecorder debug;
    NetMsg truncatedHello(HubMsg::kHello);
    // Two bytes, where the first field of a hello takes four.
    truncatedHello.PutShort(1);
    NetMsg pages(HubMsg::kPagerAction);
    pages.PutByte(kPagesKind);
    pages.PutString("x");
    pages.PutLong(0);
    pages.PutLong(0);
    // Announces 65535 entries and ends there, so a reader that went by the count would run past
    // the message.
    pages.PutShort(65535);
    const std::pair<NetMsg, bool> hostile[] = {
        {NetMsg(999), false},           {NetMsg(HubMsg::kReply, AsBytes("garbled")), false},
        {truncatedHello, false},        {pages, true},
        {NetMsg(HubMsg::kLogin), true},
    };
    hub.Withhold(HubMsg::kWorldQuery);
    size_t sent = 0;
    for (const auto& [message, scrambled] : hostile) {
        Replies replies;
        // The message of the round before closed the link, so this ping has to open a new one. The
        // withheld query then holds it open.
        link.Ping(replies.Collect());
        ASSERT_TRUE(test::PumpUntil([&] { return !replies.got.empty(); }));
        link.SendWorldQuery(0, "", replies.Collect());
        ASSERT_TRUE(test::PumpUntil([&] { return hub.CountRequests(HubMsg::kWorldQuery) > sent; }));
        ++sent;
        hub.SendToSession(-1, message, scrambled);
        ASSERT_TRUE(test::PumpUntil([&] { return !link.IsConnected(); })) << message.type.number;
    }
    EXPECT_THAT(debug.Take(), HasSubstr("Unknown message received (999,queue="));
    Replies after;
    link.Ping(after.Collect());
    ASSERT_TRUE(test::PumpUntil([&] { return !after.got.empty(); }));
    EXPECT_THAT(after.got, ElementsAre("1 pong"));
}

TEST_F(HubLinkTest, AShutdownDropsOnlyUnsentRequestsOfItsKinds) {
    RecordingHubLink link;
    hub.Withhold(HubMsg::kPing);
    Replies replies;
    link.Ping(replies.Collect());
    ASSERT_TRUE(test::PumpUntil([&] { return hub.CountRequests(HubMsg::kPing) == 1; }));
    link.PagerAction(static_cast<uint8_t>(PagerActionKind::kPoll), "");
    link.RequestLiveGames(0);
    const size_t queued = link.Requests().Size();
    link.BeginShutdown();
    EXPECT_EQ(link.Requests().Size(), queued - 2) << "the news and the page poll go; the sent ping and the rest stay";
    EXPECT_TRUE(link.IsBusy());
    EXPECT_THAT(replies.got, IsEmpty());

    // A request held back for other traffic keeps nobody waiting.
    RecordingHubLink idle;
    const std::string_view rest[] = {"", "", ""};
    idle.RequestLoginCertificate("a", "web:b", "c", 1, rest, replies.Collect());
    EXPECT_EQ(idle.Requests().HeldCount(), 1u);
    EXPECT_FALSE(idle.IsBusy());
}

/// A link whose session slots note what they are told in a record that outlives it.
class OutlivedHubLink : public NonInteractiveHubClient {
public:
    explicit OutlivedHubLink(std::vector<std::string>& told) : told(told) {}
    void Puts(std::string_view text) override { told.emplace_back(text); }
    void LoginReply(int8_t status, std::string_view text, std::string_view) override {
        told.push_back("login " + std::to_string(status) + " " + std::string(text));
    }
    void KeyCreated(int8_t status, std::string_view text, std::string_view) override {
        told.push_back("key " + std::to_string(status) + " " + std::string(text));
    }

private:
    // Held by reference, so that the notes can be read after the link is gone, including any made
    // during its destruction.
    std::vector<std::string>& told;
};

TEST_F(HubLinkTest, ALinkDestroyedWithRequestsInFlightAnswersNoneAndConnectsNoMore) {
    std::vector<std::string> told;
    Replies replies;
    hub.Withhold(HubMsg::kPing);
    {
        LinkPtr<OutlivedHubLink> link = MakeLink<OutlivedHubLink>(told);
        link->Ping(replies.Collect());
        ASSERT_TRUE(test::PumpUntil([&] { return hub.CountRequests(HubMsg::kPing) == 1; }));
        // These two queue up behind the withheld ping, so the link is destroyed with all three
        // unanswered.
        link->Login("Ada", "", "digest", static_cast<uint32_t>(PwordCryptLevel::kDigest));
        link->RequestKey();
    }
    const size_t pingsSeen = hub.CountRequests(HubMsg::kPing);
    test::PumpUntilIdle();
    EXPECT_THAT(replies.got, IsEmpty()) << "the sent ping is not failed into a caller that may be going too";
    EXPECT_THAT(told, IsEmpty()) << "nor are the login and the key request reported";
    EXPECT_EQ(hub.CountRequests(HubMsg::kPing), pingsSeen);
}

TEST(HubOff, ALinkDestroyedBeforeItsRequestsFailReportsNothing) {
    test::FreshUser user;
    std::vector<std::string> told;
    {
        LinkPtr<OutlivedHubLink> link = MakeLink<OutlivedHubLink>(told);
        // With no hub to reach, both failures are due on a later turn of the event loop, and by
        // then there is no link left to tell.
        link->Login("Ada", "", "digest", static_cast<uint32_t>(PwordCryptLevel::kDigest));
        link->RequestKey();
    }
    test::PumpUntilIdle();
    EXPECT_THAT(told, IsEmpty());
}

TEST_F(HubLinkTest, QueuedRequestsCarryTheirBodies) {
    RecordingHubLink link;
    const NetMsg listing(HubMsg::kWorldListing);
    link.QueueMessage(listing, IgnoreReply(), nullptr, false, false);
    link.QueueMessage(listing, IgnoreReply(), nullptr, false, false);
    // The fourth argument lets an equal message be queued again. The first listing goes in, the
    // second is dropped as a repeat, and true lets the third in, so the hub sees two.
    link.QueueMessage(listing, IgnoreReply(), nullptr, true, false);
    const uint32_t ids[] = {5, 6};
    link.HubSearch(3, "List", {}, IgnoreReply(), nullptr);
    link.HubSearch(3, "games", ids, IgnoreReply(), nullptr);
    link.HubSearch(3, "games", {}, IgnoreReply(), nullptr);
    Replies replies;
    const int context = 0;
    link.HubDetail(1, 2, "d", replies.Collect(), &context, true);
    // The same detail for the same context is already waiting, so this one is answered at once
    // with status 0 and is not sent.
    link.HubDetail(1, 2, "d", replies.Collect(), &context, true);
    EXPECT_THAT(replies.got, ElementsAre("0 "));
    ASSERT_TRUE(test::PumpUntil([&] { return link.Requests().Size() == 0; }));

    std::vector<size_t> searchSizes;
    for (const test::SeenRequest& seen : hub.Requests()) {
        // A string takes its length plus one byte, so "List" is 5 and "games" 6. The sizes come to
        // 13, 22 and 12: the listing has a count even without ids.
        if (seen.type == HubMsg::kHubSearch) searchSizes.push_back(seen.message.Length());
    }
    // u8, u32, the query, an empty text, then a count and ids unless there are none and it is no listing.
    EXPECT_THAT(searchSizes, ElementsAre(1 + 4 + 5 + 1 + 2, 1 + 4 + 6 + 1 + 2 + 8, 1 + 4 + 6 + 1));
    EXPECT_EQ(hub.CountRequests(HubMsg::kHubDetail), 1u);
    EXPECT_EQ(hub.CountRequests(HubMsg::kWorldListing), 2u);
}

}  // namespace
}  // namespace orvak
