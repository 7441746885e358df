/*
 * Logs in to scripted worlds, lets them send messages or close the link, and checks the prompt
 * state, the console text and the messages that came back. The key comes first, by GuestLogin,
 * GenKeyLoginCommand or typing, and then the address, which opens the link. Socket work finishes
 * later, so tests wait with PumpUntil or an Await call, and use PumpUntilIdle before checking that
 * something was not sent. Timeouts run on manual timers, which Advance moves. A world keeps
 * counting messages across logins, so a second login is checked against a count taken before it.
 */
#include <gmock/gmock.h>

#include <algorithm>

#include "client_fixture.h"
#include "net/protocol/to_client.h"
#include "platform/files/file_system.h"
#include "utils/diagnostics/crash_trace.h"
#include "utils/files/files.h"
#include "utils/files/locations.h"
#include "utils/resources/cache.h"
#include "utils/settings/computer_id.h"

// The game connection, driven through the facade as a front end drives it, against a world that a test scripts.

namespace orvak::test {
namespace {

using client::PromptState;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;
using namespace std::chrono_literals;

// The search goes on one character after each hit, so overlapping hits count: "aa" is found twice
// in "aaa".
size_t CountOf(std::string_view text, std::string_view part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

std::optional<std::string> KeyFileText() {
    return ReadWholeFile(GetKeyFile(kKeyFileName));
}

TEST_F(ClientTest, AGuestLogsInWithTheGuestKeyAndAComputerIdThatTheWorldCanCheck) {
    LogInAsGuest();

    ASSERT_TRUE(world.hello);
    EXPECT_EQ(world.hello->version, kProtocolVersion);
    EXPECT_TRUE(world.hello->firstSequence);
    const std::optional<KeyLogin> login = DecodeKeyLogin(world.First(MessageType::kKey).Body());
    ASSERT_TRUE(login);
    // A guest has no key of their own, and the identity sent is the single byte 255.
    EXPECT_EQ(std::vector(login->identity.begin(), login->identity.end()), std::vector<uint8_t>{255});
    // This world does not use certificates, so the number stays 0. The test with usesCertificates
    // expects another value.
    EXPECT_EQ(login->certNumber, 0u);
    ASSERT_TRUE(login->computerId);
    EXPECT_TRUE(std::ranges::any_of(*login->computerId, [](uint8_t byte) { return byte != 0; }));
    // The check value is computed from the computer id alone, so a world that has the id can
    // compute it again and compare. The id sent is the one that GetComputerId gives in hex.
    EXPECT_EQ(login->guestCheck, GuestCheckValue(*login->computerId));
    EXPECT_EQ(ParseHexId(GetComputerId()), login->computerId);
    EXPECT_TRUE(front.IsGuest());
    EXPECT_EQ(front.GetServerVersion(), kProtocolVersion);
}

TEST_F(ClientTest, TypedKeyEmptyPasswordAndAddressGoThroughThePromptStates) {
    AddKey("Guest", client::GuestPassword());
    // Forgets the states passed through while the client was set up, so the list below starts with
    // what the typed key causes.
    front.states.clear();
    EXPECT_TRUE(front.ParseUserCommand("Guest"));
    // An empty line counts as a password here and opens the key that was locked with
    // GuestPassword().
    EXPECT_TRUE(front.ParseUserCommand(""));
    EXPECT_TRUE(front.ParseUserCommand(world.Address()));
    ASSERT_TRUE(world.AwaitLogin());
    EXPECT_THAT(front.states, ElementsAre(PromptState::kPassword, PromptState::kAddress, PromptState::kConnecting,
                                          PromptState::kLoggingIn));
    EXPECT_THAT(front.status, testing::Contains("connected\n"));
}

TEST_F(ClientTest, AScriptedPasswordThatLooksLikeACommandStaysAPassword) {
    for (const std::string_view password : {"@secret", "$secret", ".quit"}) {
        // The character is turned into its number, so the three keys are named Ada64, Ada36 and
        // Ada46 and do not clash in the key file.
        const std::string name = "Ada" + std::to_string(password.front());
        AddKey(name, password);
        EXPECT_TRUE(front.GenKeyLoginCommand(name, password, PwordCryptLevel::kPlain)) << password;
        // Reaching the address prompt means that the password opened the key. A wrong one leads
        // back to kKey, as the last case shows.
        EXPECT_EQ(front.State(), PromptState::kAddress) << password;
        EXPECT_EQ(front.GetCurrentLoginKey(), name);
    }
    // Had ".quit" been run as a command, it would have ended the client and left this event.
    EXPECT_THAT(front.events, Not(testing::Contains("shutdown")));

    AddKey("Bo", "right");
    EXPECT_FALSE(front.GenKeyLoginCommand("Bo", "wrong", PwordCryptLevel::kPlain));
    EXPECT_EQ(front.State(), PromptState::kKey);
    EXPECT_THAT(front.ConsoleText(), HasSubstr("Incorrect password.\n"));
}

TEST_F(ClientTest, ASecondGracefulCloseSendsNothingAndOneAfterTenSecondsEndsTheLink) {
    LogInAsGuest();
    client::GameConnection& connection = Core().connection;

    connection.CloseGameConnection();
    // Five seconds is within the ten that the world gets to answer the goodbye, so the second
    // close changes nothing and the link stays up.
    Advance(5s);
    connection.CloseGameConnection();
    ASSERT_TRUE(PumpUntil([&] { return world.Count(MessageType::kGoodbye) == 1; }));
    PumpUntilIdle();
    EXPECT_EQ(world.Count(MessageType::kGoodbye), 1u);
    EXPECT_TRUE(connection.IsConnected());

    // This makes 10.5 seconds since the first close but only 5.5 since the second. The link ends
    // now only if the wait is counted from the first close and the second did not start it again.
    Advance(5500ms);
    connection.CloseGameConnection();
    EXPECT_TRUE(PumpUntil([&] { return !world.IsConnected(); }));
    EXPECT_FALSE(connection.IsConnected());
    EXPECT_EQ(world.Count(MessageType::kGoodbye), 1u);
}

TEST_F(ClientTest, AShutdownEndsWithinTwentyPollsEvenWhenTheWorldNeverAnswers) {
    LogInAsGuest();
    front.StartShutdown();
    // Starts at 1 because the loop condition polls once before time moves, so polls equals the
    // number of GetShutdownClient calls. The bound of 25 ends the loop if the shutdown never
    // finishes.
    int polls = 1;
    while (!front.GetShutdownClient() && polls < 25) {
        Advance(1s);
        ++polls;
    }
    // Puts the number of polls into the test report, so a drift towards the limit of 20 can be
    // seen before the test fails.
    testing::Test::RecordProperty("polls", polls);
    EXPECT_TRUE(front.GetShutdownClient());
    EXPECT_LE(polls, 20);
    EXPECT_EQ(std::ranges::count(front.events, "shutdown"), 1);
    EXPECT_EQ(world.Count(MessageType::kGoodbye), 1u);
}

TEST_F(ClientTest, AShutdownWithoutALinkEndsAtOnce) {
    front.StartShutdown();
    EXPECT_TRUE(front.GetShutdownClient());
    // The client has already shut down, so a second request must not tell the front end again.
    front.StartShutdown();
    EXPECT_EQ(std::ranges::count(front.events, "shutdown"), 1);
}

TEST_F(ClientTest, AnUnknownMessageIsReportedOnceAndTheLinkStays) {
    LogInAsGuest();
    // A long of 4 bytes and a short of 2 make a body of 6, which is the second number in the
    // report (258,6).
    NetMsg unknown(258);
    unknown.PutLong(1);
    unknown.PutShort(2);
    world.Send(unknown);
    // Messages are handled in order, so the answer to this ping proves that the unknown message
    // before it has been dealt with.
    world.Send(to_client::Ping{});
    ASSERT_TRUE(world.AwaitMessage(MessageType::kPong));
    EXPECT_EQ(CountOf(front.debug, "Unknown message received by client (258,6)\n"), 1u);
    EXPECT_EQ(CountOf(front.debug, "Unknown message"), 1u);
    EXPECT_TRUE(Core().connection.IsConnected());
}

TEST_F(ClientTest, TheWorldsPingComesBackUnchanged) {
    LogInAsGuest();
    NetMsg ping(MessageType::kPing);
    ping.PutLong(0xDEADBEEF);
    world.Send(ping);
    ASSERT_TRUE(world.AwaitMessage(MessageType::kPong));
    NetMsgReader reader(world.First(MessageType::kPong));
    EXPECT_EQ(reader.GetLong(), 0xDEADBEEFu);
}

TEST_F(ClientTest, AWorldThatCannotReadTheKeyLeavesTheKeyFileAsItWas) {
    LogInAsGuest();
    // Taken after the login, so what is compared is the effect of the goodbye alone.
    const std::optional<std::string> before = KeyFileText();
    ASSERT_TRUE(before);
    world.Send(to_client::Goodbye{.reason = GoodbyeReason::kCorruptKey});
    ASSERT_TRUE(PumpUntil([&] { return front.State() == PromptState::kAddress; }));
    EXPECT_EQ(KeyFileText(), before);
    EXPECT_NE(front.KeyIsInstalled("Guest"), client::KeyList::kNoKey);
    EXPECT_THAT(front.ConsoleText(), HasSubstr("Your key is corrupt."));
    EXPECT_THAT(front.ConsoleText(), HasSubstr("it stays in your key file"));
    // The goodbye has already explained the end of the link, so the general message for a lost
    // link must not follow it.
    EXPECT_THAT(front.ConsoleText(), Not(HasSubstr("Connection failed.")));
}

TEST_F(ClientTest, AGoodbyeNamesTheVersionThatIsNeeded) {
    LogInAsGuest();
    world.Send(to_client::Goodbye{.reason = GoodbyeReason::kClientTooOld, .neededVersion = 516});
    ASSERT_TRUE(PumpUntil([&] { return front.State() == PromptState::kAddress; }));
    EXPECT_THAT(front.ConsoleText(), HasSubstr("out of date. Version 516 is required. You can get"));
    EXPECT_THAT(front.events, testing::Contains("control <disconnect>Your program (Pravik) is out of date. Version "
                                                "516 is required. You can get a newer version from <a "
                                                "href=\"http://www.orvak.invalid/download\">"
                                                "http://www.orvak.invalid/download</a>."));
}

// What a goodbye shows: a body too short for its reason is a plain one, a plain one is not shown when the player
// leaves, and those that send the player elsewhere link the page.
TEST_F(ClientTest, EachGoodbyeIsShownByItsReasonUnlessThePlayerLeftOfTheirOwnAccord) {
    // Each body is two bytes with the reason in the first. The playerLeft flag is written to
    // connection.closing, as if the player had begun to leave.
    struct Case {
        std::vector<uint8_t> body;
        bool playerLeft;
        std::string_view shown;  ///< Empty: nothing.
    };
    // After the player has left, reason 0 shows nothing, but reason 10 is still shown, since a
    // refusal is news to the player either way.
    const Case cases[] = {
        {{}, false, "Connection closed.\n"},
        {{0}, false, "Connection closed.\n"},
        {{0, 0}, true, ""},
        {{10, 0}, true, "Access denied.\n"},
        {{4, 0}, false, "Its host can get a newer version from <a href=\"http://www.orvak.invalid/download\">"},
        {{9, 0}, false, "For help, see <a href=\"http://www.orvak.invalid/support\">"},
        {{12, 0}, false, "Server closing connection.\n"},
    };
    LogInAsGuest();
    for (const Case& entry : cases) {
        SCOPED_TRACE(testing::PrintToString(entry.body));
        front.console.clear();
        Core().connection.closing = entry.playerLeft;
        // Calling the handler directly, and not sending the message, lets one login serve the
        // whole table.
        Core().connection.HandleGoodbye(NetMsg(MessageType::kGoodbye, entry.body));
        if (entry.shown.empty()) {
            EXPECT_EQ(front.ConsoleText(), "");
        } else {
            EXPECT_THAT(front.ConsoleText(), HasSubstr(entry.shown));
        }
        // A goodbye sets closing even where the case began with it false, so the end of the link
        // that follows is an expected one.
        EXPECT_TRUE(Core().connection.closing);
    }
}

TEST_F(ClientTest, WhileTracingEachMessageToTheWorldIsTracedWithItsTypeAndLength) {
    LogInAsGuest();
    orvak_crash_trace = 1;
    EXPECT_TRUE(Core().connection.Send(NetMsg(MessageType::kMapUpdateAck)));
    // The switch is global to the process, so it is turned off again before other tests run.
    orvak_crash_trace = 0;
    // The two numbers are the message type, 22 for kMapUpdateAck, and the body length, 0 as
    // nothing was put in it.
    EXPECT_THAT(ReadWholeFile(GetCrashTraceFile()).value_or(""), HasSubstr("ClientSendMsg(22,0)\n"));
}

TEST_F(ClientTest, AWorldBeforeResourceListsSendsTheFileThatTheLinkAsksFor) {
    StartPlaying();
    // The version has to arrive before the list, because it decides how the client asks for the
    // listed files. At 302 it asks with kRequestedFile and does not use kResourcesRequest.
    world.Send(to_client::ClientSettings{.preloadsAll = true, .worldVersion = 302});
    to_client::ResourceList list;
    list.items = {{0x1234, RscType::kFont}};
    world.Send(list);
    ASSERT_TRUE(world.AwaitMessage(MessageType::kRequestedFile));
    EXPECT_EQ(world.Count(MessageType::kResourcesRequest), 0u);
}

TEST_F(ClientTest, AClosedLinkReturnsToTheAddressPromptAndSaysSo) {
    LogInAsGuest();
    world.Close();
    ASSERT_TRUE(PumpUntil([&] { return front.State() == PromptState::kAddress; }));
    EXPECT_THAT(front.ConsoleText(), HasSubstr("Connection failed.\n"));
    EXPECT_THAT(front.events, testing::Contains("closed"));
    // The version belongs to the link and goes back to 0 with it.
    EXPECT_EQ(front.GetServerVersion(), 0u);
}

TEST_F(ClientTest, AnAlertThatWantsNoAnswerOutlivesItsSessionWithoutKeepingTheNextAddressOut) {
    StartPlaying();
    // The request number 0xFFFFFFFF marks an alert that wants no answer. The client still enters
    // kQuestion for it, and that state is what must not block the .url lines below.
    world.Send(to_client::Alert{.request = 0xFFFFFFFF, .message = "Mind the step.", .title = "Notice"});
    ASSERT_TRUE(PumpUntil([&] { return front.State() == PromptState::kQuestion; }));
    world.Close();
    ASSERT_TRUE(PumpUntil([&] { return !Core().connection.IsConnected(); }));

    // A second session that shows one line and closes.
    ScriptedWorld other;
    // Typed while the alert is still open, so the line has to be taken as a command and not as the
    // alert's answer.
    front.ParseUserCommand(".url " + other.Address());
    ASSERT_TRUE(other.AwaitLogin());
    Core().connection.LoginCompleted(1);
    other.Send(to_client::Text{"One line."});
    ASSERT_TRUE(PumpUntil([&] { return std::ranges::find(front.output, "One line.") != front.output.end(); }));
    other.Close();
    ASSERT_TRUE(PumpUntil([&] { return !Core().connection.IsConnected(); }));

    // The first session already left a key message here, so only a higher count proves a new
    // login.
    const size_t logins = world.Count(MessageType::kKey);
    front.ParseUserCommand(".url " + world.Address());
    EXPECT_TRUE(PumpUntil([&] { return world.Count(MessageType::kKey) > logins; }));
}

TEST_F(ClientTest, AWorldTooOldForGuestsGetsNoLogin) {
    // Version 420 is the last one without guests, as they are taken from 421 on.
    ScriptedWorld old({.version = 420});
    front.GuestLogin();
    front.HandleLink(old.Address());
    ASSERT_TRUE(
        PumpUntil([&] { return front.ConsoleText().find("does not support guest logins") != std::string::npos; }));
    // Gives a login that was wrongly on its way the time to arrive, as otherwise the count of 0
    // would prove nothing.
    PumpUntilIdle();
    EXPECT_EQ(old.Count(MessageType::kKey), 0u);
}

TEST_F(ClientTest, AWorldThatTrustsTheClientGetsTheCertificatePassword) {
    ScriptedWorld checking({.usesCertificates = true});
    front.GuestLogin();
    front.HandleLink(checking.Address());
    ASSERT_TRUE(checking.AwaitLogin());
    const std::optional<KeyLogin> login = DecodeKeyLogin(checking.First(MessageType::kKey).Body());
    ASSERT_TRUE(login);
    EXPECT_NE(login->certNumber, 0u);
    // The number is not 0, which would mean no certificate, and its top bit is clear.
    EXPECT_LT(login->certNumber, 0x80000000u);

    checking.Send(to_client::CertificateRequest{true});
    ASSERT_TRUE(checking.AwaitMessage(MessageType::kCertificate));
    NetMsgReader reader(checking.First(MessageType::kCertificate));
    // The reply is a byte, 1 here, followed by the password as a string, and has to be read in
    // that order.
    EXPECT_EQ(reader.GetByte(), 1);
    const std::string password(reader.GetString());
    EXPECT_EQ(password.size(), 26u);
    EXPECT_TRUE(password.starts_with("03"));
}

}  // namespace
}  // namespace orvak::test

namespace orvak::test {
namespace {

TEST_F(ClientTest, AWorldsLinkIsRefusedWithoutTheLinksEffectAndConfirmedWhenThePlayerAsks) {
    // The number 32 is the flag of the link effect. With it off, FollowLink only reports the link
    // to the console.
    front.TurnRequestedGlitzOff(32);
    Core().connection.FollowLink("orvak://example.org:5000");
    EXPECT_THAT(front.ConsoleText(), testing::HasSubstr("Link not accepted: orvak://example.org:5000\n"));

    front.TurnRequestedGlitzOn(32);
    front.UserDoConfig("query-links", "on");
    Core().connection.FollowLink("orvak://example.org:5000");
    EXPECT_EQ(front.State(), client::PromptState::kKey);
    // With query-links on, the world's link is not handed to the front end to open. The web
    // address that follows is, although the setting is the same.
    EXPECT_THAT(front.events, testing::Not(testing::Contains("open orvak://example.org:5000")));

    Core().connection.FollowLink("http://example.org/");
    EXPECT_THAT(front.events, testing::Contains("open http://example.org/"));
}

}  // namespace
}  // namespace orvak::test

namespace orvak::test {
namespace {

TEST_F(ClientTest, AWorldFrom481OnThatClosesACertifiedLinkMakesTheClientWantToReconnect) {
    // The two versions lie on either side of the limit, so a comparison that is off by one fails
    // for one of them.
    for (const uint32_t version : {480u, 481u}) {
        front.events.clear();
        ScriptedWorld certifying({.version = version});
        front.GuestLogin();
        front.HandleLink(certifying.Address());
        ASSERT_TRUE(certifying.AwaitLogin());
        certifying.Send(to_client::Certified{});
        // The world must not close until the client has taken in the certification, or the link
        // would end as an uncertified one and no reconnect would be wanted.
        ASSERT_TRUE(PumpUntil([&] { return Core().connection.established; }));
        certifying.Close();
        ASSERT_TRUE(PumpUntil([&] { return front.State() == PromptState::kAddress; }));
        EXPECT_EQ(std::ranges::count(front.events, "auto reconnect"), version >= 481 ? 1 : 0) << version;
        // Logs the guest out so that the next round starts again from the key prompt.
        front.Logout(false);
    }
}

}  // namespace
}  // namespace orvak::test

namespace orvak::test {
namespace {

TEST_F(ClientTest, TheComputerIdTravelsOnlyToWorldsFrom361On) {
    // Worlds before 421 take no guests, so a key of the player's own logs in.
    AddKey("Ada", "pw");
    // With 360 the login carries no computer id, and with 361 it does.
    for (const auto& [version, hasId] : {std::pair(360u, false), std::pair(361u, true)}) {
        ScriptedWorld old({.version = version});
        ASSERT_TRUE(front.GenKeyLoginCommand("Ada", "pw", PwordCryptLevel::kPlain));
        front.HandleLink(old.Address());
        ASSERT_TRUE(old.AwaitLogin()) << version;
        const std::optional<KeyLogin> login = DecodeKeyLogin(old.First(MessageType::kKey).Body());
        ASSERT_TRUE(login) << version;
        EXPECT_EQ(login->computerId.has_value(), hasId) << version;
        // Only a guest login carries the check value, so it is missing here even for the world
        // that gets the id.
        EXPECT_FALSE(login->guestCheck) << version;
        // The link goes first and the key after it, so that the next round logs in to its own
        // world from the start.
        Core().connection.DestroyLink();
        front.Logout(false);
    }
}

TEST_F(ClientTest, ASecondPlayerMobChangesTheMobButStartsNothingAgain) {
    StartPlaying();
    // StartPlaying has already completed the login with mob 1. A second completion changes
    // playerMob to 2, while kPlayStarted and kPlayEffects stay at the one message each from the
    // first.
    Core().connection.LoginCompleted(2);
    PumpUntilIdle();
    EXPECT_EQ(world.Count(MessageType::kPlayStarted), 1u);
    EXPECT_EQ(world.Count(MessageType::kPlayEffects), 1u);
    EXPECT_EQ(Core().connection.playerMob, 2u);
    EXPECT_EQ(front.State(), PromptState::kPlaying);
}

}  // namespace
}  // namespace orvak::test

namespace orvak::test {
namespace {

TEST_F(ClientTest, ALoginIsRecordedOnceForItsKeyAndADotLineGoesBackToIt) {
    StartPlaying();
    std::string address, worldName, keyName;
    // Entry 0 is the login just made. Asking for an entry past the end returns false, and null may
    // be passed for the parts that are not wanted.
    ASSERT_TRUE(front.GetConnectionInfo(0, &address, &worldName, &keyName));
    EXPECT_EQ(address, world.Address());
    EXPECT_EQ(keyName, "Guest");
    EXPECT_FALSE(front.GetConnectionInfo(1, nullptr, nullptr, nullptr));
    EXPECT_THAT(front.events, testing::Contains("addresses changed"));

    world.Close();
    ASSERT_TRUE(PumpUntil([&] { return front.State() == PromptState::kAddress; }));
    const size_t logins = world.Count(MessageType::kKey);
    // A single dot stands for the last address, so the client logs in again without being given
    // one.
    front.ParseUserCommand(".");
    ASSERT_TRUE(PumpUntil([&] { return world.Count(MessageType::kKey) > logins; }));
    Core().connection.LoginCompleted(1);
    // The second login had the same address and key, so the list still has one entry.
    EXPECT_FALSE(front.GetConnectionInfo(1, nullptr, nullptr, nullptr));

    front.ParseUserCommand("..");
    EXPECT_THAT(front.ConsoleText(), testing::Not(HasSubstr("No history")));
}

}  // namespace
}  // namespace orvak::test

namespace orvak::test {
namespace {

TEST_F(ClientTest, AScriptFileLeadsToTheWorldThatItNamesButNotToAnotherScript) {
    // The relay script names the second script, and that one names the world. Only the first of
    // these two steps is refused.
    const std::string relay = user.Path("relay.qxs");
    const std::string worldScript = user.Path("world.qxs");
    ASSERT_TRUE(WriteWholeFile(relay, "#define URL \"" + worldScript + "\"\n"));
    ASSERT_TRUE(WriteWholeFile(worldScript, "#define URL \"" + world.Address() + "\"\n"));
    front.GuestLogin();

    front.HandleLink(relay);
    ASSERT_TRUE(PumpUntil([&] { return front.State() == client::PromptState::kAddress; })) << front.ConsoleText();
    EXPECT_THAT(front.ConsoleText(),
                testing::HasSubstr("Error: script '" + relay + "' attempted to execute another script '" + worldScript +
                                   "'\n"));
    // The refusal comes before a link is opened, so the world has seen no login yet. Opened
    // directly, the second script does lead there.
    EXPECT_EQ(world.Count(MessageType::kKey), 0u);

    front.HandleLink(worldScript);
    EXPECT_TRUE(world.AwaitLogin()) << front.ConsoleText();
}

TEST_F(ClientTest, AResourceFileAsAnAddressGoesIntoTheCacheAndIsCounted) {
    struct Case {
        std::vector<std::string> contents;
        const char* said;
    };
    // The second pack holds "a sound" twice. Equal contents count as one resource, so its three
    // entries are reported as 2, and the wording changes from resource to resources.
    const Case cases[] = {{{"one sound"}, "Imported 1 resource from "},
                          {{"a sound", "an icon", "a sound"}, "Imported 2 resources from "}};
    int pack = 0;
    for (const Case& test : cases) {
        const std::string path = user.Path("pack" + std::to_string(++pack) + ".rsc");
        std::vector<uint32_t> crcs;
        {
            // The inner block ends this Cache before the file is read and imported, so the import
            // does not meet a file that is still open here.
            Cache file;
            file.Open(path);
            for (const std::string& bytes : test.contents) {
                const std::optional<uint32_t> crc = file.AddBytes(AsBytes(bytes), {}, RscType::kSound);
                ASSERT_TRUE(crc);
                crcs.push_back(*crc);
            }
        }
        const std::optional<std::string> before = ReadWholeFile(path);
        front.status.clear();

        front.HandleLink(path);
        ASSERT_FALSE(front.status.empty());
        EXPECT_EQ(front.status.front(), test.said + path + ".\n");
        // The crcs come from AddBytes on the pack, so finding them in the main cache shows that
        // the contents arrived unchanged.
        for (const uint32_t crc : crcs) EXPECT_NE(Core().resources.MainCache().FindByCrc(crc), nullptr);
        EXPECT_EQ(ReadWholeFile(path), before) << "the file is only read";
    }
    EXPECT_EQ(front.ImportResources(user.Path("none.rsc")), 0);
    // A missing file and the cache's own file both import nothing and give 0.
    EXPECT_EQ(front.ImportResources(Core().resources.MainCache().Name()), 0) << "the cache itself";
}

}  // namespace
}  // namespace orvak::test
