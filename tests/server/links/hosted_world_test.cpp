// People play a hosted world, over real sockets on loopback.

#include <gmock/gmock.h>

#include <functional>
#include <list>
#include <random>
#include <thread>

#include "net/keys/key_coding.h"
#include "net/links/net_file.h"
#include "net/protocol/handshake.h"
#include "platform/io/event_loop.h"
#include "platform/processes/process.h"
#include "server/host/access_lists.h"
#include "server/host/hub/server_hub_link.h"
#include "server/links/unread_output.h"
#include "server/links/world_port.h"
#include "server/model/values/strings.h"
#include "server/model/world/world.h"
#include "server/players/access/ban_store.h"
#include "server/players/clients/client_table.h"
#include "support/scripted_client.h"
#include "support/stand_in_hub.h"
#include "support/test_server.h"
#include "utils/files/locations.h"
#include "utils/files/search_path.h"
#include "utils/files/streams.h"
#include "utils/scheduling/thread_manager.h"
#include "utils/settings/config.h"
#include "utils/settings/settings.h"
#include "utils/strings/text_functions.h"

namespace orvak::server {
namespace {

using namespace std::string_literals;
using test::ScriptedClient;
using test::StreamPeer;
using test::TelnetProgram;
using test::TerminalPeer;
using testing::HasSubstr;

// Lines that Command does not know are spoken by `say`, so a test can see where a typed line ended
// up. Each mob logs in at the square 2,2, so players see and hear each other. Gush doubles one
// letter 19 times, which makes a line of 524288 characters: `gush` sends 100 of them, 50 MiB, and
// `spill` sends 40, 20 MiB.
constexpr char kWorld[] = R"qx(
/world
	maxx = 3
	maxy = 3

/world/Topic(text)
	return text == "name" ? "tavern" : ..()

/client/Command(line as command_text)
	switch(line)
		if("") return
		if("name") mob.Rename()
		if("drink") mob.Drink()
		if("pick") mob << "picked [input(mob, "Which?") in list("ale", "mead")]"
		if("quit") del src
		if("gush") mob.Gush()
		if("spill") mob.Gush(40)
		if("tally") world.log << "tally"
		if("medal") world.log << "medal=[world.GetMedal("First", mob, "Tester.Game")]"
		if("score") world.log << "score=[world.SetScores(key, "points=1", "Tester.Game")]"
		if("menu") src << ftp(file("menu.txt"))
		else mob.say(line)

/client/AllowUpload(name, size)
	return name == "good.txt"

/client/verb/wave()
	usr << "[usr.key] waves"

/mob
	var/drinks = 0

	Login()
		loc = locate(2, 2, 1)
		oviewers(src) << "A stranger arrives."
		src << "Welcome, [key]."
	Logout()
		oviewers(src) << "[name] leaves."
		del src

	verb/say(words as text)
		viewers(src) << "[name] says: [words]"
	verb/give(count as num, mob/guest as mob in view())
		src << "gave [count] to [guest.key]"
	verb/ask()
		src << "answered [input(src, "How many?") as num]"
	verb/show(thing as anything)
		src << "shown [thing]"

	proc/Rename()
		name = input(src, "Your name?") as text
		var/savefile/saved = new("[name].sav")
		saved["drinks"] >> drinks
		src << "[name] has had [drinks || "none"]."
	proc/Drink()
		if(alert(src, "Another?", "Bar", "No", "Yes") != "Yes") return
		var/savefile/saved = new("[name].sav")
		saved["drinks"] << ++drinks
		src << "Cheers."
	proc/Gush(lines = 100)
		var/word = "x"
		for(var/i in 1 to 19) word += word
		for(var/i in 1 to lines) src << word

/mob/keeper/verb/close_up()
	world << "closed"
)qx";

// The length is given because the text holds zero bytes, at which it would otherwise end. It is 4
// bytes of head and the 11 that the head announces as 0x0B: five zeros, `?ping` and a closing
// zero.
constexpr std::string_view kPingTopic("\x00\x83\x00\x0B\x00\x00\x00\x00\x00?ping\x00", 15);

// Looks the path up among the procs of the running world, so a world must have been started first.
// Ids without a record are passed over. A path that is not found fails the test but lets it go on
// with kNoId.
ProcId VerbId(std::string_view path) {
    for (ProcId id = 0; id < world.procs.size(); ++id) {
        if (GetProcRecord(id) && StringText(GetProcRecord(id)->path) == path) return id;
    }
    ADD_FAILURE() << "no " << path;
    return kNoId;
}

// Builds the command as a client would send it. Nothing checks that the source has the verb or
// that the arguments fit, so a test can put together calls that an honest client would not make.
to_server::Command Verb(std::string_view path, ObjectCode source, std::vector<CommandArgument> arguments = {}) {
    return {.verb = VerbId(path), .source = source, .arguments = std::move(arguments)};
}

CommandArgument Text(std::string_view text) {
    return {.kind = ArgumentKind::kText, .text = text};
}

CommandArgument Number(float number) {
    return {.kind = ArgumentKind::kNumber, .number = number};
}

// Compiles the world once and serves it on a loopback port. A test plays against it with peers of
// its own, and the server runs in the same process, so both move on only while the main loop is
// turned, as the waiting helpers do.
class HostedWorld : public testing::Test {
protected:
    HostedWorld() {
        worldFile = test::CompileWorld(server.folder, kWorld);
        Start();
    }

    void Start() {
        // Port 0 leaves the choice to the system, so the port is read back afterwards. A new start
        // may bring another one, and peers made after it have to use `port` afresh.
        server.StartFile(worldFile, {"-ip 127.0.0.1", "-safe", "-speed 1000"}, "0");
        port = server.GetServerPort();
    }

    /// Nothing is left of the old server but its files.
    void Restart() {
        // The order matters: the settings in memory are freed only once the server that uses them
        // is closed, and the access lists are forgotten and watched anew before the next start.
        // What the new server knows of bans and certificates must then come from the files.
        server.CloseServer();
        FreeConfig();
        ForgetAccessLists();
        WatchAccessLists();
        Start();
    }

    bool AdmitsTerminal(const char* address) const { return TerminalPeer(port, address).Await("Welcome"); }

    // One byte of an answer is enough. A link that the world closes without a word gives false.
    bool AnswersTopic(const char* address) const {
        StreamPeer asker(port, address);
        asker.Write(kPingTopic);
        return asker.AwaitBytes(1);
    }

    static bool AwaitClientCount(uint32_t count) {
        return test::RunLoopUntil([&] { return ClientCount() == count; });
    }

