/*
 * Runs hosted worlds and the server's hub link and listing against a hub object inside the test
 * process, then compares what the world logged with what the hub received. Tests that need traffic
 * point the settings at that hub before the world starts; the others leave the settings alone and
 * call the handlers for answers, ticks and retries directly. Traffic needs the event loop, so such
 * tests run or pump it until a condition holds before they check. Listing, link and hosting state
 * are reached through free functions and a global, so one test can leave traces for the next
 * unless they are ended or reset.
 */
#include <gmock/gmock.h>

#include "server/builtins/methods/hub_methods.h"
#include "server/host/hub/hub_listing.h"
#include "server/host/hub/server_hub_link.h"
#include "server/model/hosting/hosting_state.h"
#include "server/players/hosted_world.h"
#include "support/hub_scores_world.h"
#include "support/sockets.h"
#include "support/stand_in_hub.h"
#include "utils/addresses/url_parts.h"
#include "utils/bytes/checksums.h"
#include "utils/library_version.h"
#include "utils/settings/hub_address.h"
#include "utils/settings/settings.h"
#include "utils/strings/text_functions.h"
#include "world_format/records/hub_password.h"

namespace orvak::test {
namespace {

using testing::HasSubstr;

class HubGlue : public HostedWorld {
protected:
    // The world goes first and the link after it. Both happen while the hub member still exists,
    // because the fixture's members are destroyed only after TearDown has returned.
    void TearDown() override {
        HostedWorld::TearDown();
        server::EndServerHubLink();
    }

