#include "net/keys/key_coding.h"
#include "server/model/hosting/hosting_state.h"
#include "server/model/map/areas.h"
#include "server/model/map/locations.h"
#include "server/model/objects/tags.h"
#include "server/model/tables/types.h"
#include "server/model/values/strings.h"
#include "server/players/commands/client_values.h"
#include "server/players/commands/topics.h"
#include "server/players/hosted_world.h"
#include "utils/resources/rsc_table.h"
#include "utils/strings/text_functions.h"

namespace orvak::test {
namespace {

using namespace testing;
using namespace std::string_view_literals;
using namespace server;

constexpr std::string_view kWorld = R"(
/world/maxx = 30
/world/maxy = 1
/world/New()
	new /obj/apple{tag = "near"; name = "red apple"}(locate(2, 1, 1))
	new /obj/apple{tag = "plain"}(locate(2, 1, 1))
	new /obj/apple{tag = "far"; name = "far apple"}(locate(30, 1, 1))
	new /obj/apple{tag = "hidden"; invisibility = 101}(locate(2, 1, 1))
/obj/apple/verb/take()
	set src in oview(1)
	loc = usr
	usr << "took [tag]"
/obj/apple/verb/eat()
	usr << "ate [tag]"
/obj/apple/Click(location)
	usr << "clicked [tag] [location]"
/obj/apple/MouseEntered()
	usr << "entered [tag]"
/obj/apple/MouseExited()
	usr << "exited [tag]"
/obj/apple/MouseMove()
	usr << "moved [tag]"
/obj/apple/Topic(href, params)
	usr << "topic [tag] [params["a"]]"
/mob/admin/verb/smite()
	usr << "smitten"
/mob/verb/say(words as text, times as num)
	usr << "[words] [times] [args.len]"
/mob/verb/look(obj/thing as obj in view())
	usr << "saw [thing.tag]"
/mob/verb/wear(color in Colors())
	usr << "wearing [color]"
/mob/verb/send(thing as file)
	usr << "sent"
/proc/Colors()
	return list("red", "green", /obj/apple)
/client/Command(line)
	var/answer
	switch(line)
		if("number") answer = input("How many?", "Count", 3)
		if("list") answer = input("Which?") in Colors()
		if("alert") answer = alert("Sure?", "Title", "Yes", "No")
		if("empty")
			try input("Which?") in list()
			catch(var/exception/error) answer = error.name
		if("winget") answer = winget(src, "map", "size")
		if("measure") answer = MeasureText("words", width = 80)
		if("page") answer = isnull(SendPage("hello", list("Bob", mob)))
		if("api") answer = GetAPI("steam", "name")
		if("setapi") answer = SetAPI("steam", "stat", 7)
		if("setapi bare") answer = SetAPI("steam", "stat")
		if("render") answer = isnull(RenderIcon(mob)) ? "nothing" : "drawn"
		if("sounds")
			var/list/playing = SoundQuery()
			var/sound/first = playing[1]
			answer = first.channel
		if("withdraw winget", "withdraw measure", "withdraw sounds", "withdraw render")
			var/obj/asker/asker = new
			asker.Ask(src, copytext(line, 10))
			del asker
	src << "[line]: [answer]"
/obj/asker/proc/Ask(client/player, query)
	set waitfor = 0
	switch(query)
		if("winget") winget(player, "map", "size")
		if("measure") player.MeasureText("words")
		if("sounds") player.SoundQuery()
		if("render") player.RenderIcon(player.mob)
/world/Topic(topic, address, master, keys)
	if(topic == "slow") sleep(1)
	return "[topic] [address] [master ? "master" : "stranger"]"
)";

class CommandsTest : public HostedWorld {
protected:
    void SetUp() override {
        host.Start(kWorld);
        ann.emplace().LogIn("Ann");
    }

    static ObjectCode Tagged(std::string_view tag) { return EncodeObjectCode(FindTaggedValue(tag)); }
    static CommandArgument Object(ObjectCode code) { return {.object = code}; }
    static CommandArgument Text(std::string_view text) { return {.kind = ArgumentKind::kText, .text = text}; }
    static CommandArgument Name(std::string_view text) { return {.kind = ArgumentKind::kName, .text = text}; }
    static CommandArgument Number(float number) { return {.kind = ArgumentKind::kNumber, .number = number}; }
    static ProcId Verb(std::string_view path) { return TypePathToValue(FindStringId(path)).datum; }

    ObjectCode Self() { return EncodeObjectCode(ann->Client().mob.Get()); }