    test::TestServer server;
    std::string worldFile;
    uint32_t port = 0;
};

TEST_F(HostedWorld, TwoPlayersMeetThroughTheRealTelnetAndACharacterOutlastsARestart) {
    TelnetProgram ann(port);
    ASSERT_TRUE(ann.Await("(Hit enter to continue.)")) << ann.received;
    // The real telnet answers the greeting's options by itself, so Ann is let in without pressing
    // enter. A terminal's key holds its address with each part filled up to three digits, and a
    // second terminal from that address gets a number, as Bob does below.
    ASSERT_TRUE(ann.Await("Welcome, Telnet @127.000.000.001.")) << ann.received;
    TelnetProgram bob(port);
    bob.Write("\n");
    ASSERT_TRUE(bob.Await("Welcome, Telnet 1 @127.000.000.001.")) << bob.received;
    ASSERT_TRUE(ann.Await("A stranger arrives."));

    ann.Write("name\n");
    ASSERT_TRUE(ann.Await("Your name? "));
    ann.Write("Ann\n");
    ASSERT_TRUE(ann.Await("Ann has had none."));
    ann.Write("good evening\n");
    ASSERT_TRUE(bob.Await("Ann says: good evening"));
    ann.Write("drink\n");
    ASSERT_TRUE(ann.Await("[Yes] "));
    ann.Write("y\n");
    ASSERT_TRUE(ann.Await("Cheers."));
    ann.Write("quit\n");
    EXPECT_TRUE(ann.AwaitEnd());
    EXPECT_TRUE(bob.Await("Ann leaves."));

    server.ShutdownWorld();
    ASSERT_TRUE(server.RunToEnd());
    EXPECT_TRUE(bob.AwaitEnd());
    // A new server on the same world file, so the one drink can only come from `Ann.sav`, which
    // the proc Drink wrote before the shutdown.
    Start();
    TelnetProgram again(port);
    // The first newline is for the greeting and the rest is the command. Both can be sent at once,
    // since the world keeps what is typed ahead.
    again.Write("\nname\n");
    ASSERT_TRUE(again.Await("Your name? ")) << again.received;
    again.Write("Ann\n");
    EXPECT_TRUE(again.Await("Ann has had 1.")) << again.received;
    EXPECT_EQ(server.log, "");
}

TEST_F(HostedWorld, ATerminalChoosesFromAListAndLogsInAgainAfterAReboot) {
    TerminalPeer player(port);
    player.Type("pick");
    ASSERT_TRUE(player.Await("Choices: ale, mead\r\nWhich? ")) << player.received;
    player.Type("wine");
    ASSERT_TRUE(player.Await("Invalid entry: wine\r\nChoices: ale, mead\r\n")) << player.received;
    // Case does not count in a choice, and the world gets the item as its own list spells it.
    player.Type("MEAD");
    ASSERT_TRUE(player.Await("picked mead")) << player.received;

    player.Type("name");
    ASSERT_TRUE(player.Await("Your name? "));
    // The reboot comes while the question for a name is open. The proc that asked is gone with the
    // old world, so `back` below is spoken as an ordinary line and is not taken for a name. The
    // link and the port outlast the reboot.
    server.RebootWorld();
    ASSERT_TRUE(player.Await("Welcome, Telnet @")) << player.received;
    player.Type("back");
    EXPECT_TRUE(player.Await("says: back"));
    EXPECT_EQ(server.GetServerPort(), port);
}

TEST_F(HostedWorld, WhatAPlayerTypesReachesAnotherTerminalWithoutItsControls) {
    TerminalPeer listener(port);
    ASSERT_TRUE(listener.Await("Welcome, Telnet @")) << listener.received;
    TerminalPeer typist(port);
    ASSERT_TRUE(typist.Await("Welcome, Telnet 1 @")) << typist.received;
    ScriptedClient guest(port);
    ASSERT_TRUE(guest.LogIn());
    ASSERT_TRUE(guest.AwaitText("Welcome, Guest-"));

    // Three ways into the world: a terminal's line, a native client's line and a verb's text
    // argument. The escape byte is dropped while what follows it stays as plain text, so `\x1B[2J`
    // arrives as `[2J` and clears no screen. C2 9B is the UTF-8 form of the one-character control
    // sequence introducer, and goes too. A newline inside an argument remains a line break.
    const std::pair<std::function<void()>, const char*> routes[] = {
        {[&] { typist.Type("typed \x1B]0;TAKEN\x07 \x1B[2J\x7F\tend"); }, "says: typed ]0;TAKEN [2J\t end\r\n"},
        {[&] { guest.Send(to_server::TextLine{AsBytes("line \x1B[2J\xC2\x9B\x07\r\n")}); }, "says: line [2J\r\n"},
        {[&] { guest.Send(Verb("/mob/verb/say", guest.mob, {Text("word\x1B[2J\x0E\nnext")})); },
         "says: word[2J\r\nnext\r\n"},
    };
    for (const auto& [type, shown] : routes) {
        type();
        EXPECT_TRUE(listener.Await(shown)) << shown << " in " << listener.received;
    }
}

TEST_F(HostedWorld, ANativeGuestRunsVerbsAndAnswersAPrompt) {
    ScriptedClient guest(port);
    ASSERT_TRUE(guest.LogIn());
    ASSERT_TRUE(guest.AwaitText("Welcome, Guest-"));

    // Arguments go by position: the number is `count` and the object is `guest`. The guest gives
    // to itself, being a mob in its own view.
    guest.Send(Verb("/mob/verb/give", guest.mob, {Number(3), {.object = guest.mob}}));
    EXPECT_THAT(guest.TakeTexts(), HasSubstr("gave 3 to Guest-"));

    guest.Send(Verb("/mob/verb/ask", guest.mob));
    const auto prompt = guest.Next<to_client::Prompt>().value();
    EXPECT_EQ(prompt.question, "How many?");
    // The answer carries the request number of the prompt, by which the world finds the proc that
    // waits for it.
    guest.Send(to_server::PromptAnswer{Number(7), prompt.request});
    EXPECT_TRUE(guest.AwaitText("answered 7"));

    server.RebootWorld();
    // A native client is told to reconnect and must shake hands and log in again, unlike a
    // terminal, whose link simply plays on.
    ASSERT_TRUE(guest.Next<to_client::Reconnect>());
    ASSERT_TRUE(guest.LogIn());
    guest.Send(to_server::Quit{});
    EXPECT_TRUE(guest.Next<to_client::QuitAck>());
    EXPECT_TRUE(guest.AwaitEnd());
    EXPECT_EQ(server.log, "");
}

TEST_F(HostedWorld, ARawTopicIsAnsweredEvenAfterAHalfClose) {
    StreamPeer asker(port);
    asker.Write(kPingTopic);
    // The asker has closed its sending side before it reads. The world may not take that end of
    // input for a hangup, or the answer would be lost.
    asker.EndOutput();
    ASSERT_TRUE(asker.AwaitEnd());
    // The suffix s makes a std::string of full length; as a plain literal the expected answer
    // would end at its first byte, which is zero.
    EXPECT_EQ(asker.received, "\x00\x83\x00\x05\x2A\x00\x00\x80\x3F"s);
}

TEST_F(HostedWorld, AHelloMustComeOnceAndFromAVersionThatFits) {
    // The goodbye names the version that would do. A client of 489 is told that it needs 490, and
    // one that accepts no server older than 516 gets its own number back.
    const std::tuple<Hello, GoodbyeReason, uint32_t> cases[] = {
        {{.version = 489}, GoodbyeReason::kClientTooOld, 490},
        {{.oldestServerVersion = 516}, GoodbyeReason::kServerTooOld, 516},
    };
    for (const auto& [hello, reason, neededVersion] : cases) {
        ScriptedClient client(port);
        client.SendHello(hello);
        const auto goodbye = client.Next<to_client::Goodbye>().value();
        EXPECT_EQ(goodbye.reason, reason);
        EXPECT_EQ(goodbye.neededVersion, neededVersion);
    }

    ScriptedClient client(port);
    ASSERT_TRUE(client.ShakeHands());
    // The hello is well formed and would be welcome as the first message. Only its coming a second
    // time makes the world end the link.
    client.SendMessage(EncodeHello({}));
    EXPECT_EQ(client.AwaitGoodbye(), GoodbyeReason::kKilled);
    EXPECT_THAT(server.log, HasSubstr("Unexpected message 1,"));
}

TEST_F(HostedWorld, ForgeriesFail) {
    ScriptedClient victim(port);
    ScriptedClient forger(port);
    ASSERT_TRUE(victim.LogIn(1) && forger.LogIn(2));
    // Takes what the logins brought, so that later calls give only what a forgery caused.
    forger.TakeTexts();

    const StringId secret = InternString("/etc/passwd");
    // Packs a tag and an id into one code, the tag in the bits from kTagShift up. Such a code can
    // name values that are no objects on the map, such as a file, the world or a client.
    const auto packed = [](ValueTag tag, uint32_t id) {
        return ObjectCode{ObjectCodeKind::kPackedValue, uint32_t{ToUnderlying(tag)} << ObjectCode::kTagShift | id};
    };
    // In turn: another player's mob, a verb of a type that the forger is not, a proc that is no
    // verb, text where a number belongs, a mob that does not exist, a string given as an object, a
    // file, and the world itself.
    const to_server::Command forgeries[] = {
        Verb("/mob/verb/say", victim.mob, {Text("I am a fool")}),
        Verb("/mob/keeper/verb/close_up", forger.mob),
        Verb("/mob/proc/Gush", forger.mob),
        Verb("/mob/verb/give", forger.mob, {Text("many"), {.object = forger.mob}}),
        Verb("/mob/verb/give", forger.mob, {Number(1), {.object = {ObjectCodeKind::kMob, 5000}}}),
        Verb("/mob/verb/say", forger.mob, {{.object = {ObjectCodeKind::kString, secret}}}),
        Verb("/mob/verb/show", forger.mob, {{.object = packed(ValueTag::kFile, secret)}}),
        Verb("/mob/verb/show", forger.mob, {{.object = packed(ValueTag::kWorld, 0)}}),
    };
    for (const to_server::Command& forgery : forgeries) {
        forger.Send(forgery);
        // Words put into the victim's mouth would show up in the forger's texts as well, since
        // `say` reaches all viewers and both stand on one square. The number printed on failure is
        // the forgery's place in the array.
        EXPECT_EQ(forger.TakeTexts(), "") << &forgery - forgeries;
    }
    // A client's verb runs for the player's own client alone.
    victim.TakeTexts();
    // The victim's client is looked up by its mob, so that the forged code names a client that
    // really exists and is refused for belonging to another.
    uint32_t victimsClient = 0;
    ForEachClient([&](const ServerClient& client) {
        if (client.mob.Get().datum == victim.mob.id) victimsClient = client.index;
    });
    forger.Send(Verb("/client/verb/wave", packed(ValueTag::kClient, victimsClient)));
    EXPECT_EQ(forger.TakeTexts(), "");
    forger.Send(Verb("/client/verb/wave", {ObjectCodeKind::kOwnClient, 0}));
    EXPECT_TRUE(forger.AwaitText("waves"));
    EXPECT_EQ(victim.TakeTexts(), "");

    victim.Send(Verb("/mob/verb/ask", victim.mob));
    const uint32_t request = victim.Next<to_client::Prompt>().value().request;
    // The forger knows the right request number, but the prompt belongs to another client. Had its
    // answer counted, the victim would read 666 below and not 7.
    forger.Send(to_server::PromptAnswer{Number(666), request});
    forger.TakeTexts();
    victim.Send(to_server::PromptAnswer{Number(7), request});
    ASSERT_TRUE(victim.AwaitText("answered "));
    EXPECT_EQ(victim.TakeTexts(), "7\n");
    EXPECT_EQ(server.log, "");
}

// Writes the header that opens a file transfer. The four longs at its front begin with the
// checksum and the file's id, the two fields that a reply repeats to say which file it is about.
Message FileHeader(MessageType type, std::string_view name, uint32_t crc = 0x1234) {
    NetMsg packet(type);
    for (const uint32_t field : {crc, kNoFileId, 0u, 2u}) packet.PutLong(field);
    packet.PutByte(true);
    packet.PutLong(5);
    packet.PutByte(0);
    packet.PutString(name);
    packet.PutString("");
    return {type, {packet.Body().begin(), packet.Body().end()}};
}

/// Names a key whose certificate the world keeps from an earlier visit.
void SendKeyOfKeptCertificate(ScriptedClient& client, uint16_t issueStamp = 0) {
    const std::vector<uint8_t> identity = EncodeKeyMessage({"Root", issueStamp}, "");
    // The guest check is worked out from the same digest that goes into the message, so the two
    // agree.
    const ComputerIdDigest computer{1};
    client.SendMessage(EncodeKeyLogin(
        {.identity = identity, .certNumber = 7, .computerId = computer, .guestCheck = GuestCheckValue(computer)}));
}

constexpr char kKeptCertificate[] = "02a1b2c3d4e5f60718";

/// Keeps the certificate for the key that `SendKeyOfKeptCertificate` names.
bool KeepCertificate(std::string_view extra = "") {
    // The setting is named by the key in lower case and the certificate's number, so Root with 7
    // is `root.7`. `extra` follows the password and brings its own semicolon; an equals sign
    // within a value is written %3d, as in `;medals=game%3dFirst`.
    return SetUserConfig("root.7", StrCat("pwd=", kKeptCertificate, extra), ConfigSetEnum::kServerAuth);
}

/// The client that holds the kept certificate, all the way to having a mob.
bool LogInWithKeptCertificate(ScriptedClient& client) {
    // Both ends change their key at the word Certified. That message still reads under the old key
    // and the resource list only under the mixed one, so the certificate has to be mixed in
    // exactly between the two.
    if (!client.ShakeHands()) return false;
    SendKeyOfKeptCertificate(client);
    if (!client.Next<to_client::Certified>()) return false;
    client.MixCertificate(kKeptCertificate);
    if (!client.Next<to_client::ResourceList>()) return false;
    client.Send(to_server::ResourcesReady{});
    return client.Next<to_client::PlayerMob>().has_value();
}

/// A line that a world reading under `worldKey` refuses from the client. One line in 256 under another key passes the
/// one-byte check, so the line grows until it fails.
std::string LineRefusedUnder(const ScriptedClient& client, uint32_t worldKey) {
    std::string line = "hello";
    // The client's key must differ from `worldKey`. Under the same key every line passes, and the
    // loop would not end.
    while (client.PassesUnder(EncodeMessage(to_server::TextLine{AsBytes(line)}, client.Format()), worldKey))
        line += '!';
    return line;
}

// Gives null if nobody has the key, and the last one found if several do. The client need not be
// in the world yet, which callers check for themselves where it matters.
const ServerClient* FindPlayer(std::string_view key) {
    const ServerClient* found = nullptr;
    ForEachClient([&](const ServerClient& client) {
        if (client.keyText == key) found = &client;
    });
    return found;
}

size_t CountReboots(const test::TestServer& server) {
    // Counts over all events since the server was made, so the number only grows and a caller
    // compares it with what it expects in total.
    return std::ranges::count(server.events, UserEvent::kRebooting, &std::pair<UserEvent, std::string>::first);
}

/// How a stranger who named the key and number of a kept certificate goes on once the world has taken it: with
/// messages that read under any key, with the body of a frame of the world's own sent back, or under the very key that
/// the certificate gave the link, which a search of its 32 bits finds in seconds from what the world sends.
enum class StrangersWay { kEmptyMessages, kEchoedFrame, kKnownKey };
constexpr StrangersWay kStrangersWays[] = {StrangersWay::kEmptyMessages, StrangersWay::kEchoedFrame,
                                           StrangersWay::kKnownKey};

/// From another machine, up to the world's word that it has taken the certificate, and on as `way` says up to
/// the start of the session. Gives the key that the world reads it under.
std::optional<uint32_t> ArriveOnKeptCertificate(ScriptedClient& stranger, StrangersWay way) {
    if (!stranger.ShakeHands()) return std::nullopt;
    // Worked out while the stranger still has its key from the handshake. After MixCertificate
    // below, the certificate would go in twice and the result would not be the world's key.
    const uint32_t worldKey = MixCertificateIntoKey(stranger.Key(), kKeptCertificate);
    SendKeyOfKeptCertificate(stranger);
    if (!stranger.Next<to_client::Certified>()) return std::nullopt;
    if (way == StrangersWay::kEchoedFrame) {
        // The frame is taken undecoded, since the stranger has not mixed its own key. Its body was
        // written under the world's key, so the world can read it back when it comes under another
        // message type.
        const std::optional<Message> frame = stranger.NextAsItCame(MessageType::kClientSettings);
        if (!frame) return std::nullopt;
        stranger.SendAsItIs(Message{.type = MessageType::kKeepAlive, .body = frame->body});
    }
    if (way == StrangersWay::kKnownKey) stranger.MixCertificate(kKeptCertificate);
    // Neither this message nor the next has a body, so there is nothing in them that a wrong key
    // could garble.
    stranger.SendMessage(Message{.type = MessageType::kKeepAlive});
    stranger.Send(to_server::ResourcesReady{});
    return worldKey;
}

/// Once the world has dealt with all that the client sent, whether or not the client can read what it is sent.
bool AwaitPong(ScriptedClient& client) {
    // Messages of one link are handled in order, so the pong shows that everything sent before the
    // ping has been dealt with.
    client.Send(to_server::Ping{});
    return client.NextAsItCame(MessageType::kPong).has_value();
}

TEST_F(HostedWorld, AKeptCertificateGivesAStrangerNoneOfWhatTheHostGrantsItsKey) {
    ASSERT_TRUE(SetUserConfig("root", "1", ConfigSetEnum::kAdmin));
    ASSERT_TRUE(KeepCertificate(";medals=game%3dFirst"));
    for (const StrangersWay way : kStrangersWays) {
        ScriptedClient stranger(port, "127.0.0.2");
        ASSERT_TRUE(ArriveOnKeptCertificate(stranger, way));
        stranger.Send(to_server::RebootRequest{});
        ASSERT_TRUE(AwaitPong(stranger)) << ToUnderlying(way);
        const ServerClient* root = FindPlayer("Root");
        ASSERT_TRUE(root && root->IsInWorld());
        EXPECT_FALSE(ClientIsAdmin(*root));
        EXPECT_EQ(root->medalsText, "");
        const uint32_t then = world.ticks;
        // A reboot that was granted would take a few ticks to show. Without the wait, a count of
        // zero would prove nothing.
        ASSERT_TRUE(test::RunLoopUntil([&] { return world.ticks > then + 2; }));
        EXPECT_EQ(CountReboots(server), 0u) << ToUnderlying(way);
    }

    // The key from the host's own machine has all of them.
    ScriptedClient root(port);
    ASSERT_TRUE(root.ShakeHands());
    // A program on the host's own machine is not asked for the certificate. No Certified comes and
    // nothing is mixed, so the resource list is awaited directly.
    SendKeyOfKeptCertificate(root);
    ASSERT_TRUE(root.Next<to_client::ResourceList>());
    root.Send(to_server::ResourcesReady{});
    ASSERT_TRUE(root.Next<to_client::PlayerMob>());
    EXPECT_TRUE(ClientIsAdmin(*FindPlayer("Root")));
    EXPECT_EQ(FindPlayer("Root")->medalsText, "game=First");
    root.Send(to_server::RebootRequest{});
    EXPECT_TRUE(test::RunLoopUntil([&] { return CountReboots(server) == 1; }));
}

TEST_F(HostedWorld, AStrangerOnAKeptCertificateNeitherSeesNorChangesTheKeysMedalsOrScoresAtTheHub) {
    test::StandInHub hub;
    hub.PointSettingsHere();
    hub.AwardMedal("Tester.Game", "Root", "First");
    hub.SetScore("Tester.Game", "Root", "points=99");
    Restart();
    ASSERT_TRUE(KeepCertificate(";medals=tester.game%3dFirst"));
    const auto ask = [&](ScriptedClient& player) {
        server.log.clear();
        for (const std::string_view line : {"medal", "score"}) player.Send(to_server::TextLine{AsBytes(line)});
        // The score is asked for last, so once its line is in the log the medal's line is there as
        // well.
        return server.RunUntilLogHas("score=");
    };
    {
        ScriptedClient stranger(port, "127.0.0.2");
        ASSERT_TRUE(ArriveOnKeptCertificate(stranger, StrangersWay::kKnownKey));
        ASSERT_TRUE(stranger.Next<to_client::PlayerMob>());
        ASSERT_TRUE(ask(stranger));
        EXPECT_THAT(server.log, HasSubstr("medal=0\nscore=\n"));
        // The answers above came without any question to the hub, and the medal that is noted with
        // the certificate was not used either.
        EXPECT_EQ(hub.CountRequests(HubMsg::kMedalAction) + hub.CountRequests(HubMsg::kHubInfoExchange), 0u);
        EXPECT_EQ(hub.Score("Tester.Game", "Root"), "points=99");
    }
    ASSERT_TRUE(AwaitClientCount(0));

    // The key from the host's own machine is its own.
    ScriptedClient root(port);
    ASSERT_TRUE(root.ShakeHands());
    SendKeyOfKeptCertificate(root);
    ASSERT_TRUE(root.Next<to_client::ResourceList>());
    root.Send(to_server::ResourcesReady{});
    ASSERT_TRUE(root.Next<to_client::PlayerMob>());
    ASSERT_TRUE(ask(root));
    EXPECT_THAT(server.log, HasSubstr("medal=1\n"));
    EXPECT_TRUE(test::RunLoopUntil([&] { return hub.Score("Tester.Game", "Root") == "points=1"; }));
    // The hub is a local of this test and goes before the fixture's server does. The server and
    // its link to the hub are therefore ended while the hub still exists.
    server.CloseServer();
    EndServerHubLink();
}

TEST_F(HostedWorld, AReadErrorLeavesTheKeptCertificateThatALinkWasGiven) {
    ASSERT_TRUE(KeepCertificate());
    const std::string kept = GetConfig("root.7", "", ConfigSetEnum::kServerAuth);
    for (const StrangersWay way : kStrangersWays) {
        ScriptedClient stranger(port, "127.0.0.2");
        const std::optional<uint32_t> worldKey = ArriveOnKeptCertificate(stranger, way);
        ASSERT_TRUE(worldKey && AwaitPong(stranger));
        // Only the stranger that knew the key still shares it with the world. Mixing the
        // certificate in once more drives the two apart, which LineRefusedUnder needs in order to
        // find a line.
        if (stranger.Key() == *worldKey) stranger.MixCertificate(kKeptCertificate);
        stranger.Send(to_server::TextLine{AsBytes(LineRefusedUnder(stranger, *worldKey))});
        ASSERT_TRUE(stranger.AwaitEnd());
        EXPECT_THAT(server.log, HasSubstr("shutting down due to read error"));
        // The stranger caused the error on purpose. If that removed the certificate, anybody who
        // can name the key could take it from its owner.
        EXPECT_EQ(GetConfig("root.7", "", ConfigSetEnum::kServerAuth), kept) << ToUnderlying(way);
    }
}

TEST_F(HostedWorld, AReadErrorForgetsTheCertificateThatTheHubVouchedForInThatLogin) {
    test::StandInHub hub;
    hub.PointSettingsHere();
    hub.AddCertificate("77", "ann-password");
    Restart();
    ScriptedClient ann(port, "127.0.0.2");
    ASSERT_TRUE(ann.ShakeHands());
    ann.SendMessage(EncodeKeyLogin({.identity = EncodeKeyMessage({"Ann"}, ""), .certNumber = 7}));
    // Nothing is kept for Ann yet, so the world asks. The reply is a zero byte and the number 77,
    // under which the hub knows the certificate; NameKeyFromElsewhere sends a one and a text
    // instead.
    ASSERT_TRUE(ann.Next<to_client::CertificateRequest>());
    NetMsg number(MessageType::kCertificate);
    number.PutByte(0);
    number.PutLong(77);
    ann.SendMessage(number.View());
    ASSERT_TRUE(ann.Next<to_client::Certified>());
    ann.MixCertificate("ann-password");
    ASSERT_TRUE(ann.Next<to_client::ResourceList>());
    EXPECT_THAT(GetConfig("ann.7", "", ConfigSetEnum::kServerAuth), testing::StartsWith("pwd=ann-password;"));

    // Should the two ends fall apart, the certificate may be why.
    const uint32_t worldKey = ann.Key();
    // A second mixing makes Ann's key differ from the world's, as if the two ends had got
    // different certificates. `worldKey` is noted before it.
    ann.MixCertificate("ann-password");
    ann.Send(to_server::TextLine{AsBytes(LineRefusedUnder(ann, worldKey))});
    ASSERT_TRUE(ann.AwaitEnd());
    // Unlike a certificate kept from an earlier visit, one that came with this very login is
    // dropped, so the next login asks the hub afresh.
    EXPECT_EQ(FindConfig("ann.7", ConfigSetEnum::kServerAuth), std::nullopt);
    server.CloseServer();
    EndServerHubLink();
}

TEST_F(HostedWorld, AStrangerWhoTookAnAbsentKeyWithMessagesWithoutBodiesGivesWayToItsOwner) {
    ASSERT_TRUE(KeepCertificate());
    ScriptedClient squatter(port, "127.0.0.2");
    ASSERT_TRUE(squatter.ShakeHands());
    SendKeyOfKeptCertificate(squatter);
    ASSERT_TRUE(squatter.Next<to_client::Certified>());
    // It cannot read what comes under the mixed key, but need not.
    squatter.SendMessage(Message{.type = MessageType::kKeepAlive});
    squatter.Send(to_server::ResourcesReady{});
    // The squatter is the only client, so anyone in the world must be it. Its own messages cannot
    // tell, because it cannot read them.
    ASSERT_TRUE(test::RunLoopUntil([] {
        bool isPlaying = false;
        ForEachClient([&](const ServerClient& client) { isPlaying |= client.IsInWorld(); });
        return isPlaying;
    }));

    // Lets a tick go by, so that the squatter's last message lies in an earlier tick than the
    // owner's login.
    const uint32_t then = world.ticks;
    ASSERT_TRUE(test::RunLoopUntil([&] { return world.ticks > then; }));
    ScriptedClient root(port, "127.0.0.3");
    ASSERT_TRUE(LogInWithKeptCertificate(root));
    EXPECT_TRUE(squatter.AwaitEnd());
}

TEST_F(HostedWorld, AStampThatAStrangerSendsKeepsNoKeyFromAnOwnerThatSomethingProved) {
    ASSERT_TRUE(KeepCertificate());
    ScriptedClient squatter(port, "127.0.0.2");
    ASSERT_TRUE(squatter.ShakeHands());
    // The stamp is 65534, next to the highest that 16 bits hold, so by the stamp alone the
    // squatter's key would look newer than the owner's, which bears today's day number.
    SendKeyOfKeptCertificate(squatter, UINT16_MAX - 1);
    ASSERT_TRUE(squatter.Next<to_client::Certified>());
    squatter.MixCertificate(kKeptCertificate);
    ASSERT_TRUE(squatter.Next<to_client::ResourceList>());
    squatter.Send(to_server::ResourcesReady{});
    ASSERT_TRUE(squatter.Next<to_client::PlayerMob>());
    squatter.Send(to_server::TextLine{AsBytes("mine now")});
    ASSERT_TRUE(squatter.AwaitText("says: mine now"));

    // The owner, on the host's own machine, with a key of today.
    ScriptedClient root(port);
    ASSERT_TRUE(root.ShakeHands());
    SendKeyOfKeptCertificate(root, static_cast<uint16_t>(CurrentDayNumber()));
    ASSERT_TRUE(root.Next<to_client::ResourceList>());
    root.Send(to_server::ResourcesReady{});
    ASSERT_TRUE(root.Next<to_client::PlayerMob>());
    EXPECT_EQ(squatter.AwaitGoodbye(), GoodbyeReason::kDuplicateKey);
    root.Send(to_server::TextLine{AsBytes("back")});
    EXPECT_TRUE(root.AwaitText("says: back"));
}

/// Names the key with a program from elsewhere, which answers a request for its certificate with one of its own making,
/// and gives the goodbye that it gets.
std::optional<GoodbyeReason> NameKeyFromElsewhere(uint32_t port, std::string_view key) {
    ScriptedClient program(port, "127.0.0.2");
    if (!program.ShakeHands()) return std::nullopt;
    const std::vector<uint8_t> identity = EncodeKeyMessage({std::string(key)}, "");
    program.SendMessage(EncodeKeyLogin({.identity = identity}));
    // The world may refuse the key at once or ask for its certificate first. Both paths end in a
    // goodbye; the result is empty if the handshake fails or the link ends without one.
    std::optional<Message> answer = program.NextMessage();
    if (answer && answer->type == MessageType::kCertificateRequest) {
        NetMsg certificate(MessageType::kCertificate);
        certificate.PutByte(1);
        certificate.PutString("made up");
        program.SendMessage(certificate.View());
        answer = program.NextMessage();
        while (answer && answer->type != MessageType::kGoodbye) answer = program.NextMessage();
    }
    if (!answer || answer->type != MessageType::kGoodbye) return std::nullopt;
    return DecodeMessage<to_client::Goodbye>(answer->body).value().reason;
}

TEST_F(HostedWorld, NoProgramTakesTheKeyOfATerminal) {
    TerminalPeer terminal(port, "127.0.0.3");
    ASSERT_TRUE(terminal.Await("Welcome, Telnet @127.000.000.003."));
    const uint32_t then = world.ticks;
    ASSERT_TRUE(test::RunLoopUntil([&] { return world.ticks > then; }));
    // The second spelling lacks the capital, the space and the dots. Keys that differ only in
    // these count as the same, so it is a duplicate too.
    for (const char* key : {"Telnet @127.000.000.003", "telnet@127000000003"}) {
        EXPECT_EQ(NameKeyFromElsewhere(port, key), GoodbyeReason::kDuplicateKey) << key;
    }
    // Nor that of one who is gone.
    EXPECT_EQ(NameKeyFromElsewhere(port, "Telnet 1 @127.000.000.003"), GoodbyeReason::kCorruptKey);
    terminal.Type("still here");
    EXPECT_TRUE(terminal.Await("says: still here")) << terminal.received;
}

TEST_F(HostedWorld, AGuestKeepsItsNameFromAProgramElsewhereThatClaimsItsMachine) {
    ScriptedClient guest(port, "127.0.0.3");
    ASSERT_TRUE(guest.LogIn(5));
    const uint32_t then = world.ticks;
    ASSERT_TRUE(test::RunLoopUntil([&] { return world.ticks > then; }));
    ScriptedClient claimant(port, "127.0.0.2");
    ASSERT_TRUE(claimant.ShakeHands());
    // The claimant sends the number 5 that the guest logged in with, but comes from another
    // address. Below, the same number from the guest's own address takes the session over.
    claimant.SendGuestKey(5);
    EXPECT_EQ(claimant.AwaitGoodbye(), GoodbyeReason::kDuplicateKey);
    guest.Send(to_server::TextLine{AsBytes("still here")});
    EXPECT_TRUE(guest.AwaitText("says: still here"));

    // From its own machine, the guest comes back.
    const uint32_t spoken = world.ticks;
    ASSERT_TRUE(test::RunLoopUntil([&] { return world.ticks > spoken; }));
    ScriptedClient back(port, "127.0.0.3");
    ASSERT_TRUE(back.LogIn(5));
    EXPECT_TRUE(guest.AwaitEnd());
}

TEST_F(HostedWorld, MessagesBeforeLoginEndTheConnection) {
    ScriptedClient witness(port);
    ASSERT_TRUE(witness.LogIn());
    witness.TakeTexts();
    // Each of these would mean something after a login: the text would be heard by the witness,
    // and `good.txt` is the name that the world accepts.
    const Message messages[] = {
        EncodeMessage(Verb("/mob/verb/say", witness.mob, {Text("early")})),
        EncodeMessage(to_server::TextLine{AsBytes("early\r\n")}),
        EncodeMessage(to_server::ResourcesReady{}),
        EncodeMessage(to_server::RebootRequest{}),
        FileHeader(MessageType::kUpload, "good.txt"),
        FileHeader(MessageType::kShortUpload, "good.txt"),
        FileHeader(MessageType::kTopicFile, "good.txt"),
        FileHeader(MessageType::kRequestedFile, ""),
    };
    for (const Message& message : messages) {
        // Each message is tried on a link that has said nothing yet and on one that has shaken
        // hands but has no key.
        for (const bool shakesHands : {false, true}) {
            ScriptedClient early(port);
            ASSERT_TRUE(!shakesHands || early.ShakeHands());
            early.SendMessage(message);
            ASSERT_TRUE(early.AwaitEnd());
            EXPECT_EQ(early.received, "") << ToUnderlying(message.type);
        }
    }
    EXPECT_EQ(witness.TakeTexts(), "");
}

/// How the world answers a file that the guest offers.
template <MessageType kType>
FileControl AnswerToOffer(ScriptedClient& guest, std::string_view name, uint32_t crc = 0x1234) {
    // Mirrors the start of the reply so that offsetof can find the code: after two fields of four
    // bytes it lies at byte 8.
    struct UploadControl {
        uint32_t crc, pid;
        FileControl code;
    };
    guest.SendMessage(FileHeader(kType, name, crc));
    const auto control = guest.Next<OpaqueBody<kType>>().value();
    return static_cast<FileControl>(control.bytes[offsetof(UploadControl, code)]);
}

// Uploads of both kinds ask the world; a file of another kind that nothing asked for is refused. A link's offers are
// answered in turn, a taken one after its data, and a file that is on its way once is not taken again meanwhile.
TEST_F(HostedWorld, AnUploadNeedsTheWorldsConsent) {
    ScriptedClient guest(port);
    ASSERT_TRUE(guest.LogIn());
    EXPECT_EQ(AnswerToOffer<MessageType::kTopicFile>(guest, "good.txt"), FileControl::kCancel);
    EXPECT_EQ(AnswerToOffer<MessageType::kShortUpload>(guest, "bad.txt"), FileControl::kCancel);
    // A refused upload is also reported as stored, with no id. The short kind has 16 bits for the
    // id, so kNoId is cut down to them before the comparison.
    EXPECT_EQ(guest.Next<to_client::ShortUploadStored>().value().value, uint16_t{kNoId});
    EXPECT_EQ(AnswerToOffer<MessageType::kUpload>(guest, "bad.txt"), FileControl::kCancel);
    EXPECT_EQ(guest.Next<to_client::UploadStored>().value().value, kNoId);
    EXPECT_EQ(AnswerToOffer<MessageType::kShortUpload>(guest, "good.txt"), FileControl::kRequest);

    ScriptedClient other(port);
    ASSERT_TRUE(other.LogIn(2));
    // A second client is used because the first link owes the data of the file just taken before
    // its next offer is answered. The checksum differs because the file with 0x1234 is still on
    // its way.
    EXPECT_EQ(AnswerToOffer<MessageType::kUpload>(other, "good.txt", 0x5678), FileControl::kRequest);
}

TEST_F(HostedWorld, AnOfferedFileComesWhenItIsAskedFor) {
    using Packet = OpaqueBody<MessageType::kOfferedFile>;
    server.folder.Write("game/menu.txt", "ale and mead");
    ScriptedClient guest(port);
    ASSERT_TRUE(guest.LogIn());
    guest.Send(to_server::TextLine{AsBytes("menu\r\n")});
    const ByteView header = guest.Next<Packet>().value().bytes;
    EXPECT_THAT(std::string(AsText(header)), HasSubstr("menu.txt\0##action=ftp"s));

    // The reply starts with the first two longs of the header, 8 bytes that tell the world which
    // file is meant. Until this request arrives only the header has been sent.
    NetMsg request(Packet::kType, header.first(2 * sizeof(uint32_t)));
    request.PutByte(ToUnderlying(FileControl::kRequest));
    request.PutLong(1);
    guest.SendMessage(request.View());
    EXPECT_TRUE(AsText(guest.Next<Packet>().value().bytes).ends_with("ale and mead"));
}

// What a file is read from, such as a resource batch that the pool might otherwise write anew, stays held while the
// file is on its way, and is let go when the client has it or has gone.
TEST_F(HostedWorld, WhatASentFileIsReadFromIsHeldUntilTheTransferEnds) {
    using Packet = OpaqueBody<MessageType::kOfferedFile>;
    for (const bool hangsUp : {false, true}) {
        SCOPED_TRACE(hangsUp ? "hangs up" : "has it");
        auto guest = std::make_unique<ScriptedClient>(port);
        ASSERT_TRUE(guest->LogIn());
        ServerClient* client = nullptr;
        // Takes a client that has a link. There is just one, since every round ends by waiting
        // until nobody is left.
        ForEachClient([&](ServerClient& each) { client = each.link ? &each : client; });
        ASSERT_NE(client, nullptr);
        UniqueFile data = OpenTempFile();
        ASSERT_TRUE(data && WriteBytes(data.get(), AsBytes("ale and mead")));
        // Writing left the position at the end of the file, from where nothing could be read.
        std::rewind(data.get());
        auto source = std::make_shared<int>(0);
        const std::weak_ptr<int> held = source;
        ASSERT_TRUE(client->link->QueueFile(
            {.name = "menu.txt", .action = "##action=ftp", .size = 12, .file = std::move(data), .source = source}));
        // From now on only the transfer owns the source, so the weak pointer expires exactly when
        // the link lets go of it.
        source.reset();
        const ByteView header = guest->Next<Packet>().value().bytes;
        EXPECT_FALSE(held.expired());

        if (hangsUp) {
            guest.reset();
        } else {
            NetMsg done(Packet::kType, header.first(2 * sizeof(uint32_t)));
            done.PutByte(ToUnderlying(FileControl::kDone));
            guest->SendMessage(done.View());
        }
        EXPECT_TRUE(test::RunLoopUntil([&] { return held.expired(); }));
        // Does nothing after a hangup. In the other round it ends the link, so that the next one
        // starts without clients.
        guest.reset();
        ASSERT_TRUE(AwaitClientCount(0));
    }
}

TEST_F(HostedWorld, AnIdleWorldServesALinkOfItsOwnProcessAndWorkFromOtherThreads) {
    struct Asker : ClientSocket {
        void HandleMsg(NetMsg& message) override {
            answer = DecodeMessage<to_client::TopicAnswer>(message.Body())->text;
        }
        std::string answer;
    };
    bool hasRun = false;
    // The thread is joined before the loop turns again, so Call must hand the work over without
    // waiting for it to be done. The work itself runs in the loop, on this thread.
    std::thread([&] { WorldTasks().Call([&] { hasRun = true; }); }).join();
    EXPECT_TRUE(test::RunLoopUntil([&] { return hasRun; }));

    Asker asker;
    ConnectLoopbackClient(asker);
    asker.SendMsg(EncodeMessage(to_server::WorldTopic{.topic = "name"}));
    EXPECT_TRUE(test::RunLoopUntil([&] { return asker.answer == "tavern"; }));
}

TEST_F(HostedWorld, BansByKeyAddressAndRangeOutlastARestartAndCanBeLifted) {
    // A ban by key, one by a single address and one by a range. The third player's address, 20,
    // lies inside 16 to 31.
    const std::pair<const char*, const char*> bans[] = {
        {"Telnet @127.000.000.002", "127.0.0.2"},
        {"$127.0.0.3", "127.0.0.3"},
        {"$127.0.0.16-31", "127.0.0.20"},
    };
    for (const auto& [ban, address] : bans) {
        TerminalPeer player(port, address);
        ASSERT_TRUE(player.Await("Welcome"));
        server.SetBanInfo(ban, "message=Out");
        EXPECT_TRUE(player.AwaitEnd()) << ban;
    }

    Restart();
    // 32 is the first address past the range, and 21 below lies within it without having been
    // there when the ban was made.
    EXPECT_TRUE(AdmitsTerminal("127.0.0.32"));
    ScriptedClient native(port, "127.0.0.21");
    ASSERT_TRUE(native.ShakeHands());
    native.SendGuestKey(1);
    EXPECT_TRUE(native.AwaitText("Banned by host:\nOut"));
    EXPECT_EQ(native.AwaitGoodbye(), GoodbyeReason::kAccessDenied);

    for (const auto& [ban, address] : bans) {
        EXPECT_FALSE(AdmitsTerminal(address)) << ban;
        server.SetBanInfo(ban, std::nullopt);
    }
    // The second restart shows that lifting a ban reaches the file as well; otherwise the bans
    // would be back.
    Restart();
    for (const auto& [ban, address] : bans) EXPECT_TRUE(AdmitsTerminal(address)) << ban;
}

TEST_F(HostedWorld, AFloodIsCutOff) {
    int answered = 0;
    while (answered < 1000 && AnswersTopic("127.0.0.2")) ++answered;
    // The loop stops at the first topic that gets no answer, and the bound of 1000 ends it if none
    // is refused.
    EXPECT_LT(answered, 200);
    EXPECT_THAT(server.log, HasSubstr("Banned IP address 127.0.0.2 for this session for denial of service attempt\n"));
    EXPECT_FALSE(AdmitsTerminal("127.0.0.2"));
    EXPECT_TRUE(AnswersTopic("127.0.0.3"));
    // The host's own machine gets 250 answers, more than the 200 that the flooding address had to
    // stay under.
    for (int round = 0; round < 250; ++round) ASSERT_TRUE(AnswersTopic("127.0.0.1"));

    TerminalPeer typist(port, "127.0.0.4");
    ASSERT_TRUE(typist.Await("Welcome"));
    std::string lines;
    for (int line = 0; line < 20000; ++line) lines += "\r\n";
    typist.Write(lines);
    EXPECT_TRUE(typist.AwaitEnd());
}

TEST_F(HostedWorld, AFloodStaysCutOffInAWorldThatRunsInTheHostsHomeFolderWhateverTheFilesSay) {
    // Puts the user's folder inside the game's, so that the ban file lies where the world's own
    // files do. The search path has to be forgotten, as it was found with the old HOME.
    platform::SetVariable("HOME", server.folder.Path("game"));
    ForgetSearchPath();
    Restart();
    int answered = 0;
    while (answered < 1000 && AnswersTopic("127.0.0.2")) ++answered;
    EXPECT_LT(answered, 200);
    EXPECT_FALSE(AdmitsTerminal("127.0.0.2"));

    // Another program, or the world, leaves none of the host's bans in the file.
    const std::string bans = GetUserConfigFile("ban.txt");
    ASSERT_TRUE(bans.starts_with(server.folder.Path("game")));
    // Write takes a path relative to the test's folder, so the folder's path and the slash after
    // it are cut off. The file is left empty.
    server.folder.Write(bans.substr(server.folder.Path().size() + 1), "");
    // Dropping the bans in memory first makes Load read the emptied file. The address stays out
    // all the same, so the ban for this session does not hang on the file.
    Config::Instance().Unload(ConfigSetEnum::kBan);
    Bans().Load();
    EXPECT_FALSE(AdmitsTerminal("127.0.0.2"));
    EXPECT_TRUE(AdmitsTerminal("127.0.0.3"));
}

TEST_F(HostedWorld, ATerminalThatFloodsIsCutOffInAWorldThatTurnsSlowly) {
    TerminalPeer typist(port, "127.0.0.4");
    ASSERT_TRUE(typist.Await("Welcome"));
    // The loop below runs only while the count is 1, so the terminal has to be counted before it
    // starts.
    ASSERT_TRUE(AwaitClientCount(1));
    std::string lines;
    for (int line = 0; line < 2000; ++line) lines += "\r\n";
    typist.Write(lines);
    // A few turns in each tick, so that the lines handled in a tick are never too many.
    for (int turn = 0; turn < 300 && ClientCount() == 1; ++turn) {
        // The pause lets ticks pass between turns, and RunOnce with zero handles what is ready
        // without waiting for more.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        platform::EventLoop::Main().RunOnce(std::chrono::milliseconds(0));
    }
    EXPECT_EQ(ClientCount(), 0u);
}

TEST_F(HostedWorld, AnAddressHasFiveTerminalsAtMost) {
    std::list<TerminalPeer> five;
    while (five.size() < 5) ASSERT_TRUE(five.emplace_back(port).Await("Welcome"));
    // The five are still connected, held by the list. The sixth is refused even though it comes
    // from the host's own machine, while another address below has a count of its own.
    EXPECT_FALSE(AdmitsTerminal("127.0.0.1"));
    EXPECT_THAT(
        server.log,
        HasSubstr("Closed the link of a terminal from 127.0.0.1: 5 terminals already play from that address.\n"));
    EXPECT_TRUE(AdmitsTerminal("127.0.0.2"));
}

TEST_F(HostedWorld, GarbageOnOneLinkLeavesTheOthersInPeace) {
    TerminalPeer bystander(port);
    ASSERT_TRUE(bystander.Await("Welcome"));
    // A fixed seed gives the same noise in each run, so a failure can be repeated.
    std::mt19937 random(1);
    const auto noise = [&](size_t length) {
        std::string bytes(length, '\0');
        // About one byte in three is made zero, far more than chance would give.
        for (char& byte : bytes) byte = static_cast<char>(random() % 3 == 0 ? 0 : random());
        return bytes;
    };

    // The openings differ because the first bytes decide how the world goes on reading a link.
    // Noise alone would hardly ever start with any of these.
    for (const char* opening : {"", "\xFF", "\r\n", "GET ", "<", "\xFE\xFE", "\b\b"}) {
        StreamPeer vandal(port, "127.0.0.2");
        vandal.Write(opening + noise(3000));
        vandal.EndOutput();
        ASSERT_TRUE(vandal.AwaitEnd());
    }
    // Starts at 2 because message 1 is the hello, whose repetition has a test of its own. Each
    // type comes with bodies of 40, 9 and no bytes, after a login, so that it gets past the
    // refusal of early messages.
    for (uint16_t type = 2; type <= ToUnderlying(MessageType::kRender); ++type) {
        ScriptedClient vandal(port);
        ASSERT_TRUE(vandal.LogIn());
        for (const size_t length : {40, 9, 0}) vandal.SendMessage({MessageType{type}, AsBytes(noise(length))});
        vandal.EndOutput();
        ASSERT_TRUE(vandal.AwaitEnd()) << type;
    }

    ASSERT_TRUE(AwaitClientCount(1));
    bystander.Type("still here");
    EXPECT_TRUE(bystander.Await("says: still here"));
}

TEST_F(HostedWorld, AStalledReaderIsCutOffAndDelaysNobody) {
    TerminalPeer bystander(port);
    ScriptedClient stalled(port);
    ASSERT_TRUE(bystander.Await("Welcome") && stalled.LogIn());
    stalled.Send(to_server::TextLine{AsBytes("gush\r\n")});
    // The stalled guest never reads its 50 MiB. The world has to give it up by itself, and its
    // mob's Logout tells the bystander.
    EXPECT_TRUE(bystander.Await("leaves."));
    bystander.Type("still here");
    EXPECT_TRUE(bystander.Await("says: still here"));
}

TEST_F(HostedWorld, ReadersThatStallTogetherAreCutOffLargestFirst) {
    // Each holds less than a link may, and all together more than all links may.
    TerminalPeer bystander(port);
    ASSERT_TRUE(bystander.Await("Welcome"));
    std::list<ScriptedClient> stalled;
    // Different numbers make four different guests, so that none takes over another's session.
    // Together they are sent 80 MiB, 20 each.
    for (uint16_t reader = 1; reader <= 4; ++reader) ASSERT_TRUE(stalled.emplace_back(port).LogIn(reader));
    for (ScriptedClient& reader : stalled) reader.Send(to_server::TextLine{AsBytes("spill\r\n")});
    EXPECT_TRUE(bystander.Await("leaves."));
    EXPECT_LE(UnreadOutputOfLinks().Counted(), UnreadOutput::kMostInAll);
    bystander.Type("still here");
    EXPECT_TRUE(bystander.Await("says: still here"));
}

TEST_F(HostedWorld, ATerminalThatTypesAheadHasOneLineHandledInATurn) {
    std::list<TerminalPeer> typists;
    for (const char* address : {"127.0.0.2", "127.0.0.3", "127.0.0.4"}) {
        ASSERT_TRUE(typists.emplace_back(port, address).Await("Welcome"));
    }
    std::string lines;
    for (int line = 0; line < 200; ++line) lines += "tally\r\n";
    for (TerminalPeer& typist : typists) typist.Write(lines);
    const auto tallies = [&] {
        size_t count = 0;
        for (size_t at = server.log.find("tally"); at != std::string::npos; at = server.log.find("tally", at + 1))
            ++count;
        return count;
    };
    // A turn may read a link once when it is announced and once more when it was left holding input.
    size_t turns = 0;
    for (size_t before = 0; tallies() < 600 && turns < 10000; ++turns) {
        platform::EventLoop::Main().RunOnce(std::chrono::milliseconds(100));
        // With three typists a turn may add 6 tallies at most, so the 600 lines take at least 100
        // turns. The bound of 10000 turns ends the loop if lines go missing.
        EXPECT_LE(tallies() - before, 2 * typists.size());
        before = tallies();
    }
    EXPECT_EQ(tallies(), 600u) << "nothing typed is lost by waiting";
}

TEST_F(HostedWorld, ASilentClientIsPingedAndThenDropped) {
    ScriptedClient guest(port);
    TerminalPeer terminal(port);
    ASSERT_TRUE(guest.LogIn() && terminal.Await("Welcome"));
    // Calls the periodic check by hand, so the test need not wait for time to pass. The second
    // check has brought the guest a ping; two more leave both clients in, and the one after them
    // drops the guest.
    CheckClients();
    CheckClients();
    ASSERT_TRUE(guest.Next<to_client::Ping>());
    guest.TakeTexts();
    CheckClients();
    CheckClients();
    EXPECT_EQ(ClientCount(), 2u);
    CheckClients();
    EXPECT_EQ(guest.AwaitGoodbye(), GoodbyeReason::kTimedOut);
    // The terminal was just as silent but stays: it has no way to answer a ping.
    EXPECT_EQ(ClientCount(), 1u);
}

// The question is asked during Login, so it is open as soon as the terminal is let in. Any other
// line comes back in brackets, so a stray enter would show as `command ()`.
constexpr char kAskingWorld[] = R"qx(
/client/Command(line as command_text)
	mob << "command ([line])"

/mob/Login()
	src << "Hello, [input(src, "What is your name?") as text]."
)qx";

