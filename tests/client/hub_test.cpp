#include <gmock/gmock.h>

#include <algorithm>
#include <ranges>

#include "hub_fixture.h"
#include "net/hub/live/world_status.h"
#include "net/hub/messages/from_hub.h"
#include "net/hub/messages/hub_wire.h"
#include "net/hub/messages/to_hub.h"
#include "net/keys/key_coding.h"
#include "net/keys/key_file.h"
#include "net/protocol/handshake.h"
#include "net/protocol/to_client.h"
#include "server/model/hosting/hosting_state.h"
#include "support/stand_in_hub.h"
#include "utils/settings/settings.h"
#include "utils/strings/text_functions.h"

// The client's side of the hub, typed at the hub prompt against the stand-in hub: friends, their state and pages.

namespace orvak::test {
namespace {

using testing::Contains;
using testing::HasSubstr;

// Differs from Ada's 7, because the hub addresses a session by its user id.
constexpr int32_t kBoId = 8;

// Adds Bo at the hub, while the key file holds Ada's key alone. Bo is therefore a key that the
// client has to fetch, and Cy is a friend's name with no account behind it. The helpers work as a
// set: `TellOnline` feeds the lists, `Answer` takes the console's question, and `TakeStatus`
// empties what was printed.
class ClientHubTest : public HubClientTest {
protected:
    ClientHubTest() : HubClientTest({"Cy"}) {
        HubAccount bo{.name = "Bo", .password = "bo", .userId = kBoId};
        bo.keyBlock = KeyBlockFor(bo);
        hub.AddAccount(bo);
    }

    /// Tells Ada's links that the key is online, and waits until the client knows.
    void TellOnline(const std::string& text, std::string_view key) {
        // The update is lines of the form "name: value", each ended by a newline. The lines after
        // "online: Bo" tell about Bo.
        hub.SendToSession(kAdaId, EncodeHubMessage(from_hub::LiveUpdate{.text = text}), false);
        // The key must not be in the list beforehand, or the wait is over before this update has
        // been read. A failed ASSERT leaves this helper only; the test that called it runs on.
        ASSERT_TRUE(PumpUntil([&] { return Core().hub->Lists().People().Has(key); }));
    }

    /// Answers the console's open question, which must have that title and text.
    void Answer(std::string_view title, std::string_view text, std::string_view answer) {
        // Title and message are compared before the answer is typed, since the pointer belongs to
        // the console and need not outlive the answer.
        const client::InputPrompt* question = Core().console.HeadQuestion();
        ASSERT_TRUE(question) << "no question: " << title;
        EXPECT_EQ(question->title, title);
        EXPECT_EQ(question->message, text);
        EXPECT_TRUE(front.ParseUserCommand(answer));
    }