    StandInHub hub;
};

TEST_F(HubGlue, AWorldReadsAndWritesScoresAndMedalsAtTheHub) {
    // Has to come before the world asks anything; without it no request arrives here, as the next
    // test shows.
    hub.PointSettingsHere();
    host.Start(kScoresWorld);
    ASSERT_TRUE(host.RunUntilLogHas("done")) << host.log;
    EXPECT_THAT(host.log, HasSubstr(kScoresLogged));
    EXPECT_THAT(host.log, HasSubstr(kMedalsLogged));
    EXPECT_FALSE(hub.HasMedal("Tester.Game", "ada", "First"));
    // The log shows only what the world was told, so the hub's own record is checked as well.
    EXPECT_EQ(hub.Score("Tester.Game", "ada"), "level=3");
    EXPECT_EQ(hub.CountRequests(HubMsg::kHubInfoExchange), kScoresExchanges);
    EXPECT_EQ(hub.CountRequests(HubMsg::kMedalAction), kScoresMedalActions);
}

TEST_F(HubGlue, WithTheHubOffEveryRequestGivesNull) {
    host.Start(kScoresWorld);
    ASSERT_TRUE(host.RunUntilLogHas("done")) << host.log;
    // A null prints as nothing inside text, so each label is followed directly by the line break.
    // All ten requests must come back for the log to hold this, so none may leave its proc
    // waiting.
    EXPECT_THAT(host.log, HasSubstr("set=\nget=\nother=\nrank=\nnone=\nmedal=\naward=\nmedal=\nclear=\nmedal=\n"));
    // The nulls therefore come from the server itself and are not answers of the hub, which is
    // there but was never asked.
    EXPECT_EQ(hub.Requests().size(), 0u);
}

// The three calls differ only in the password: the world's own as read back from the variable, a
// literal, and an empty one.
TEST_F(HubGlue, APasswordArgumentGoesToTheHubInItsHashedForm) {
    hub.PointSettingsHere();
    host.Start(R"(
/world
	hub = "Tester.Game"
	hub_password = "secret"
	New()
		spawn()
			world.GetScores("Ada", "", "Tester.Game", world.hub_password)
			world.GetScores("Ada", "", "Tester.Game", "other")
			world.GetScores("Ada", "", "Tester.Game", "")
			world.log << "done"
)");
    ASSERT_TRUE(host.RunUntilLogHas("done")) << host.log;
    std::vector<std::string> passwords;
    for (const SeenRequest& request : hub.Requests()) {
        if (request.type != HubMsg::kHubInfoExchange) continue;
        // The body is read strictly in order, so the first string has to be taken, though its
        // value is dropped, before the password can be reached.
        NetMsgReader reader(request.message);
        reader.GetString();
        passwords.emplace_back(reader.GetString());
    }
    // The order of the calls is kept. The value of world.hub_password arrives as one hash of
    // "secret", not a hash of a hash, and an empty password stays empty instead of becoming the
    // hash of nothing.
    EXPECT_THAT(passwords, testing::ElementsAre(HashHubPassword("secret"), HashHubPassword("other"), ""));
}

// The medals that a player's program reports.

struct MedalCase {
    // Games are separated by & or ; and each is a hub path, an = and its medals with commas
    // between them. A backslash makes a following separator part of the name, as in the case of
    // the medal "Comma,Medal".
    std::string_view medals;
    std::string_view hubPath;
    std::string_view medal;
    server::MedalState state;
};

TEST_F(HubGlue, AReportedMedalListSettlesQuestionsAboutItsGames) {
    using enum server::MedalState;
    host.Start("");
    StandInPlayer player;
    server::ServerClient& client = player.Client();
    // With no report the answer is unknown, but any report settles the matter for games it leaves
    // out, so an empty path gives kLacks. Paths compare without regard to case, underscores or
    // dots after the first, so Te_ster.Ga.me is tester.game; the first dot counts, so testergame
    // is another game. An empty medal name with no list to fill asks nothing, hence kUnknown.
    const MedalCase cases[] = {
        {"", "Tester.Game", "First", kUnknown},
        {"tester.game=First,Second", "", "First", kLacks},
        {"tester.game=First,Second", "Tester.Game", "second", kHas},
        {"tester.game=First,Second", "Tester.Game", "Third", kLacks},
        {"Te_ster.Ga.me=First", "tester.game", "First", kHas},
        {"tester.game=First", "testergame", "First", kLacks},
        {"other.game=First;tester.game=", "tester.game", "First", kLacks},
        {"a.b=x&tester.game=Comma\\,Medal", "tester.game", "Comma,Medal", kHas},
        {"tester.game=First", "tester.game", "", kUnknown},
    };
    for (const MedalCase& test : cases) {
        // One client serves all cases and only its report changes, so an answer kept from an
        // earlier report would fail the next case.
        client.medalsText = test.medals;
        EXPECT_EQ(server::ClientMedalState(client, test.hubPath, test.medal, nullptr), test.state)
            << test.medals << " " << test.hubPath << " " << test.medal;
    }
    std::string list;
    client.medalsText = "tester.game=First,Semi\\;colon,Two words";
    // With a list to fill, an empty medal name asks for all medals of the game.
    EXPECT_EQ(server::ClientMedalState(client, "tester.game", "", &list), kHas);
    // The medals are joined with semicolons after each has been URL-encoded. The semicolon inside
    // a name turns into %3b and so cannot be taken for a separator.
    EXPECT_EQ(list, "First;Semi%3bcolon;Two+words");
    client.kindBits.Set(server::ConnectionKind::kTelnet);
    // The report still lists First, but the telnet kind overrides it and the answer is a definite
    // no, not kUnknown.
    EXPECT_EQ(server::ClientMedalState(client, "tester.game", "First", nullptr), kLacks);
}

TEST_F(HubGlue, OnlyAnInstalledPackageWithAnOlderVersionIsSaidToHaveAnUpdate) {
    hub.PointSettingsHere();
    host.Start("/world/New()\n");
    // The hub offers version 4 of each. Version 3 is older and is reported, 4 and 5 are not, and a
    // package still being installed is passed over although its version is 3.
    const struct {
        const char* hubPath;
        const char* installed;  // Null for a package that is not installed.
    } packages[] = {
        {"Ada.Absent", nullptr},
        {"Ada.Installing", "version=3&installing=1"},
        {"Ada.Current", "version=4"},
        {"Ada.Newer", "version=5"},
        {"Ada.Bare", ""},
        {"Ada.Older", "version=3"},
    };
    for (const auto& package : packages) {
        hub.SetHubRecord(package.hubPath, StrCat("hubpath=", package.hubPath, "&version=4&title=Cellars+2"));
        // A null leaves the entry out altogether, while an empty string stores an entry without
        // content. The two must stay apart, since only the second counts as installed.
        if (package.installed) SetUserConfig(package.hubPath, package.installed, ConfigSetEnum::kMyHub);
        host.FindHubUpdate(package.hubPath);
    }
    // The answers come in the order asked, so the last one is the end of them.
    ASSERT_TRUE(PumpUntil([&] { return hub.CountRequests(HubMsg::kHubInfo) == std::size(packages); }));
    // That the hub has seen all six requests does not mean that their answers were handled here,
    // hence a second wait. The check for an empty vector has to stand before back().
    ASSERT_TRUE(PumpUntil([&] { return !host.hubUpdates.empty() && host.hubUpdates.back().first == "Ada.Older"; }));
    // An entry with nothing stored in it is still an installed package, of no known version.
    using Update = std::pair<std::string, std::string>;
    EXPECT_THAT(host.hubUpdates,
                testing::ElementsAre(Update("Ada.Bare", "Cellars 2"), Update("Ada.Older", "Cellars 2")));
}

// The listing.

TEST_F(HubGlue, AVisibleWorldIsListedAndItsGenerationsAreAcknowledged) {
    hub.PointSettingsHere();
    host.Start(R"(
/world
	name = "Listed World"
	status = "open"
	hub = "Tester.Game"
)");
    // Set by hand in place of a port test; a successful OnReachabilityResult sets the same flag.
    server::hosting.reachable = true;
    // The open port is listed at once, and the change of visibility is sent again within half a minute.
    host.OpenServerPort("0", WorldVisibilityEnum::kPublic);
    server::HubListing& listing = server::Listing();
    // ListedWorld is empty until the first listing has arrived, so it may be dereferenced only
    // after this wait.
    ASSERT_TRUE(PumpUntil([&] { return hub.ListedWorld().has_value(); }));
    EXPECT_EQ(hub.ListedWorld()->generation, 1);
    // The change raises the generation from 1 to 2 at once, but the sending is left to the
    // debounce timer.
    listing.Update(false);
    EXPECT_TRUE(listing.IsDebouncing());
    EXPECT_EQ(listing.Generation(), 2);
    // Calling the tick directly stands for the timer running out and saves the wait.
    listing.DebounceTimerTick();
    // Two things have to happen: the hub receives generation 2, and its answer gets back and
    // returns the listing's own count to 0. Waiting for the first alone would let the checks below
    // run too early.
    ASSERT_TRUE(PumpUntil([&] { return hub.ListedWorld()->generation == 2 && listing.Generation() == 0; }));
    const StandInHub::Listed& listed = *hub.ListedWorld();
    EXPECT_EQ(listed.name, "Listed World");
    EXPECT_EQ(listed.status, "open");
    EXPECT_EQ(listed.port, server::hosting.port);
    EXPECT_EQ(listed.runId, server::hosting.nonce);
    // The hub has what was sent last, so the next change starts again at 1.
    EXPECT_TRUE(listing.IsAcknowledged());
    // The server learns its address from the hub, which reports the one it saw.
    EXPECT_EQ(server::hosting.internetAddress, StandInHub::kSeenAddress);
    // One message for the opened port and one for the tick; Update by itself sent nothing.
    EXPECT_EQ(hub.CountRequests(HubMsg::kWorldListing), 2u);
}

TEST_F(HubGlue, AGenerationWrapsAndNeverRepeatsTheOneTheHubHolds) {
    host.Start("/world/name = \"Unlisted\"\n");
    server::HubListing& listing = server::Listing();
    // The listing is shared with the other tests, so this one starts from a reset state and leaves
    // one behind.
    listing.Reset();
    // No port is open, so each change only advances the generation.
    const auto change = [&] {
        // The pair of calls makes a single step, as the move from 0 to 1 near the end shows.
        listing.Update(false);
        listing.Update(true);
        return listing.Generation();
    };
    // The hub now holds 1. The next step from 0 would be 1, so it is skipped and the change gives
    // 2; otherwise the hub could not tell the new state from the one it has.
    listing.FullStatusAnswer(1, "");
    EXPECT_EQ(change(), 2);
    while (listing.Generation() != server::HubListing::kGenerations - 1) ASSERT_NE(change(), 1);
    // The step after the highest generation wraps to 0, which is free because the hub still holds
    // 1.
    EXPECT_EQ(change(), 0);
    listing.FullStatusAnswer(0, "");
    EXPECT_EQ(listing.Generation(), 0);  // the hub holds what is current, so the count starts again
    // Now 2 is taken, so the next two changes give 1 and then 3.
    listing.FullStatusAnswer(2, "");
    EXPECT_EQ(change(), 1);
    EXPECT_EQ(change(), 3);
    listing.Reset();
}

TEST_F(HubGlue, BrowsersAreToldWhereToPlayOnceTheHubSeesTheWorld) {
    hub.PointSettingsHere();
    host.Start(R"(
/world/hub = "Tester.Game"
)");
    server::hosting.reachable = true;
    host.SetHostingFlags(host.GetHostingFlags() | HostingFlag::kWebClient, true);
    // Letting browsers in prints nothing yet, because no address is known that they could be sent
    // to.
    EXPECT_THAT(host.log, testing::Not(HasSubstr("Webclient")));
    host.OpenServerPort("0", WorldVisibilityEnum::kPublic);
    ASSERT_TRUE(PumpUntil([] { return !server::hosting.internetAddress.empty(); }));
    // The port was opened as "0", so the number really in use has to be read back from the host.
    const std::string page = StrCat(StandInHub::kSeenAddress, ":", std::to_string(host.GetServerPort()));
    // Kept apart from the embedding text because the last check expects this part alone.
    const std::string play =
        StrCat("\nWebclient users can visit this address to play:\n", HubWebAddress(), "play/", page, "\n\n");
    EXPECT_THAT(host.log, HasSubstr(StrCat(play, "\nOr this code can be embedded:\n<iframe src=\"", HubWebAddress(),
                                           "play/embed/", page, "\" width=640 height=480></iframe>\n\n")));
    // Flags that do not change print nothing; letting browsers in again prints where they go.
    host.log.clear();
    host.SetHostingFlags(host.GetHostingFlags(), true);
    EXPECT_EQ(host.log, "");
    // The flag has to be taken away first, since setting it again while it is on would count as no
    // change and print nothing.
    host.SetHostingFlags(host.GetHostingFlags().Without(HostingFlag::kWebClient), false);
    host.SetHostingFlags(host.GetHostingFlags() | HostingFlag::kWebClient, false);
    // The embedding code is printed the first time only.
    EXPECT_EQ(host.log, play);
}

TEST_F(HubGlue, ChangesOfAccessAreListedWithinHalfAMinute) {
    host.Start("");
    server::HubListing& listing = server::Listing();
    const auto schedules = [&](const std::function<void()>& change) {
        // The tick clears a debounce left by the previous step, so the result tells about this
        // change alone.
        listing.DebounceTimerTick();
        change();
        return listing.IsDebouncing();
    };
    const HostingFlags flags = host.GetHostingFlags();
    // Adding the restriction with false as the second argument schedules nothing, removing it with
    // true does, and repeating the same flags with true does not, because nothing has changed.
    EXPECT_FALSE(schedules([&] { host.SetHostingFlags(flags | HostingFlag::kRestricted, false); }));
    EXPECT_TRUE(schedules([&] { host.SetHostingFlags(flags, true); }));
    EXPECT_FALSE(schedules([&] { host.SetHostingFlags(flags, true); }));
    EXPECT_TRUE(schedules([&] { host.SetFriendsInUse("mine"); }));
}

TEST_F(HubGlue, APlayerIsToldWhatTheHubListsOfTheWorld) {
    host.Start(R"(
/world
	name = "Listed World"
	status = "open"
	hub = "Tester.Game"
/client/New()
	world.log << "New"
	return ..()
)");
    StandInPlayer ann;
    ann.LogIn("Ann");
    // Logging in brings exactly one such message, so the fields below cannot come from a later
    // update.
    ASSERT_THAT(ann.Received<to_client::WorldInfo>(), testing::SizeIs(1));
    const to_client::WorldInfo info = ann.Last<to_client::WorldInfo>();
    EXPECT_EQ(info.name, "Listed World");
    EXPECT_EQ(info.serverMark, "SR");
    EXPECT_EQ(info.status, "open");
    EXPECT_EQ(info.hub, "Tester.Game");
    EXPECT_EQ(info.channel, "default");
    EXPECT_EQ(info.runId, server::hosting.nonce);
    EXPECT_EQ(info.visibility, 0);
    EXPECT_EQ(info.programVersion, kOrvakVersion);
    EXPECT_EQ(info.computer.size(), 32u);
}

TEST_F(HubGlue, AHiddenWorldSendsOnlyItsRunIdVisibilityAndListedByte) {
    host.Start(R"(
/world/visibility = 0
)");
    // Listing is allowed and the port counts as reachable, which leaves the visibility of 0 as the
    // reason for the short body. The message is only built, so no hub is needed.
    server::Listing().SetListingAllowed(true);
    server::hosting.reachable = true;
    const NetMsg status = server::Listing().BuildFullStatus();
    EXPECT_EQ(status.type, HubMsg::kWorldListing);
    EXPECT_EQ(status.Body().size(), 6u);
}

TEST_F(HubGlue, ShortStatusAnswersRetimeTheStatusTimer) {
    host.Start("");
    server::HubListing& listing = server::Listing();
    // Each answer sets the timer anew, and it can shrink as well as grow: 200 gives 300 seconds,
    // and 10 then gives 30.
    listing.ShortStatusAnswer(200, "");
    EXPECT_EQ(listing.StatusSeconds(), 300u);
    listing.ShortStatusAnswer(10, "");
    EXPECT_EQ(listing.StatusSeconds(), 30u);
    EXPECT_TRUE(listing.HasStatusTimer());
}

// The link's own state.

TEST_F(HubGlue, TheGuestNameOfAMachineIsTheChecksumOfItsIdentifier) {
    const std::string first = server::MachineGuestName("00112233445566778899aabbccddeeff");
    // The identifier is brought to lower case before the checksum, so its spelling does not change
    // the name.
    EXPECT_EQ(first, server::MachineGuestName("00112233445566778899AABBCCDDEEFF"));
    EXPECT_EQ(first, "Guest-" + std::to_string(Crc32Update(kCrc32Start, "00112233445566778899aabbccddeeff")));
    // Zeros at the end are dropped before the checksum, which leaves "ab" here. Zeros at the start
    // count, as the first identifier is summed in full.
    EXPECT_EQ(server::MachineGuestName("ab000000000000000000000000000000"),
              "Guest-" + std::to_string(Crc32Update(kCrc32Start, "ab")));
    EXPECT_NE(first, server::MachineGuestName("10112233445566778899aabbccddeeff"));
}

TEST_F(HubGlue, AHubLoginAsGuestTakesTheMachinesGuestName) {
    host.Start("");
    // The plain name guest is replaced by the machine's guest name, whereas a real key such as Ada
    // is kept as it is.
    server::ServerHub().OnHubLogin("guest");
    EXPECT_THAT(server::hosting.hostKeyName, testing::StartsWith("Guest-"));
    server::ServerHub().OnHubLogin("Ada");
    EXPECT_EQ(server::hosting.hostKeyName, "Ada");
}

TEST_F(HubGlue, AnUnreachablePortIsTestedAgainSoonOrLater) {
    using Retry = server::ServerHubLink::Retry;
    host.Start("");
    StandInPlayer ann;
    ann.LogIn("Ann");
    const auto statusCount = [&] { return std::ranges::count(ann.messages, MessageType::kWorldInfo, &Message::type); };
    const auto before = statusCount();
    server::ServerHubLink& link = server::ServerHub();
    link.OnReachabilityResult(false, 1234, Retry::kSoon);
    EXPECT_TRUE(link.IsRetryArmed());
    EXPECT_TRUE(server::hosting.reachabilityKnown);
    // Called in place of the timer. Firing disarms the retry, so a further failure has to arm it
    // again.
    link.OnReachabilityRetry();
    EXPECT_FALSE(link.IsRetryArmed());
    // A failure with no retry to follow leaves the reachability unknown, so the next answer is
    // news again.
    link.OnReachabilityResult(false, 1234, Retry::kNone);
    EXPECT_FALSE(server::hosting.reachabilityKnown);
    EXPECT_FALSE(link.IsRetryArmed());
    EXPECT_EQ(statusCount(), before + 1);  // each answer while unknown is news to the players
    // kSoon matters only for a failure; a port that was reached arms no retry.
    link.OnReachabilityResult(true, 1234, Retry::kSoon);
    EXPECT_TRUE(server::hosting.reachable);
    EXPECT_FALSE(link.IsRetryArmed());
    EXPECT_EQ(statusCount(), before + 2);
    // The same answer a second time tells the players nothing new, so the count stays.
    link.OnReachabilityResult(true, 1234, Retry::kSoon);
    EXPECT_EQ(statusCount(), before + 2);
}

TEST_F(HubGlue, VisitorsFromOneAddressCountOnceAndNotBesideAKeyOfTheirOwn) {
    host.Start("");
    // All four share one address, so only their keys can make a difference to the count.
    StandInPlayer first("10.0.0.1"), second("10.0.0.1"), own("10.0.0.1"), more("10.0.0.1");
    const auto logIn = [](StandInPlayer& player, std::string key) {
        // The login is imitated by setting the two fields directly; no login messages are
        // exchanged.
        player.Client().keyText = std::move(key);
        player.Client().loginState = server::LoginState::kLoggedIn;
    };
    logIn(first, "ada@elsewhere");
    logIn(second, "bo@elsewhere");
    EXPECT_EQ(server::CountListedUsers(false), 1);
    logIn(own, "Cy");
    // Cy has a key without an @ and is counted, and the two visitors from the same address are
    // then no longer counted beside Cy, so the total stays at 1.
    EXPECT_EQ(server::CountListedUsers(false), 1);
    logIn(more, "Guest-5");
    // Guest-5 adds one to the count although it shares the address. With true as the argument the
    // same four players give one less.
    EXPECT_EQ(server::CountListedUsers(false), 2);
    EXPECT_EQ(server::CountListedUsers(true), 1);
}

}  // namespace
}  // namespace orvak::test
