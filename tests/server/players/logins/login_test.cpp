#include "server/players/logins/login.h"

#include <random>

#include "net/keys/key_data.h"
#include "net/protocol/handshake.h"
#include "server/players/hosted_world.h"
#include "utils/settings/settings.h"
#include "utils/strings/text_functions.h"

namespace orvak::test {
namespace {

using namespace testing;
using namespace std::string_view_literals;
using LoginTest = HostedWorld;

// The place of each parent call decides what the log shows. New writes before its parent call,
// which goes on to give the player a mob, so its line precedes Login's. Login writes after the
// parent call, when name and place are set, and Logout before it. The typed words let a test move
// or delete mobs from within the world.
constexpr std::string_view kLoggingWorld = R"(
/world/maxx = 3
/world/maxy = 3
/client/New()
	world.log << "New [key] [gender] [connection]"
	return ..()
/client/Del()
	world.log << "Del [key]"
/mob/Login()
	..()
	world.log << "Login [name] [x],[y]"
/mob/Logout()
	world.log << "Logout [name] [client ? "with" : "without"] client"
	..()
/client/Command(line)
	switch(line)
		if("switch") mob = new /mob{name = "second"}
		if("steal") for(var/mob/other) if(other != mob) { mob = other; break }
		if("vanish") mob.Del()
		if("quit") del src
		if("reboot") world.Reboot()
)";

// Also expects that the link is closed, since the last goodbye means little while a player is
// still connected.
GoodbyeReason ReasonOf(const StandInPlayer& player) {
    EXPECT_FALSE(player.IsConnected());
    return player.Last<to_client::Goodbye>().reason;
}

TEST_F(LoginTest, APlayerGetsAMobOnceAndFindsItAgain) {
    host.Start(kLoggingWorld);
    {
        StandInPlayer ann;
        ann.LogIn("Ann|female");
        ann.Say(to_server::ResourcesReady{});
        EXPECT_EQ(ann.Last<to_client::PlayerMob>().value, ann.Client().mob->datum);
        EXPECT_EQ(ann.Last<to_client::MapGeometry>().map.width, 3);
    }
    // By the time that Logout runs the client is already gone, so the mob is left "without
    // client".
    EXPECT_EQ(TakeLog(), "New Ann female pravik\nLogin Ann 1,1\nDel Ann\nLogout Ann without client\n");

    StandInPlayer again;
    // The key in small letters finds the mob from the first visit: New shows the key as it was
    // typed now, while Login shows the mob's old name.
    again.LogIn("ann");
    EXPECT_EQ(TakeLog(), "New ann neuter pravik\nLogin Ann 1,1\n");
}

TEST_F(LoginTest, MobsChangeHands) {
    host.Start(kLoggingWorld);
    StandInPlayer ann, bob;
    ann.LogIn("Ann");
    bob.LogIn("Bob");
    // Clears the lines of the two logins, so that the comparisons below see only what the commands
    // cause.
    TakeLog();

    // Bob takes Ann's mob. A client without a mob cannot stay, so hers is deleted first; then
    // Bob's old mob logs out, and Ann's mob logs in with Bob as its player.
    bob.Type("steal");
    EXPECT_EQ(ReasonOf(ann), GoodbyeReason::kClosed);
    EXPECT_EQ(TakeLog(), "Del Ann\nLogout Ann without client\nLogout Bob without client\nLogin Ann 1,1\n");
    bob.Type("switch");
    // The new mob was made without a place, so only the start of the line is compared.
    EXPECT_THAT(TakeLog(), StartsWith("Logout Ann without client\nLogin second"));
    bob.Type("vanish");
    EXPECT_EQ(ReasonOf(bob), GoodbyeReason::kDied);

    StandInPlayer cid;
    cid.LogIn("Cid");
    cid.Type("quit");
    EXPECT_FALSE(cid.IsConnected());
    // All three objects still exist here, so the count shows that the server let go of the clients
    // themselves.
    EXPECT_EQ(server::ClientCount(), 0);
}

TEST_F(LoginTest, ReferencesToAClientThatLeftAreNullAndItsWaitsEnd) {
    host.Start(R"(
var/client/kept
/client/Command(line)
	if(line == "keep")
		kept = src
		spawn Ask(src)
	else src << (kept ? "someone" : "nobody")
/proc/Ask(client/asked)
	world.log << "answer [isnull(input(asked, "Well?") as null|text)]"
)");
    {
        StandInPlayer ann;
        ann.LogIn("Ann");
        ann.Type("keep");
        // The question runs in a spawned call, so a tick must pass for it to be open when Ann
        // leaves at the end of the block.
        Tick();
    }
    StandInPlayer bob;
    bob.LogIn("Bob");
    bob.Type("who");
    Tick();
    EXPECT_EQ(bob.TakeText(), "nobody\n");
    // The abandoned input returns null instead of waiting for good, and isnull turns that into 1.
    EXPECT_EQ(TakeLog(), "answer 1\n");
}

TEST_F(LoginTest, BadKeysAndEarlyMessagesAreTurnedAway) {
    host.Start(kLoggingWorld);
    // Nothing at all, markup, signs without a letter or digit, and a key whose letters are fine
    // but which runs to 31 of them.
    for (const std::string& key : {std::string(), std::string("<b>"), std::string("---"), std::string(31, 'a')}) {
        StandInPlayer player;
        player.PresentKey(key);
        EXPECT_EQ(ReasonOf(player), GoodbyeReason::kCorruptKey) << key;
    }
    StandInPlayer garbled, falseGuest, hasty;
    garbled.PresentIdentity(AsBytes(std::string(12, '\0')));
    EXPECT_EQ(ReasonOf(garbled), GoodbyeReason::kCorruptKey);

    const KeyData guest = KeyData::Guest();
    // The identity is the one that guests send, so what is refused here is the check number that
    // comes with it.
    server::HandleKeyMessage(falseGuest.index,
                             EncodeKeyLogin({.identity = guest.GetBody(), .computerId = {{1}}, .guestCheck = 7}).body);
    EXPECT_EQ(ReasonOf(falseGuest), GoodbyeReason::kCorruptKey);

    hasty.Type("reboot");
    EXPECT_FALSE(hasty.IsConnected());
    // The empty log shows that the early command was not run, and that New ran for none of the
    // refused players.
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(LoginTest, APlayersProgramLearnsOfTheSkinAndGetsTheClientScripts) {
    // Whether the script comes from a file or a literal, one line break is added to it: the file
    // already ends in one, so two arrive. A world without a script sends an empty text, with no
    // break added.
    const std::pair<std::string, std::string> cases[] = {
        {"/client/script = 'extra.qxs'\n/client/control_freak = 3\n", "macro\n\tF1 return \"look\"\n\n"},
        {"/client/script = \"<b>hi</b>\"\n", "<b>hi</b>\n"},
        {"", ""},
    };
    for (const auto& [source, scripts] : cases) {
        host.folder.Write("game/extra.qxs", "macro\n\tF1 return \"look\"\n");
        host.Start(source);
        StandInPlayer ann;
        ann.LogIn("Ann");
        EXPECT_EQ(ann.Last<to_client::ClientScripts>().value, scripts) << source;
        EXPECT_EQ(ann.Last<to_client::SkinInfo>().crc, to_client::SkinInfo::kNoSkin);
        EXPECT_EQ(ann.Last<to_client::SkinInfo>().controlFreak,
                  source.find("control_freak") != std::string::npos ? 3 : 0);
        EXPECT_EQ(ann.Last<to_client::Skin>().text, "");
        host.CloseServer();
    }
}

TEST_F(LoginTest, OlderWorldsPutTheVerbsOfNoCategoryUnderNoName) {
    host.Start("");
    // The two versions lie on either side of the change: from 311 on such verbs go under
    // "Commands", and at 310 the name is still empty.
    for (const auto& [version, category] : {std::pair(311u, "Commands"sv), std::pair(310u, ""sv)}) {
        // Set after the start and before the login, since the settings are sent to the player as
        // it logs in.
        server::world.header.format.worldVersion = version;
        StandInPlayer ann;
        ann.LogIn("Ann");
        const to_client::ClientSettings settings = ann.Last<to_client::ClientSettings>();
        EXPECT_EQ(std::pair(settings.verbCategory, settings.hasNoVerbCategory), std::pair(category, false)) << version;
    }
}

TEST_F(LoginTest, FromAfarAGuestGetsInButAKeyMustProveItself) {
    host.Start(kLoggingWorld);
    StandInPlayer guest("10.0.0.1"), ann, impostor("10.0.0.2");
    guest.PresentIdentity(KeyData::Guest().GetBody());
    EXPECT_THAT(guest.Client().keyText, MatchesRegex("Guest-[0-9]+"));
    EXPECT_TRUE(guest.Client().IsLoggedIn());

    ann.LogIn("Ann");
    // Ann already plays under this key from the host's machine. The same name from another address
    // only brings a request for a certificate and does not disturb her.
    impostor.LogIn("Ann");
    EXPECT_THAT(impostor.Received<to_client::CertificateRequest>(), SizeIs(1));
    EXPECT_FALSE(impostor.Client().IsInWorld());
    EXPECT_TRUE(ann.IsConnected());
}

TEST_F(LoginTest, ACertificateStoredOnAnEarlierVisitLetsTheKeyInWithoutItsMedals) {
    host.Start(kLoggingWorld);
    // The entry makes the difference between the two: Ann has one and gets in at once, though
    // without the medal in it, while Bob has none and is asked.
    ASSERT_TRUE(SetUserConfig("ann.0", "pwd=secret;medals=gold", ConfigSetEnum::kServerAuth));
    StandInPlayer ann("10.0.0.1"), bob("10.0.0.2");
    ann.LogIn("Ann");
    bob.LogIn("Bob");
    EXPECT_THAT(ann.Received<to_client::Certified>(), SizeIs(1));
    EXPECT_TRUE(ann.Client().IsInWorld());
    EXPECT_EQ(ann.Client().medalsText, "");
    EXPECT_THAT(bob.Received<to_client::CertificateRequest>(), SizeIs(1));
    EXPECT_FALSE(bob.Client().IsInWorld());
}

TEST_F(LoginTest, NoProgramNamesAKeyOfAFormThatTheWorldMakes) {
    host.preferences["IsServer"] = "on";
    host.Start(kLoggingWorld);
    StandInPlayer terminal("10.0.0.3"), guest("10.0.0.4"), hosts;
    server::NameTelnetClient(terminal.index);
    guest.PresentIdentity(KeyData::Guest().GetBody());
    // With the preference on, a loopback player is given the key Host whatever it calls itself.
    hosts.isLoopback = true;
    hosts.LogIn("Anyone");
    ASSERT_EQ(hosts.Client().keyText, "Host");
    const std::string guestNumber = guest.Client().keyText.substr(std::string_view("Guest-").size());
    // Now the newcomers are later than the last activity of the holders. Between equals that would
    // let them win, so the refusals below do not rest on who came first.
    Tick();

    // While a link plays under such a key the program hears that it is taken, and else that it may not name it.
    const std::pair<std::string, GoodbyeReason> refusals[] = {
        {"Telnet @010.000.000.003", GoodbyeReason::kDuplicateKey},
        {"TELNET@010000000003", GoodbyeReason::kDuplicateKey},
        {"Telnet 2 @010.000.000.009", GoodbyeReason::kCorruptKey},
        {"guest " + guestNumber, GoodbyeReason::kDuplicateKey},
        {"Guest_1", GoodbyeReason::kCorruptKey},
        {"Guest W12345", GoodbyeReason::kCorruptKey},
        {"guest", GoodbyeReason::kCorruptKey},
        {"76561197960287930@steam", GoodbyeReason::kCorruptKey},
        {"host", GoodbyeReason::kDuplicateKey},
    };
    for (const auto& [key, reason] : refusals) {
        StandInPlayer program("10.0.0.2");
        program.PresentKey(key);
        EXPECT_EQ(ReasonOf(program), reason) << key;
    }
    // None of the refused programs drove out the link that it tried to name.
    for (const StandInPlayer* holder : {&terminal, &guest, &hosts}) EXPECT_TRUE(holder->Client().IsInWorld());

    // Keys that only look like them are asked for their certificates as any other.
    for (const char* key : {"Telnetter", "Guesthouse", "Hostel", "Steamer@home"}) {
        StandInPlayer program("10.0.0.2");
        program.PresentKey(key);
        EXPECT_THAT(program.Received<to_client::CertificateRequest>(), SizeIs(1)) << key;
    }
    // Without the preference Host is an ordinary key, so it has to prove itself like any other.
    host.preferences.clear();
    StandInPlayer named("10.0.0.2");
    named.PresentKey("Host");
    EXPECT_THAT(named.Received<to_client::CertificateRequest>(), SizeIs(1));
}

TEST_F(LoginTest, ACgiRequestRunsNewAndIsDroppedAfterwards) {
    host.Start(kLoggingWorld);
    StandInPlayer request;
    // This one call goes all the way from New to Logout, so the link is down when it returns,
    // without a tick.
    server::LoginCgiClient(request.index, "", "");
    EXPECT_FALSE(request.IsConnected());
    EXPECT_EQ(TakeLog(), "New guest neuter cgi\nLogin guest 1,1\nDel guest\nLogout guest without client\n");
}

TEST_F(LoginTest, OfTwoLoginsWithOneKeyTheLaterKeyHolds) {
    host.Start(kLoggingWorld);
    StandInPlayer first, older, newer;
    // With stamps the higher one wins whatever the order of arrival: 10 comes after 20 and is
    // refused, then 30 drives out 20.
    first.PresentKey("Ann", 20);
    older.PresentKey("Ann", 10);
    EXPECT_EQ(ReasonOf(older), GoodbyeReason::kDuplicateKey);
    newer.PresentKey("Ann", 30);
    EXPECT_EQ(ReasonOf(first), GoodbyeReason::kDuplicateKey);
    EXPECT_TRUE(newer.Client().IsLoggedIn());

    // Without stamps, the one last active: in the same tick, the one already there.
    StandInPlayer sameTick;
    sameTick.PresentKey("Ann");
    EXPECT_EQ(ReasonOf(sameTick), GoodbyeReason::kDuplicateKey);
    // Once a tick has passed the newcomer was active later, and the same login that was just
    // refused now succeeds.
    Tick();
    StandInPlayer later;
    later.PresentKey("Ann");
    EXPECT_EQ(ReasonOf(newer), GoodbyeReason::kDuplicateKey);
    EXPECT_TRUE(later.Client().IsLoggedIn());
}

TEST_F(LoginTest, TheWorldsVerdictIsAwaitedAndReachesOnlyTheClientItIsAbout) {
    host.Start(R"(
/world/IsBanned(key, address, computer, kind)
	sleep(address == "10.0.0.1" ? 1 : 3)
	return list("Login" = (address == "10.0.0.1"), "message" = "not [address]")
)");
    // This player is gone at the end of the statement while its verdict still sleeps in the world.
    // The verdict is favourable, so it would let the successor in if it were handed to whoever is
    // there next.
    server::NameTelnetClient(StandInPlayer("10.0.0.1").index);
    StandInPlayer successor("nonsense"), welcome("10.0.0.1");
    server::NameTelnetClient(successor.index);
    server::NameTelnetClient(welcome.index);
    // Two ticks are enough for the sleep of 1 but not for that of 3: the welcome player is in, and
    // the successor still waits for its own answer.
    Tick(2);
    EXPECT_EQ(welcome.Client().keyText, "Telnet @010.000.000.001");
    EXPECT_TRUE(welcome.Client().IsLoggedIn());
    EXPECT_FALSE(successor.Client().IsLoggedIn());
    // Five ticks in all, past the sleep of 3. The message names the successor's own address, which
    // shows whose verdict it is.
    Tick(3);
    EXPECT_EQ(ReasonOf(successor), GoodbyeReason::kAccessDenied);
    EXPECT_EQ(successor.Last<to_client::SessionText>().value, "Banned by host: not nonsense\n");
}

TEST_F(LoginTest, AfterARebootTheOthersWaitForTheHost) {
    host.Start(kLoggingWorld);
    StandInPlayer ann, bob;
    ann.LogIn("Ann");
    bob.LogIn("Bob");
    bob.Type("reboot");
    // The reboot happens in the loop and not within the command, so the test runs the loop until
    // Bob is told to reconnect.
    ASSERT_TRUE(RunLoopUntil([&] { return !bob.Received<to_client::Reconnect>().empty(); }));
    EXPECT_THAT(TakeLog(), HasSubstr("Del Bob"));

    // Bob is back first, but his login is held until Ann has come in.
    bob.PresentKey("Bob");
    EXPECT_FALSE(bob.Client().IsLoggedIn());
    ann.LogIn("Ann");
    EXPECT_THAT(TakeLog(), HasSubstr("Login Ann"));
    EXPECT_TRUE(RunLoopUntil([&] { return bob.Client().IsLoggedIn(); }));
}

TEST_F(LoginTest, ANewNameOfTheWorldReachesThosePlayingInShort) {
    host.Start("/world/hub = \"Tester.Game\"\n/client/Command(line)\n\tworld.name = line\n");
    StandInPlayer ann, bob, waiting;
    ann.LogIn("Ann");
    bob.LogIn("Bob");
    // A client that has not given its key yet is not playing, so the new name must pass it by.
    waiting.Client().loginState = server::LoginState::kAwaitingKey;
    const auto lastWorldInfo = [](const StandInPlayer& player) {
        std::optional<Message> last;
        for (const Message& message : player.messages) {
            if (message.type == MessageType::kWorldInfo) last = message;
        }
        return last;
    };
    // Bob may have had such messages while logging in, so the test compares with the count before
    // the change.
    const size_t before = std::ranges::count(bob.messages, MessageType::kWorldInfo, &Message::type);
    ann.Type("The Cellars");
    ASSERT_EQ(std::ranges::count(bob.messages, MessageType::kWorldInfo, &Message::type), before + 1);
    const Message sent = *lastWorldInfo(bob);
    const std::optional<to_client::WorldInfoChange> change = DecodeMessage<to_client::WorldInfoChange>(sent.body);
    ASSERT_TRUE(change);
    EXPECT_EQ(change->name, "The Cellars");
    EXPECT_EQ(change->statusMark, "SR");
    EXPECT_EQ(change->hub, "Tester.Game");
    EXPECT_FALSE(lastWorldInfo(waiting));

    ann.Type("The Cellars");  // no change, no message
    EXPECT_EQ(std::ranges::count(bob.messages, MessageType::kWorldInfo, &Message::type), before + 1);
}

TEST_F(LoginTest, AFloodWithinOneTickIsCutOff) {
    host.Start("/client/Command()\n\treturn\n");
    StandInPlayer ann;
    ann.LogIn("Ann");
    // The send that cuts the link is counted too, since the count goes up after it. A result equal
    // to the limit means that the loop ran to its end.
    const auto sendsBeforeCutOff = [&](int most) {
        int sent = 0;
        for (; sent < most && ann.IsConnected(); ++sent) ann.Type("x");
        return sent;
    };
    EXPECT_EQ(sendsBeforeCutOff(249), 249);
    Tick(10);
    // The earlier 249 do not add to these after ten ticks. The link goes down at the 1500th send,
    // far short of the 5000 allowed.
    EXPECT_EQ(sendsBeforeCutOff(5000), 1500);
    EXPECT_TRUE(ann.wasKilled);
}

TEST_F(LoginTest, NoMessageOfAnyTypeOrShapeHarmsTheWorld) {
    host.Start("/world/maxx = 2\n/world/maxy = 2\n/mob/verb/use(x as anything in list(1, \"a\"))\n\treturn\n");
    // The seed is fixed, so a failure comes back with the same messages.
    std::minstd_rand random(1);
    for (int round = 0; round < 60; ++round) {
        // Covers each value that fits in a byte and two beyond.
        for (uint16_t type = 0; type <= 257; ++type) {
            // A new player for each message, because the one before may have closed its link.
            StandInPlayer player;
            player.LogIn("Ann");
            Message message{static_cast<MessageType>(type), std::vector<uint8_t>(random() % 24)};
            // About half of the bytes are zero and the others stay small, below 3 in the first
            // round and below 62 in the last, so that counts and lengths often come out plausible
            // and the reading goes on further than with wild values.
            for (uint8_t& byte : message.body) byte = static_cast<uint8_t>(random() % 2 ? 0 : random() % (round + 3));
            server::RouteClientMessage(message, player.index);
        }
    }
    // Refusing a message may be reported, but no other line may appear, such as an error from
    // within the world.
    for (const std::string_view line : SplitText(host.log, '\n')) {
        EXPECT_THAT(line, AnyOf(IsEmpty(), HasSubstr("Unexpected message"), HasSubstr("Unexpected certificate")));
    }
    TakeLog();
}

}  // namespace
}  // namespace orvak::test