    /// The status lines that the hub prompt printed since the last call.
    std::string TakeStatus() {
        // The lines are joined with nothing between them, so the newlines in an expected text are
        // the client's own.
        std::string all;
        for (const std::string& line : front.status) all += line;
        // Emptying the list lets a test drop earlier output by calling this and ignoring the
        // result, and then compare the next output exactly.
        front.status.clear();
        return all;
    }
};

// Bo becomes a friend by command and Cy by a live update, so the list has one friend online and
// one away. The rest checks how the command's words are told from its argument.
TEST_F(ClientHubTest, FriendsAreListedWithTheirStateEncodedAndThoseAwayOnALineOfTheirOwn) {
    OpenAdasKey();
    // Typed as one word, as the help lists it, the command is followed by its argument.
    EXPECT_TRUE(front.ParseUserCommand("$add-friend Bo"));
    // The request reaching the hub and the friend appearing in the client's list are two events,
    // with the hub's answer between them, so each has its own wait.
    ASSERT_TRUE(PumpUntil([&] { return hub.CountRequests(HubMsg::kFriendListChange) == 1; }));
    ASSERT_TRUE(PumpUntil([&] { return Core().hub->Lists().Friends().Lookup("Bo") != nullptr; }));

    // One update carries both kinds of line: "friend" adds Cy, and "online" followed by "status"
    // describes Bo. The status holds markup on purpose.
    hub.SendToSession(kAdaId,
                      EncodeHubMessage(from_hub::LiveUpdate{.text = "friend: Cy\nonline: Bo\n"
                                                                    "status: <b>away</b> & back\n"}),
                      false);
    ASSERT_TRUE(PumpUntil([&] { return Core().hub->Lists().People().Has("Bo"); }));
    // Drops what the commands above printed, because the next comparison is for the whole text.
    TakeStatus();
    EXPECT_TRUE(front.ParseUserCommand("$list friends"));
    // The friend's own text is encoded, "<b>" becoming "&lt;b&gt;" and "&" becoming "&amp;", so a
    // friend cannot put markup into the player's status line.
    EXPECT_EQ(TakeStatus(), "Bo [&lt;b&gt;away&lt;/b&gt; &amp; back] [online]\nOffline: Cy\n");

    EXPECT_TRUE(front.ParseUserCommand("$remove-friend"));
    EXPECT_THAT(front.ConsoleText(), HasSubstr("You must specify a key to remove.\n"));
    // A friend's key is completed where a command takes one.
    for (const std::string_view typed : {"$add friend B", "$remove friend B", "$write B"}) {
        // Bo is the one friend that begins with B, so "$write B" becomes "$write Bo " with a space
        // after it, ready for the next word.
        front.ExpandCommand(typed);
        EXPECT_EQ(front.completion, std::string(typed) + "o ");
    }

    // Typed with its space, the command's own words come before its argument.
    EXPECT_TRUE(front.ParseUserCommand("$add friend Dee"));
    ASSERT_TRUE(PumpUntil([&] { return Core().hub->Lists().Friends().Lookup("Dee") != nullptr; }));
    // If "friend" had been read as part of the argument, the list would hold a friend named
    // "friend Dee".
    EXPECT_EQ(Core().hub->Lists().Friends().Lookup("friend Dee"), nullptr);
}

// Two lists play together here: the games that the session follows, and the live games that the
// hub tells of. A followed game missing from the live ones goes to the offline line.
TEST_F(ClientHubTest, GamesAreListedByNameAndTheFollowedOnesThatAreNotLiveOnALineOfTheirOwn) {
    OpenAdasKey();
    // Looks in the session's followed games and not in the live list, so it changes with the add
    // and remove commands whether or not a game is live.
    const auto follows = [&](std::string_view game) {
        return Core().hub->Session().followedGames.Lookup(game) != nullptr;
    };
    for (const char* game : {"Kits.Racers", "Kits.Cellars", "Kits.<Moles>"}) {
        EXPECT_TRUE(front.ParseUserCommand(std::string("$add-game ") + game));
        ASSERT_TRUE(PumpUntil([&] { return follows(game); })) << game;
    }
    // Of the three games, one goes live and brings a display name, which replaces "Kits.Racers" in
    // the listing.
    hub.SendToSession(kAdaId,
                      EncodeHubMessage(from_hub::LiveUpdate{.text = "game: Kits.Racers\ngame id: 1a\n"
                                                                    "game name: Racers & Co\n"}),
                      false);
    ASSERT_TRUE(PumpUntil([&] { return Core().hub->Lists().Games().Has("Kits.Racers"); }));
    TakeStatus();
    EXPECT_TRUE(front.ParseUserCommand("$list games"));
    // Both the display name and the offline keys are encoded. Kits.<Moles> stands before
    // Kits.Cellars though it was followed later, which fits an order by name: "<" comes before "C"
    // in ASCII.
    EXPECT_EQ(TakeStatus(), "Racers &amp; Co\nOffline: Kits.&lt;Moles&gt;, Kits.Cellars\n");

    EXPECT_TRUE(front.ParseUserCommand("$remove-game Kits.Cellars"));
    EXPECT_TRUE(front.ParseUserCommand("$remove-game Kits.<Moles>"));
    ASSERT_TRUE(PumpUntil([&] { return !follows("Kits.Cellars") && !follows("Kits.<Moles>"); }));
    EXPECT_TRUE(front.ParseUserCommand("$list games"));
    // With no followed game left offline, the "Offline:" line is left out altogether.
    EXPECT_EQ(TakeStatus(), "Racers &amp; Co\n");

    // A game that the hub will not follow is not listed as followed.
    hub.SetReply(HubMsg::kGameListChange, hub_status::kRefused, "No such game.\n");
    EXPECT_TRUE(front.ParseUserCommand("$add-game Kits.Nowhere"));
    // Every pass of this wait empties the status lines, so the text is looked for in what came
    // since the pass before.
    ASSERT_TRUE(PumpUntil([&] { return TakeStatus().find("No such game.") != std::string::npos; }));
    EXPECT_FALSE(follows("Kits.Nowhere"));
}

// The callback tells the two endings apart by its text: an answered question carries the button's
// word, a dropped one has a null text and the result -1.
TEST_F(ClientHubTest, AHubQuestionThatTheConsoleDropsUnansweredTellsItsCallerSo) {
    std::vector<std::string> heard;
    const auto ask = [&](std::string_view title) {
        const std::string buttons[] = {"Yes", "No"};
        // The callback writes to `heard` through a reference, so `heard` has to outlive the
        // questions.
        auto* callback = new ClassyCallback([&heard](ClassyCallback& answered) {
            heard.push_back(answered.text.IsNull() ? StrCat("none ", std::to_string(answered.Result()))
                                                   : std::string(answered.text.View()));
        });
        Core().hub->Query("Go on?", title, buttons, 0, 0, callback);
    };
    ask("answered");
    EXPECT_TRUE(front.ParseUserCommand("No"));
    ask("dropped");
    // Takes away the open question without an answer, which must still reach the callback, since
    // the caller would otherwise wait for good.
    Core().console.ClearInputPrompts(true);
    EXPECT_THAT(heard, testing::ElementsAre("No", "none -1"));
}

// A ping that gets no answer stays in the client's queue, and that keeps the shutdown waiting
// until its polls run out.
TEST_F(ClientHubTest, AShutdownThatTheHubHoldsUpEndsAfterTwentyPollsAndTellsWhatWasLeft) {
    // The hub still records a withheld request, which is how the test knows that the ping has gone
    // out and is waiting for its reply.
    hub.Withhold(HubMsg::kPing);
    Core().hub->PingHub();
    ASSERT_TRUE(PumpUntil([&] { return hub.CountRequests(HubMsg::kPing) == 1; }));
    // The queue report below must come from the shutdown and not from anything logged before.
    front.debug.clear();
    // The first poll runs at once, the others one a second.
    Core().tick.StartShutdown();
    // With the twenty polls of the test's name, the first runs inside `StartShutdown`, the loop's
    // eighteen seconds bring polls 2 to 19 without an end, and the second after the loop brings
    // the twentieth.
    for (int poll = 2; poll < client::ClientTick::kMostShutdownPolls; ++poll) {
        Advance(std::chrono::seconds(1));
        ASSERT_EQ(std::ranges::count(front.events, "shutdown"), 0) << "poll " << poll;
    }
    Advance(std::chrono::seconds(1));
    EXPECT_EQ(std::ranges::count(front.events, "shutdown"), 1);
    // The report names a request left in the queue by the number of its message type.
    EXPECT_THAT(front.debug,
                HasSubstr(StrCat("wendax msg queue: ", std::to_string(static_cast<int>(HubMsg::kPing)), " \n")));
}

// Here the whole client ends with the question open, unlike a prompt cleared in a running client,
// where the callback hears -1.
TEST(ClientHubQuestions, AQuestionLeftOpenWhenTheClientEndsIsFreedWithoutCallingBack) {
    FreshUser user;
    // Declared outside the block, because the callback refers to it and must find it alive while
    // the client is taken down.
    bool called = false;
    {
        RecordingClient front;
        front.InitClient();
        const std::string buttons[] = {"Yes", "No"};
        front.Core()->hub->Query("Go on?", "open", buttons, 0, 0,
                                 new ClassyCallback([&called](ClassyCallback&) { called = true; }));
        // Makes sure that the question is open when the client goes; without it, a question that
        // was never put would pass the test too.
        ASSERT_TRUE(front.Core()->console.HasQuestion());
    }
    EXPECT_FALSE(called) << "the link that asked is gone before the console";
}

// The command without a key prints a complaint. With a key it opens a question, and the next line
// typed is the text of the page.
TEST_F(ClientHubTest, APageIsAskedForAndSentToTheKey) {
    OpenAdasKey();
    EXPECT_TRUE(front.ParseUserCommand("$write"));
    EXPECT_THAT(front.ConsoleText(), HasSubstr("Please specify a key name to page.\n"));

    EXPECT_TRUE(front.ParseUserCommand("$write Bo"));
    // The state must be the question's before the text is typed, or the line would be read as a
    // command or an address.
    ASSERT_EQ(front.State(), client::PromptState::kQuestion);
    EXPECT_TRUE(front.ParseUserCommand("Meet me in the cellars."));
    ASSERT_TRUE(PumpUntil([&] { return !hub.SentPages().empty(); }));
    EXPECT_EQ(hub.SentPages().front().from, "Ada");
    EXPECT_EQ(hub.SentPages().front().to, "Bo");
    EXPECT_EQ(hub.SentPages().front().text, "Meet me in the cellars.");
}

TEST_F(ClientHubTest, CancelWhileConnectingDropsAHubRecordThatWaitsToBeAskedFor) {
    std::vector<int8_t> answers;
    // Keeps the status alone, as the answer's text does not matter here.
    const auto record = [&answers](int8_t status, std::string_view) { answers.push_back(status); };
    // The queue sends one request at a time, so the second still waits when the line is typed.
    Core().hub->GetHubInfo("Ada.First", std::nullopt, true, record);
    Core().hub->GetHubInfo("Ada.Second", std::nullopt, true, record);
    for (const std::string_view typed : {"wait", "cancel"}) {
        // The state is set again for each line, so that both "wait" and "cancel" are typed while
        // connecting.
        Core().console.SetPromptState(client::PromptState::kConnecting);
        EXPECT_TRUE(front.ParseUserCommand(typed));
    }
    EXPECT_EQ(front.State(), client::PromptState::kAddress);
    // Nothing is pumped after the line, so the cancelled answer has to be given while "cancel" is
    // handled. What the first request was answered with is left open.
    EXPECT_THAT(answers, Contains(hub_status::kCancelled));
}

// The two halves use different switches: the ping goes to a running hub, while the page is stopped
// by the player's own pager setting before it becomes a question.
TEST_F(ClientHubTest, APingIsAnsweredAndAHubThatIsOffSaysSo) {
    OpenAdasKey();
    hub.SetReply(HubMsg::kPing, hub_status::kOk, "pong");
    EXPECT_TRUE(front.ParseUserCommand("$ping"));
    ASSERT_TRUE(PumpUntil([&] { return front.ConsoleText().find("pong\n") != std::string::npos; }));

    ASSERT_TRUE(SetUserConfig("pager", "off", ConfigSetEnum::kPager));
    EXPECT_TRUE(front.ParseUserCommand("$write Bo"));
    EXPECT_THAT(front.ConsoleText(), HasSubstr("You must turn your pager on first.\n"));
}

// Bo's key is not in the key file, so the password typed for it goes to the hub. The wrong one
// leads back to the key prompt, the right one on to the address prompt.
TEST_F(ClientHubTest, AKeyNotStoredHereComesFromTheHubAndOpensWithItsPassword) {
    const struct {
        std::string_view password;
        client::PromptState after;
        std::string_view said;
    } cases[] = {
        {"wrong", client::PromptState::kKey, "Login failed: wrong password."},
        {"bo", client::PromptState::kAddress, ""},
    };
    // The wrong password comes first, while the key is still unknown here; after the right one it
    // is in the key file and would be opened locally.
    for (const auto& [password, after, said] : cases) {
        front.Core()->console.SetPromptState(client::PromptState::kKey);
        EXPECT_TRUE(front.ParseUserCommand("Bo"));
        ASSERT_EQ(front.State(), client::PromptState::kPassword);
        EXPECT_TRUE(front.ParseUserCommand(password));
        ASSERT_TRUE(PumpUntil([&] {
            // The console text is not cleared between the cases. For the second case the expected
            // text is empty and is found at once, so the state alone decides.
            return front.State() == after && front.ConsoleText().find(said) != std::string::npos;
        })) << password
            << front.ConsoleText();
    }
    EXPECT_EQ(front.Core()->keys.FindKeyIndex("Bo"), 1) << "the key that came is in the key file, after Ada's";
}

/// The domain of the last key login that the hub was asked for.
std::string LastLoginDomain(const StandInHub& hub) {
    // Goes from the newest request back, so earlier logins of the same test do not count, and
    // skips requests of other types.
    for (const SeenRequest& seen : std::views::reverse(hub.Requests())) {
        if (seen.type != HubMsg::kLogin) continue;
        const std::optional login = DecodeHubMessage<to_hub::Login>(seen.message);
        // The login message carries the domain in `passwordField`. The two texts in brackets match
        // no expected domain, so a failed comparison shows whether the login was unreadable or
        // missing.
        return login ? std::string(login->passwordField) : "(unreadable)";
    }
    return "(none)";
}

// The same key is fetched in four ways. They differ in the domain sent to the hub, "wendax" where
// none is typed, and in whether the key outlives the logout.
TEST_F(ClientHubTest, AKeyFromTheHubLeavesTheKeyFileAtLogoutUnlessItWasDownloadedToStay) {
    const struct {
        std::string_view typed;
        std::string_view domain;
        bool stays;
    } cases[] = {{"Bo", "wendax", false},
                 {"@roving-key Bo", "wendax", false},
                 {"@roving-key Bo keep.domain", "keep.domain", false},
                 {"@download-key Bo", "wendax", true}};
    for (const auto& [typed, domain, stays] : cases) {
        front.Core()->console.SetPromptState(client::PromptState::kKey);
        EXPECT_TRUE(front.ParseUserCommand(typed));
        ASSERT_EQ(front.State(), client::PromptState::kPassword) << typed;
        EXPECT_TRUE(front.ParseUserCommand("bo"));
        // Typing the password only queues the request; the prompt stays where it is until the pump
        // brings the hub's reply.
        EXPECT_EQ(front.State(), client::PromptState::kPassword) << typed << ": the hub has not answered yet";
        ASSERT_TRUE(PumpUntil([&] { return front.State() == client::PromptState::kAddress; })) << typed;
        EXPECT_EQ(LastLoginDomain(hub), domain) << typed;
        EXPECT_TRUE(front.Core()->keys.IsUnlocked()) << typed;
        EXPECT_EQ(front.GetCurrentLoginKey(), "Bo") << typed;
        front.Logout(false);
        // Looked up after the logout, because a key that does not stay is in the key list while it
        // is in use.
        EXPECT_EQ(front.Core()->keys.FindKeyIndex("Bo") != client::KeyList::kNoKey, stays) << typed;
        // Removes the key that stayed, so that a case after it would find Bo unknown again and go
        // to the hub.
        if (stays) {
            ASSERT_TRUE(front.Core()->keys.DeleteKey("Bo"));
        }
    }
}

// The key file is given a key with a chosen stamp, and the hub's count of key requests shows
// whether the client asked for a fresh one on the way to the world.
TEST_F(ClientHubTest, AKeyThatRunsOutSoonIsRenewedBeforeAWorldIsJoinedWithIt) {
    const struct {
        uint16_t daysLeft;
        size_t renewals;
    } cases[] = {{2, 1}, {0, 0}};
    for (const auto& [daysLeft, renewals] : cases) {
        HubAccount ada = *hub.FindAccount("Ada");
        // A row with 2 gives the day number of today plus 2, and one renewal is expected. The row
        // with 0 gives the stamp 0 itself and not today's number, and expects no renewal.
        const uint16_t stamp = daysLeft == 0 ? 0 : static_cast<uint16_t>(CurrentDayNumber() + daysLeft);
        std::optional<KeyFile> file = OpenKeyFile(KeyFileMode::kChange);
        ASSERT_TRUE(file && file->AddBlock(KeyBlockFor(ada, stamp)));
        // Lets go of the key file before the client opens the key from it.
        file.reset();
        front.Core()->console.SetPromptState(client::PromptState::kKey);
        OpenAdasKey();
        // The hub counts over both cases, so the renewals of this one are the difference from
        // here.
        const size_t before = hub.CountRequests(HubMsg::kRequestKey);
        hub.SetHubRecord("Ada.Far", "hubpath=Ada.Far&login=orvak%3a%2f%2f127.0.0.1%3a1");
        front.events.clear();
        front.HandleLink("orvak://Ada.Far");
        // The chain waits for the fresh key, if one is wanted, and goes on to the world's address when it comes.
        const client::GameConnection& connection = front.Core()->connection;
        ASSERT_TRUE(PumpUntil([&] {
            // Where no renewal is wanted, the first term holds from the start, and the other two
            // decide when the wait ends.
            return hub.CountRequests(HubMsg::kRequestKey) - before == renewals && !connection.keyCreationPending &&
                   connection.hopCount == 0;
        })) << daysLeft
            << front.ConsoleText();
        ASSERT_TRUE(PumpUntil([&] { return front.State() == client::PromptState::kAddress; }));
    }
}

// The table has the joins that end in a question: a friend who is not online, the world that the
// player is already in, and a key that is not a friend. The part after it has the join that goes
// through.
TEST_F(ClientHubTest, JoiningAKeyGoesToItsWorldOrSaysWhyItCannot) {
    OpenAdasKey();
    EXPECT_TRUE(front.ParseUserCommand("$add-friend Cy"));
    ASSERT_TRUE(PumpUntil([&] { return Core().hub->Lists().Friends().Lookup("Cy") != nullptr; }));
    // Gives Dee the address of a real scripted world and the world id 5, which the second case
    // uses as the player's own.
    TellOnline(StrCat("online: Dee\nat: ", world.Address(), "\nworld: Cellars\nworld id: 5\n"), "Dee");

    const struct {
        std::string_view key;
        uint32_t inWorld;
        std::string_view title;
        std::string_view text;
    } cases[] = {
        {"Cy", 0, "Cannot Join", "Cy is not accessible."},
        {"dee", 5, "Joining", "You have already joined dee!"},
        {"Zed", 0, "Joining Zed", "Add Zed to your pager friend list?"},
    };
    for (const auto& [key, inWorld, title, text] : cases) {
        // Tells the hub link which world the player is in. With id 5 it equals Dee's world and the
        // join is needless; with 0 it matches none.
        WorldStatus status;
        status.statusValue7 = 0;
        status.worldUrl = "orvak://127.0.0.1:9";
        status.worldId = inWorld;
        Core().hub->SetWorldStatus(status, false);
        // The link says "dee" while the hub said "Dee": the key is found in either case, and the
        // message keeps the spelling of the link.
        front.HandleLink(StrCat("orvak://", key));
        Answer(title, text, title == "Joining Zed" ? "No" : "OK");
    }
    EXPECT_THAT(front.ConsoleText(), HasSubstr("Canceled joining Zed.\n"));
    // The one request is Cy's from the start of the test, so the answer "No" sent nothing.
    EXPECT_EQ(hub.CountRequests(HubMsg::kFriendListChange), 1U) << "Zed was not made a friend";

    // From no world, the key's world is joined at once, and the join is kept while the address is opened.
    Core().hub->SetWorldStatus(WorldStatus{}, false);
    front.HandleLink("orvak://Dee");
    // Nothing has been pumped yet, so the name of the joined key is set while the link is handled.
    EXPECT_EQ(Core().hub->JoinKeyName(), "Dee");
    EXPECT_TRUE(world.AwaitLogin());
    // A line of the player's own forgets it.
    Core().console.SetPendingLine("orvak://127.0.0.1:9", false);
    // Otherwise a later step could still take the player's new address for the join to Dee.
    EXPECT_EQ(Core().hub->JoinKeyName(), std::nullopt);
}

// The join lives on through three questions: adding the friend, learning that Bo is not there yet,
// and the offer once the hub tells of a world.
TEST_F(ClientHubTest, AKeyMadeAFriendToJoinItIsOfferedOnceItComesOnline) {
    OpenAdasKey();
    front.HandleLink("orvak://Bo");
    Answer("Joining Bo", "Add Bo to your pager friend list?", "Yes");
    // The friend is listed after the hub's answer, and the join goes on from there, so the next
    // question is looked for after this wait.
    ASSERT_TRUE(PumpUntil([&] { return Core().hub->Lists().Friends().Lookup("Bo") != nullptr; }));
    // The join goes on with the friend who is not online yet, and waits for the key to come.
    Answer("Cannot Join", "Bo is not accessible.", "OK");

    TellOnline(StrCat("online: Bo\nat: ", world.Address(), "\nworld: Cellars\nworld id: 6\n"), "Bo");
    // No link is opened again; the question comes from the remembered join, with the world's name
    // taken from the update.
    Answer("Join Bo", "Join Bo in Cellars?", "Yes");
    EXPECT_TRUE(world.AwaitLogin());
}

// A key's place is text from another player, so a file address in it must be refused even though
// the same address names a real file here.
TEST_F(ClientHubTest, WhereTheHubSaysAKeyPlaysIsThatKeysWordAndOpensNoFileOfThisMachine) {
    OpenAdasKey();
    // The file exists, so the refusal cannot come from a file that is missing.
    user.Write("handed/game.qxb", "a world that another handed over");
    const std::string file = StrCat("file://", user.Path("handed/game.qxb"));
    // The update goes to Ada's links, so a request of hers reaches the hub first.
    EXPECT_TRUE(front.ParseUserCommand("$ping"));
    ASSERT_TRUE(PumpUntil([&] { return hub.CountRequests(HubMsg::kPing) == 1; }));
    TellOnline(StrCat("online: Bo\nat: ", file, "\nworld: Cellars\nworld id: 6\n"), "Bo");
    front.HandleLink("orvak://Bo");
    EXPECT_THAT(front.ConsoleText(), HasSubstr(StrCat("A world may not open a file of this machine: ", file, "\n")));
    EXPECT_EQ(front.State(), client::PromptState::kAddress);
}

// Three things can be missing for a join, and they are met in turn: an open key, the pager, and
// word of where the other key is.
TEST_F(ClientHubTest, AJoinWaitsForThePagerToBeOnAndTheKeyToBeOnline) {
    front.HandleLink("orvak://Bo");
    // With no key open there is nothing to turn on, so the question has just an OK.
    Answer("Cannot Join", "You must be online to join Bo.", "OK");

    OpenAdasKey();
    ASSERT_TRUE(SetUserConfig("pager", "off", ConfigSetEnum::kPager));
    front.HandleLink("orvak://Bo");
    Answer("Activate Pager?", "You must be online to join Bo.  Would you like to turn your pager on now?", "Yes");
    // The answer changes the setting itself, and not just the running state.
    EXPECT_EQ(FindConfig("pager", ConfigSetEnum::kPager), "on");

    // Once the hub tells where the key is, the join goes on there.
    EXPECT_TRUE(front.ParseUserCommand("$ping"));
    ASSERT_TRUE(PumpUntil([&] { return hub.CountRequests(HubMsg::kPing) == 1; }));
    TellOnline(StrCat("online: Bo\nat: ", world.Address(), "\nworld: Cellars\n"), "Bo");
    // The join to Bo was kept while the pager was off; the update is enough to bring the question.
    Answer("Join Bo", "Join Bo in Cellars?", "Yes");
    EXPECT_TRUE(world.AwaitLogin());
}

// The world asks, the client passes the question to the hub, and the hub's answer becomes either a
// certificate message to the world or a goodbye.
TEST_F(ClientHubTest, AWorldThatAsksTheHubToVouchForTheKeyGetsTheHubsNumberOrTheLinkCloses) {
    const struct {
        int8_t status;
        std::string_view reply;
        std::string_view said;
    } cases[] = {
        {hub_status::kOk, "1a2b", ""},
        {hub_status::kRefused, "Not a key of ours.", "Not a key of ours.\n"},
        {hub_status::kUnreachable, "", "The connection to the ORVAK hub failed."},
    };
    OpenAdasKey();
    for (const auto& [status, reply, said] : cases) {
        // A new world for each case, so that its message counts start at nothing.
        ScriptedWorld checking({.usesCertificates = true});
        hub.SetReply(HubMsg::kWorldQuery, status, std::string(reply));
        front.console.clear();
        front.HandleLink(checking.Address());
        ASSERT_TRUE(checking.AwaitLogin());
        // The login sent to the world holds the certificate number, which the question to the hub
        // must repeat.
        const std::optional<KeyLogin> login = DecodeKeyLogin(checking.First(MessageType::kKey).Body());
        ASSERT_TRUE(login);
        checking.Send(to_client::CertificateRequest{false});
        if (status == hub_status::kOk) {
            ASSERT_TRUE(checking.AwaitMessage(MessageType::kCertificate));
            NetMsgReader answer(checking.First(MessageType::kCertificate));
            EXPECT_EQ(answer.GetByte(), 0);
            // The hub's reply is text read as hexadecimal: "1a2b" arrives at the world as the
            // number 0x1a2b, which is 6699.
            EXPECT_EQ(answer.GetLong(), 0x1a2bU);
            // Finds the first such query on record, which is this case's own because the case that
            // succeeds comes first in the table.
            const auto seen = std::ranges::find(hub.Requests(), HubMsg::kWorldQuery, &SeenRequest::type);
            ASSERT_NE(seen, hub.Requests().end());
            const auto asked = DecodeHubMessage<to_hub::WorldQuery>(seen->message);
            ASSERT_TRUE(asked);
            EXPECT_EQ(asked->value, login->certNumber) << "the hub is asked for the certificate that the world knows";
            EXPECT_EQ(asked->text.size(), 26U);
        } else {
            ASSERT_TRUE(checking.AwaitMessage(MessageType::kGoodbye)) << reply;
            // A refusal shows the hub's words; where the hub was not reached the reply is empty
            // and the client supplies the text.
            EXPECT_THAT(front.ConsoleText(), HasSubstr(said));
            EXPECT_EQ(checking.Count(MessageType::kCertificate), 0U);
        }
        // Ends the link and goes back to the address prompt, where the next case starts.
        Core().connection.DestroyLink();
        Core().console.SetPromptState(client::PromptState::kAddress);
    }
}

// The report is put together from the world's own information and the address that was opened, and
// is withdrawn when the link closes.
TEST_F(ClientHubTest, TheWorldPlayedInIsReportedUnderItsNameAndHubNumberUntilTheLinkCloses) {
    OpenAdasKey();
    const struct {
        std::string_view name;
        std::string_view reported;
    } cases[] = {{"Cellars", "Cellars"}, {"", "No Name"}};
    for (const auto& [name, reported] : cases) {
        ScriptedWorld played;
        front.HandleLink(played.Address());
        ASSERT_TRUE(played.AwaitLogin());
        played.Send(to_client::WorldInfo{.name = name, .status = "Open", .hubNumber = 42});
        // Waits for the status and not for the name, because the second world's name is empty and
        // would not show that the information had come.
        ASSERT_TRUE(PumpUntil([&] { return Core().connection.world.status == "Open"; }));
        // The scripted world sends no end of login here, so the test calls this step itself before
        // it reads the report.
        Core().connection.LoginCompleted(1);

        const WorldStatus& status = Core().hub->ReportedStatus();
        EXPECT_EQ(status.worldName, reported);
        EXPECT_EQ(status.worldId, 42U);
        EXPECT_EQ(status.statusText5, "Open");
        EXPECT_EQ(status.worldUrl, std::to_string(played.Port())) << "a world on this machine is known by its port";
        EXPECT_EQ(status.openedUrl, played.Address());

        played.Close();
        // World id 0 stands for being in no world.
        EXPECT_TRUE(PumpUntil([&] { return Core().hub->WorldId() == 0; })) << "the player has left the world";
    }
}

// The local pager may hand over a key, but it takes effect only at the key prompt. The hosting
// side's key name follows the outcome.
TEST_F(ClientHubTest, TheKeyOfTheLocalPagerIsOpenedWhileTheClientAsksForAKey) {
    const struct {
        client::PromptState state;
        std::string_view password;
        std::string_view result;
        std::string_view hostKey;
    } cases[] = {
        {client::PromptState::kKey, "wrong", "login 0 1", ""},
        {client::PromptState::kAddress, "lovelace", "", ""},
        {client::PromptState::kKey, "lovelace", "login 1 1", "Ada"},
    };
    // The case that succeeds is last, as it opens Ada's key and the checks after the loop rely on
    // that.
    for (const auto& [state, password, result, hostKey] : cases) {
        // The hosting state is shared by the whole program, so a name left from another case or
        // test would spoil the comparison.
        server::hosting.hostKeyName.clear();
        Core().console.SetPromptState(state);
        front.events.clear();
        Core().hub->UseProxyKey("Ada", password, 0);
        EXPECT_EQ(server::hosting.hostKeyName, hostKey) << password;
        // An empty result means that the client must not report a login at all, though the
        // password in that case is right.
        if (result.empty()) {
            EXPECT_THAT(front.events, testing::Not(Contains(HasSubstr("login"))));
        } else {
            EXPECT_THAT(front.events, Contains(result));
        }
    }
    EXPECT_EQ(Core().keys.CurrentName(), "Ada");
    EXPECT_FALSE(front.IsGuest());

    // Without a key from the pager, this machine's guest stands in.
    Core().hub->UseGuestIdentity();
    EXPECT_EQ(server::hosting.hostKeyName, client::CWendaxClient::GuestName());
    EXPECT_TRUE(front.IsGuest());
    EXPECT_THAT(front.events, Contains("login 0 0"));
}

// The reply to the registration mixes a line to show with a line that changes the friends; the
// first is encoded for the status line and the second goes to the list.
TEST_F(ClientHubTest, ThePagerTurnedOnRegistersAndItsLineGoesToTheStatusLine) {
    OpenAdasKey();
    hub.SetReply(HubMsg::kPagerRegistration, hub_status::kOk, "Pager <on> & ready.\nfriend: Cy\n");
    front.EnablePager(true);
    ASSERT_TRUE(PumpUntil([&] { return Core().hub->Lists().Friends().Lookup("Cy") != nullptr; }));
    EXPECT_THAT(TakeStatus(), HasSubstr("Pager &lt;on&gt; &amp; ready.\n"));
    // The hub's messages for a pager are not the client's.
    hub.SendToSession(kAdaId, EncodeHubMessage(from_hub::HubMessage{"a", "b", "c", 0}), false);
    // Turning the pager off is a registration request too, which makes the count 2.
    front.EnablePager(false);
    ASSERT_TRUE(PumpUntil([&] { return hub.CountRequests(HubMsg::kPagerRegistration) == 2; }));
    // The earlier line was taken above, so this speaks for the message meant for a pager and for
    // turning it off: neither prints anything.
    EXPECT_EQ(TakeStatus(), "");
}

TEST(ClientSplash, TextForThePagerKeepsItsLinesAndListItemsOnlyAndGoesNowhereWithoutAPager) {
    // With markup, a line break becomes "<br>", "<LI>" becomes "- ", and other tags are dropped,
    // "<li >" with its space among them. A tag that is not closed takes the rest of the text with
    // it. Without markup the text is passed on unchanged.
    const struct {
        std::string_view text;
        bool markup;
        std::string_view sent;
    } cases[] = {
        {"one\r\ntwo", true, "one<br>two"},
        {"<b>Cellars</b><LI>rats<li >x", true, "Cellars- ratsx"},
        {"open <tag", true, "open "},
        {"<b>as it is</b>\r\n", false, "<b>as it is</b>\r\n"},
    };
    for (const auto& [text, markup, sent] : cases) {
        EXPECT_EQ(client::CWendaxClient::SplashText(text, markup), sent) << text;
    }
    FreshUser user;
    RecordingClient front;
    // Nothing has connected to a pager, and the result 0 tells the caller that the text was not
    // delivered.
    EXPECT_EQ(front.PutsSplash_CIO("Loading", false), 0);
    EXPECT_EQ(front.PutsPager("<close>", "", 0), 0);
}

}  // namespace
}  // namespace orvak::test