// A terminal that has been asked to hit enter answers the world's first question with the line after the enter.
TEST(GreetedTerminal, TheEnterThatAnswersTheGreetingIsNotTheGamesFirstAnswer) {
    // A telnet program answers the greeting's options at once, and the player presses enter later.
    const std::string kOptionsAnswer = "\xFF\xFE\x01\xFF\xFC\x1F";
    // The first part is sent right after the greeting and the second once the question is there.
    // The cases put the enter alone, together with the options, or with the name, and end lines
    // with or without a carriage return.
    const std::pair<std::string, std::string> cases[] = {
        {kOptionsAnswer, "\r\nAnn\r\n"},
        {kOptionsAnswer + "\r\n", "Ann\r\n"},
        {"", "\nAnn\n"},
        {"", "\r\nAnn\r\n"},
    };
    test::TestServer server;
    server.Start(kAskingWorld, {"-ip 127.0.0.1", "-safe", "-speed 1000"}, "0");
    for (const auto& [options, typed] : cases) {
        StreamPeer terminal(server.GetServerPort());
        ASSERT_TRUE(terminal.Await("(Hit enter to continue.)")) << terminal.received;
        terminal.Write(options);
        // Options let the terminal in at once, so the question must come before anything is typed.
        // Without them the world still waits for the enter, and awaiting the question would fail.
        if (!options.empty()) {
            ASSERT_TRUE(terminal.Await("What is your name?")) << terminal.received;
        }
        terminal.Write(typed);
        EXPECT_TRUE(terminal.Await("Hello, Ann.")) << testing::PrintToString(options + typed) << terminal.received;
        // Only that one enter is taken by the greeting.
        terminal.Type("");
        EXPECT_TRUE(terminal.Await("command ()")) << terminal.received;
    }
}

}  // namespace
}  // namespace orvak::server