    std::string Run(std::string_view verb, ObjectCode source, std::vector<CommandArgument> arguments = {}) {
        ann->Say(to_server::Command{.verb = Verb(verb), .source = source, .arguments = std::move(arguments)});
        return ann->TakeText();
    }

    template <typename Answer>
    std::string Reply(Answer answer) {
        ann->Say(std::move(answer));
        Tick();
        return ann->TakeText();
    }

    std::optional<StandInPlayer> ann;
};

TEST_F(CommandsTest, AVerbNeedsASourceThatHasItAndIsWithinReach) {
    EXPECT_EQ(Run("/obj/apple/verb/take", Tagged("far")), "");
    EXPECT_EQ(Run("/obj/apple/verb/take", Tagged("hidden")), "");
    EXPECT_EQ(Run("/obj/apple/verb/take", {ObjectCodeKind::kObj, 999}), "");
    EXPECT_EQ(Run("/obj/apple/verb/eat", Tagged("near")), "");
    EXPECT_EQ(Run("/obj/apple/verb/take", Tagged("near")), "took near\n");
    EXPECT_EQ(Run("/obj/apple/verb/eat", Tagged("near")), "ate near\n");
    EXPECT_EQ(Run("/mob/admin/verb/smite", Self()), "");

    StandInPlayer bob;
    bob.LogIn("Bob");
    EXPECT_EQ(Run("/mob/verb/say", EncodeObjectCode(bob.Client().mob.Get()), {Text("hi"), Number(1)}), "");
}

TEST(OwnMob, AnInvisiblePlayerNamesItselfOnlyWhileItSeesItself) {
    TestServer host;
    host.Start(R"(
/mob/invisibility = 101
/mob/verb/poke(mob/target as mob)
	usr << "poked [target]"
/client/Command(line)
	mob.sight = text2num(line)
)");
    StandInPlayer ann;
    ann.LogIn("Ann");
    const auto poke = [&] {
        ann.Say(to_server::Command{.verb = TypePathToValue(FindStringId("/mob/verb/poke")).datum,
                                   .source = EncodeObjectCode(ann.Client().mob.Get()),
                                   .arguments = {{.object = EncodeObjectCode(ann.Client().mob.Get())}}});
        return ann.TakeText();
    };
    EXPECT_EQ(poke(), "");
    ann.Type("32");  // SEE_SELF
    EXPECT_EQ(poke(), "poked Ann\n");
}

TEST(WebReach, ABrowsersPlayerReachesByTheBoxOfTilesAboutItsMob) {
    TestServer host;
    host.Start(R"(
/world/maxx = 5
/world/maxy = 1
/area/garden/verb/gather()
	set src in range(1)
	usr << "gathered"
/obj/stone/verb/lift()
	set src in orange(1)
	usr << "lifted"
/world/New()
	var/area/garden/garden = new
	garden.contents += locate(2, 1, 1)
	new /obj/stone{tag = "next"}(locate(2, 1, 1))
	new /obj/stone{tag = "beyond"}(locate(3, 1, 1))
/mob/Login()
	loc = locate(1, 1, 1)
	new /obj/stone{tag = "carried"}(src)
/client/Command(line)
	mob.loc = locate(text2num(line), 1, 1)
)");
    StandInPlayer ann;
    ann.LogIn("Ann");
    const auto run = [&](std::string_view verb, Value source) {
        ann.Say(
            to_server::Command{.verb = TypePathToValue(FindStringId(verb)).datum, .source = EncodeObjectCode(source)});
        return ann.TakeText();
    };
    const Value area{ValueTag::kArea, GetAreaIdOf(GetValueLoc(FindTaggedValue("next")))};

    EXPECT_EQ(run("/area/garden/verb/gather", area), "gathered\n") << "a turf of it is in range";
    ann.Client().kindBits.Set(ConnectionKind::kWeb);
    EXPECT_EQ(run("/area/garden/verb/gather", area), "") << "it does not hold the player's turf";
    EXPECT_EQ(run("/obj/stone/verb/lift", FindTaggedValue("next")), "lifted\n");
    EXPECT_EQ(run("/obj/stone/verb/lift", FindTaggedValue("beyond")), "");
    EXPECT_EQ(run("/obj/stone/verb/lift", FindTaggedValue("carried")), "") << "orange leaves the centre out";
    ann.Type("2");
    EXPECT_EQ(run("/area/garden/verb/gather", area), "gathered\n");
    EXPECT_EQ(run("/obj/stone/verb/lift", FindTaggedValue("beyond")), "lifted\n");
}

TEST_F(CommandsTest, ArgumentsMustBeWhatTheVerbDeclares) {
    const StringId secret = FindStringId("smitten");
    const Value appleType = TypePathToValue(FindStringId("/obj/apple"));
    const struct {
        std::string_view verb;
        std::vector<CommandArgument> arguments;
        std::string_view output;
    } kCases[] = {
        {"/mob/verb/say", {Text("hi"), Number(2), Text("extra"), Name("red apple")}, "hi 2 4\n"},
        {"/mob/verb/say", {Text("hi"), Text("2")}, ""},
        {"/mob/verb/say", {Text("hi")}, ""},
        {"/mob/verb/say", {Object({ObjectCodeKind::kString, secret}), Number(1)}, ""},
        {"/mob/verb/send", {Object(EncodeObjectCode({ValueTag::kFile, secret}))}, ""},
        {"/mob/verb/look", {Object(Tagged("near"))}, "saw near\n"},
        {"/mob/verb/look", {Object(Tagged("far"))}, ""},
        {"/mob/verb/look", {Object(Self())}, ""},
        {"/mob/verb/look", {Name("apple")}, "saw plain\n"},
        {"/mob/verb/look", {Name("red-apple")}, "saw near\n"},
        {"/mob/verb/look", {Name("apple.1")}, "saw near\n"},
        {"/mob/verb/look", {Name("apple.3")}, ""},
        {"/mob/verb/wear", {Name("green")}, "wearing green\n"},
        {"/mob/verb/wear", {Name("gre")}, "wearing green\n"},
        {"/mob/verb/look", {Name("red-app")}, "saw near\n"},
        {"/mob/verb/look", {Name("app")}, "saw plain\n"},
        {"/mob/verb/look", {Name("red-pple")}, ""},
        {"/mob/verb/wear", {Object(EncodeObjectCode(appleType))}, "wearing /obj/apple\n"},
        {"/mob/verb/wear", {Text("blue")}, ""},
    };
    for (const auto& test : kCases) EXPECT_EQ(Run(test.verb, Self(), test.arguments), test.output) << &test - kCases;
}

TEST_F(CommandsTest, TypedNamesAreCompletedWithoutWhatIsHidden) {
    ann->Say(to_server::WorldCompletion{InputType::kObj, "app"});
    EXPECT_THAT(ann->Last<to_client::Completions>().names, UnorderedElementsAre("red apple", "apple", "far apple"));
    ann->Say(to_server::WorldLookup{InputType::kObj, "apple.5"});
    EXPECT_EQ(ann->Last<to_client::LookupResult>().remainingIndex, 2);
    ann->Say(to_server::ArgumentCompletion{.verb = Verb("/mob/verb/wear"), .source = Self(), .text = "gr"});
    EXPECT_THAT(ann->Last<to_client::Completions>().names, ElementsAre("green"));

    ann->Say(to_server::VerbsRequest{{{Verb("/mob/verb/say")}}});
    EXPECT_EQ(ann->Last<to_client::VerbDefinition>().name, "say");
    EXPECT_EQ(ann->Last<to_client::VerbDefinition>().arguments.at(1).types, InputType::kNum);
}

TEST_F(CommandsTest, StepsClicksAndLinksReachTheirProcs) {
    using enum to_server::CommandKind;
    ann->Say(to_server::Command{kMove, kEast});
    EXPECT_EQ(ann->Client().GetMobRecord()->loc, (Value{ValueTag::kTurf, 1}));

    ann->Say(to_server::Command{kClick, 0, Tagged("near"), {Text("here")}});
    for (const char* tag : {"near", "near", "plain"}) ann->Say(to_server::Command{kMouseOver, 0, Tagged(tag)});
    ann->Say(to_server::ClientTopic{"?src=far&a=1"});
    // A debug link goes to the debug pages, never to the object's own `Topic`.
    ann->Say(to_server::ClientTopic{"?src=far&a=2&_debug"});
    EXPECT_EQ(ann->TakeText(),
              "clicked near here\nentered near\nmoved near\nexited near\nentered plain\ntopic far 1\n"
              "You do not have debug access!\n\n");
}

TEST_F(CommandsTest, APromptTakesOnlyItsOwnPlayersFittingAnswer) {
    ann->Type("number");
    const auto prompt = ann->Last<to_client::Prompt>();
    EXPECT_EQ(std::tuple(prompt.question, prompt.title, prompt.defaultText), std::tuple("How many?", "Count", "3"));

    StandInPlayer bob;
    bob.LogIn("Bob");
    bob.Say(to_server::PromptAnswer{Number(666), prompt.request});
    EXPECT_EQ(Reply(to_server::AlertAnswer{prompt.request, "Yes"}), "");
    EXPECT_EQ(Reply(to_server::PromptAnswer{Text("many"), prompt.request}), "");
    EXPECT_THAT(ann->Received<to_client::Prompt>(), SizeIs(2));
    EXPECT_EQ(Reply(to_server::PromptAnswer{Number(0), prompt.request}), "number: 0\n");
    EXPECT_EQ(Reply(to_server::PromptAnswer{Number(5), prompt.request}), "");
    EXPECT_TRUE(ann->IsConnected());
}

TEST_F(CommandsTest, AChoiceMustBeOneOfThoseOffered) {
    ann->Type("list");
    const uint32_t request = ann->Last<to_client::Prompt>().request;
    EXPECT_EQ(Reply(to_server::PromptAnswer{Text("blue"), request}), "");
    ann->Say(to_server::PromptLookup{"GREEN", request});
    EXPECT_EQ(Reply(to_server::PromptAnswer{Object(ann->Last<to_client::LookupResult>().match), request}),
              "list: green\n");

    ann->Type("alert");
    const auto alert = ann->Last<to_client::Alert>();
    EXPECT_THAT(alert.buttons, ElementsAre("Yes", "No", ""));
    EXPECT_EQ(Reply(to_server::AlertAnswer{alert.request, "Maybe"}), "");
    EXPECT_EQ(Reply(to_server::AlertAnswer{alert.request, "No"}), "alert: No\n");

    ann->Type("empty");
    EXPECT_EQ(ann->TakeText(), "empty: empty prompt list\n");
}

TEST_F(CommandsTest, ThePlayersProgramAnswersItsQueries) {
    ann->Type("winget");
    EXPECT_EQ(Reply(to_server::WindowAnswer{"4x3", ann->Last<to_client::WindowQuery>().request}), "winget: 4x3\n");

    ann->Type("measure");
    EXPECT_EQ(ann->Last<to_client::MeasureText>().width, 80);
    EXPECT_EQ(Reply(to_server::TextMeasured{40, 9, ann->Last<to_client::MeasureText>().request}), "measure: 40x9\n");

    ann->Type("page");
    EXPECT_THAT(ann->Last<to_client::Page>().recipients, ElementsAre("Bob", "Ann"));
    EXPECT_EQ(Reply(to_server::PageStatus{.request = ann->Last<to_client::Page>().request}), "page: 1\n");

    ann->Type("sounds");
    EXPECT_EQ(Reply(to_server::SoundReport{ann->Last<to_client::SoundQuery>().request, {{.channel = 7}}}),
              "sounds: 7\n");

    ann->Type("api");
    const to_client::PlatformCall call = ann->Last<to_client::PlatformCall>();
    EXPECT_EQ(std::pair(call.api, call.name), std::pair("steam"sv, "name"sv));
    using enum to_server::PlatformCallKind;
    EXPECT_EQ(Reply(to_server::PlatformAnswer{kAnswer, call.request, ValueTag::kString, "Ann S"}), "api: Ann S\n");
    // A write names what it writes, or asks nothing.
    const size_t asked = ann->Received<to_client::PlatformCall>().size();
    ann->Type("setapi bare");
    EXPECT_EQ(ann->TakeText(), "setapi bare: \n");
    EXPECT_EQ(ann->Received<to_client::PlatformCall>().size(), asked);
    ann->Type("setapi");
    const to_client::PlatformCall write = ann->Last<to_client::PlatformCall>();
    EXPECT_EQ(std::tuple(write.sets, write.name, write.value), std::tuple(true, "stat"sv, "7"sv));
    EXPECT_EQ(Reply(to_server::PlatformAnswer{kAnswer, write.request, ValueTag::kString, "ok"}), "setapi: ok\n");

    for (const auto& [picture, shown] : {std::pair(""sv, "nothing"), std::pair("\x89PNG"sv, "drawn")}) {
        ann->Type("render");
        const uint32_t request = ann->Last<to_client::Render>().request;
        EXPECT_EQ(Reply(to_server::Rendered{.request = request, .picture = AsBytes(picture)}),
                  StrCat("render: ", shown, "\n"));
    }
}

/// An answer to each of the four queries, in the order winget, measure, sounds, render.
std::array<Message, 4> AnswersTo(uint32_t request) {
    return {EncodeMessage(to_server::WindowAnswer{"1x1", request}),
            EncodeMessage(to_server::TextMeasured{1, 1, request}), EncodeMessage(to_server::SoundReport{request, {}}),
            EncodeMessage(to_server::Rendered{.request = request})};
}

TEST_F(CommandsTest, AnAnswerToAQueryNobodyWaitsForDropsThePlayer) {
    ann->Type("measure");
    const uint32_t asked = ann->Last<to_client::MeasureText>().request;
    // Only the measure was asked for; each of the others gets the player dropped.
    for (const Message& stray : AnswersTo(asked)) {
        if (stray.type == MessageType::kMeasureText) continue;
        StandInPlayer bob;
        bob.LogIn("Bob");
        RouteClientMessage(stray, bob.index);
        EXPECT_FALSE(bob.IsConnected()) << ToUnderlying(stray.type);
        EXPECT_EQ(bob.Last<to_client::Goodbye>().reason, GoodbyeReason::kKilled);
    }
    EXPECT_EQ(Reply(to_server::TextMeasured{40, 9, asked}), "measure: 40x9\n");
    // Once answered, the same answer again is one too many.
    ann->Say(to_server::TextMeasured{40, 9, asked});
    EXPECT_FALSE(ann->IsConnected());
}

TEST_F(CommandsTest, TheAnswersToAQueryWhoseProcHasEndedAreDropped) {
    const std::pair<std::string_view, CancelCode> queries[] = {{"winget", CancelCode::kWindowQuery},
                                                               {"measure", CancelCode::kTextMeasure},
                                                               {"sounds", CancelCode::kSoundQuery},
                                                               {"render", CancelCode::kRender}};
    for (size_t index = 0; index < std::size(queries); ++index) {
        const auto [query, code] = queries[index];
        ann->Type(StrCat("withdraw ", query));
        Tick();
        const auto cancel = ann->Last<to_client::CancelRequest>();
        EXPECT_EQ(cancel.code, code) << query;
        // The player's program answers the query, and then its withdrawal.
        for (int answer = 0; answer < 2; ++answer) RouteClientMessage(AnswersTo(cancel.request)[index], ann->index);
        Tick();
        ASSERT_TRUE(ann->IsConnected()) << query;
        EXPECT_THAT(ann->TakeText(), HasSubstr(StrCat("withdraw ", query, ": \n"))) << query;
    }
}

TEST_F(CommandsTest, AProgramYetToLogInIsAnsweredOnThePlatformChannel) {
    using enum to_server::PlatformCallKind;
    StandInPlayer stranger;
    stranger.Say(to_server::PlatformAnswer{kGet, 7});
    ASSERT_TRUE(stranger.IsConnected());
    const to_server::PlatformAnswer answer = stranger.Last<to_server::PlatformAnswer>();
    EXPECT_EQ(std::pair(answer.kind, answer.request), std::pair(kUnhandled, 7u));
}

TEST_F(CommandsTest, AForwardedTopicHasNoneOfTheMastersRights) {
    hosting.masterAddress = "127.0.0.1:77";
    StandInPlayer asker;
    // As though its world hello had shown the master's secret.
    asker.Client().speaksForMaster = true;
    const auto ask = [&](std::string_view topic, uint32_t port) {
        asker.Say(to_server::WorldTopic{.port = port, .topic = topic});
        Tick(2);
        return asker.Last<to_client::TopicAnswer>().text;
    };
    EXPECT_EQ(ask("?slow", 0), "slow 127.0.0.1 stranger");
    EXPECT_EQ(ask("?status", 77), "status 127.0.0.1:77 master");
    EXPECT_EQ(ask("_proxy=Tolvane.forward&origin_addr=1.2.3.4&origin_query=%3FDel", 77), "Del 1.2.3.4 stranger");
}

TEST_F(CommandsTest, AnAskingWorldNamesItsHostWithoutTakingItsKey) {
    const std::vector<uint8_t> hostKey = EncodeKeyMessage({.text = "Bob|male"}, StringText(world.settings.key));
    const std::vector<uint8_t> garbled(hostKey.size(), 7);
    for (const auto& [certificate, named] :
         {std::pair(ByteView(hostKey), "Bob"sv), std::pair(ByteView(garbled), ""sv), std::pair(ByteView(), ""sv)}) {
        StandInPlayer asker;
        asker.Say(to_server::WorldTopic{.topic = "?status", .certificate = certificate});
        Tick();
        EXPECT_EQ(asker.Last<to_client::TopicAnswer>().text, "status 127.0.0.1 stranger");
        EXPECT_EQ(asker.Client().keyText, "");
        const std::vector<NetworkProfileInfo> connections = DescribeConnections();
        const auto seen = std::ranges::find(connections, "world"sv, &NetworkProfileInfo::connection);
        ASSERT_NE(seen, connections.end());
        EXPECT_EQ(seen->key, named);
    }
    // A question is no visit: the list of those who have been keeps only players.
    EXPECT_EQ(std::ranges::count(DescribeConnections(), "Bob"sv, &NetworkProfileInfo::key), 0);
}

using TopicFileTest = HostedWorld;

TEST_F(TopicFileTest, AnotherWorldsFileIsImportedFromTheCacheOrOnceItHasArrived) {
    host.folder.Write("game/note.txt", "hello");
    host.Start(R"(
var/global/note = 'note.txt'
/world/Topic(text)
	var/file = Import()
	return file ? file2text(file) : "none"
)");
    const ResourceId note = world.resources->FindIdByName("note.txt");
    ASSERT_NE(note, kNoId);
    const uint32_t crc = world.resources->GetEntry(note)->crc;

    StandInPlayer asker;
    const auto ask = [&](std::optional<uint32_t> fileCrc) {
        asker.Say(
            to_server::WorldTopic{.flags = fileCrc ? to_server::TopicFlag::kHasFile : Flags<to_server::TopicFlag>(),
                                  .fileCrc = fileCrc.value_or(0),
                                  .topic = "?x"});
        Tick();
        return asker.Received<to_client::TopicAnswer>().size();
    };
    EXPECT_EQ(ask(std::nullopt), 1u);
    EXPECT_EQ(asker.Last<to_client::TopicAnswer>().text, "none");
    EXPECT_EQ(ask(crc), 2u);
    EXPECT_EQ(asker.Last<to_client::TopicAnswer>().text, "hello");

    EXPECT_EQ(ask(crc + 1), 2u);
    DeliverTopicFile(asker.index, note);
    Tick();
    EXPECT_THAT(asker.Received<to_client::TopicAnswer>(), SizeIs(3));
    EXPECT_EQ(asker.Last<to_client::TopicAnswer>().text, "hello");
}

TEST_F(TopicFileTest, ATopicsFileIsHandedOutOnce) {
    host.folder.Write("game/note.txt", "hello");
    host.Start(R"(
var/global/note = 'note.txt'
/world/Topic(text)
	var/first = Import()
	var/second = Import()
	return "[first ? "file" : "none"] [second ? "file" : "none"]"
)");
    const ResourceId note = world.resources->FindIdByName("note.txt");
    ASSERT_NE(note, kNoId);

    StandInPlayer asker;
    asker.Say(to_server::WorldTopic{
        .flags = to_server::TopicFlag::kHasFile, .fileCrc = world.resources->GetEntry(note)->crc, .topic = "?x"});
    Tick();
    ASSERT_THAT(asker.Received<to_client::TopicAnswer>(), SizeIs(1));
    EXPECT_EQ(asker.Last<to_client::TopicAnswer>().text, "file none");
}

TEST_F(TopicFileTest, AKeyListThatTheMessageEndsInKeepsTheKeysThatCameWhole) {
    host.Start(R"(
/world/Topic(topic, address, master, keys)
	return "[topic] [keys ? jointext(keys, ",") : "none"]"
)");
    StandInPlayer asker;
    const auto ask = [&](Message message) {
        RouteClientMessage(message, asker.index);
        Tick();
        return asker.IsConnected() ? std::string(asker.Last<to_client::TopicAnswer>().text) : "dropped";
    };
    Message whole = EncodeMessage(to_server::WorldTopic{
        .flags = to_server::TopicFlag::kHasKeys, .topic = "?x", .keys = {"Ann", "Bob", "Cy"}, .certificate = {}});
    EXPECT_EQ(ask(whole), "x Ann,Bob,Cy");
    // The last key loses its end, then the list loses its last key.
    for (const auto& [cut, answer] : {std::pair(2u, "x Ann,Bob"), std::pair(3u, "x Ann,Bob"), std::pair(4u, "x Ann")}) {
        Message shortened = whole;
        shortened.body.resize(whole.body.size() - cut);
        EXPECT_EQ(ask(shortened), answer) << cut;
    }
}

}  // namespace
}  // namespace orvak::test
