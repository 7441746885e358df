#include <set>

#include "net/protocol/appearance_message.h"
#include "net/protocol/panel_messages.h"
#include "net/protocol/sound_message.h"
#include "server/model/map/change_marks.h"
#include "server/model/map/locations.h"
#include "server/model/objects/tags.h"
#include "server/model/tables/id_arrays.h"
#include "server/model/tables/types.h"
#include "server/model/values/strings.h"
#include "server/model/world/turfs.h"
#include "server/players/hosted_world.h"
#include "server/players/output/client_sending.h"
#include "server/players/view/client_view.h"
#include "support/code_words.h"
#include "utils/strings/text_functions.h"
#include "world_format/code/var_reference.h"

namespace orvak::test {
namespace {

using namespace testing;

class OutputTest : public HostedWorld {
protected:
    /// Logs Ann in and has her client run these statements, which are indented by one tab.
    void Run(std::string_view statements, std::string_view more = "") {
        // `statements` follow the proc's header directly, so they must begin with a line break,
        // and `more` stands after them at the top level. On a 40 by 40 map a player can be placed
        // well out of another's view.
        host.Start(StrCat("/world/maxx = 40\n/world/maxy = 40\n/client/Command()", statements, more), {"-safe"});
        ann.emplace().LogIn("Ann");
        bob.emplace().LogIn("Bob");
        // An empty line is enough to call the command. Both players are in by now, so Bob can
        // witness what Ann's client does, and by the return the code has run up to its first wait.
        ann->Type("");
    }

    // Filled only once the host has started. A test that starts its own world may leave Bob empty.
    std::optional<StandInPlayer> ann;
    std::optional<StandInPlayer> bob;
};

TEST_F(OutputTest, ANewTickLengthReachesEachPlayerWithItsOwnBeside) {
    host.Start("/client/Command(line)\n\tif(line) fps = 40\n\telse world.tick_lag = 2\n", {"-safe"});
    ann.emplace().LogIn("Ann");
    bob.emplace().LogIn("Bob");
    // Connects and sends a topic but never logs in, so it is no player and must hear nothing of
    // the tick length.
    StandInPlayer linked;
    linked.Say(to_server::WorldTopic{.topic = "?x"});
    // Ann sets her own rate before the world's changes, so the later message has to carry both.
    ann->Type("own");
    ann->Type("");
    // A `tick_lag` of 2 is in tenths of a second, so 200 ms, and 40 frames a second make 1000 / 40
    // = 25 ms. Bob has no rate of his own, so the world's 200 stands in both of his fields.
    EXPECT_EQ(ann->Last<to_client::TickLag>().worldMilliseconds, 200);
    EXPECT_EQ(ann->Last<to_client::TickLag>().clientMilliseconds, 25);
    EXPECT_EQ(bob->Last<to_client::TickLag>().worldMilliseconds, 200);
    EXPECT_EQ(bob->Last<to_client::TickLag>().clientMilliseconds, 200);
    EXPECT_THAT(bob->Received<to_client::TickLag>(), SizeIs(2));  // at login, and now
    EXPECT_THAT(linked.Received<to_client::TickLag>(), IsEmpty());
}

TEST_F(OutputTest, InAnOlderWorldALazyEyeWiderThanTheViewTakesTheViewsBox) {
    host.Start(
        "/world/maxx = 40\n/world/maxy = 40\n/client/Command()\n"
        "\tlazy_eye = 3\n\tview = 0\n\tsrc << \"[lazy_eye] [view]\"\n"
        "\tlazy_eye = 3\n\tview = 2\n\tsrc << \"[lazy_eye] [view]\"\n",
        {"-safe"});
    const uint32_t compiled = server::WorldVersion();
    // Lowered after the start, which loads the header, and before the login. The header is global,
    // so the version is put back as soon as the command has run.
    server::world.header.format.worldVersion = 511;
    ann.emplace().LogIn("Ann");
    ann->Type("");
    server::world.header.format.worldVersion = compiled;
    // With a view of 0 the lazy eye of 3 shrinks to the single tile "1x1", and with a view of 2 it
    // shrinks to 2.
    EXPECT_EQ(ann->TakeText(), "1x1 0\n2 2\n");
}

TEST_F(OutputTest, EachTargetReachesItsPlayersOnce) {
    Run(R"(
	mob.loc = locate(30, 30, 1)
	world << "all"
	list(src, mob, mob) << "once"
	view(mob) << "near"
	locate(2, 1, 1) << "turf"
	mob.loc.loc << "area"
	src << "joined\..."
	src << 1.5
	src << null
	src << /obj
	for(var/i in 1 to 300) list() << i
	src << output("aside", "log")
	src << mob
	mob << link("orvak://there")
	winset(src, "map", list("zoom" = 2))
)");
    // `list(src, mob, mob)` names Ann three times but reaches her once. The `\...` keeps the line
    // open, so 1.5 joins it, null gives an empty line, and the 300 writes to empty lists reach
    // nobody. What `output` sends to a control stays out of this text.
    EXPECT_EQ(ann->TakeText(), "all\nonce\nnear\narea\njoined1.5\n\n/obj\n");
    // Bob stands on the turf at 2,1, far outside the view of Ann's mob at 30,30, but in the same
    // area.
    EXPECT_EQ(bob->TakeText(), "all\nturf\narea\n");
    EXPECT_EQ(ann->Last<to_client::ControlText>().second, "log");
    EXPECT_EQ(ann->Last<to_client::ControlObject>().object.tag, ValueTag::kMob);
    EXPECT_EQ(ann->Last<to_client::Link>().value, "orvak://there");
    EXPECT_EQ(ann->Last<to_client::WindowSet>().second, "zoom=2");

    // Names are split at commas and matched without regard to case or to the blank before them.
    // One that fits nobody is passed over.
    host.SendMessageFromHost("nobody, BOB", "Hello");
    EXPECT_EQ(bob->Last<to_client::SessionText>().value, "Message from host:\nHello\n\n");
    EXPECT_THAT(ann->Received<to_client::SessionText>(), IsEmpty());
    // Without recipients it goes to every connection, logged in or not.
    StandInPlayer stranger;
    host.SendMessageFromHost(std::nullopt, "All");
    for (const StandInPlayer* player : {&*ann, &stranger}) {
        EXPECT_EQ(player->Last<to_client::SessionText>().value, "Message from host:\nAll\n\n");
    }
}

TEST_F(OutputTest, ASoundCarriesItsSettings) {
    // The `New` of `/sound/tone` returns without calling its parent, so the settings in the type's
    // definition stand as written.
    Run(R"(
	var/sound/tone/tone = new
	tone.pan = -100
	tone.pitch = 2
	tone.echo = list(5000, null, 7)
	src << tone
)",
        "/sound/tone{repeat = 1; channel = 300; volume = 50}\n/sound/tone/New()\n\treturn\n");
    ASSERT_EQ(ann->messages.back().type, MessageType::kSound);
    const Sound sound = DecodeSound(ann->messages.back().body).value();
    // On the wire a volume of 50 becomes 128 and a pan of -100 becomes 1. Repeat, channel and
    // pitch go unchanged.
    EXPECT_EQ(std::tuple(sound.repeat, sound.channel, sound.volume, sound.pan, sound.pitch),
              std::tuple(1, 300, 128, 1, 2));
    // In the echo list 5000 is held to 1000 and null counts as 0.
    EXPECT_THAT(std::span(sound.echo).first(3), ElementsAre(1000, 0, 7));
}

/// Gives the proc at this path code of its own, which must take the place of its code before it first runs.
void ReplaceCode(std::string_view path, std::vector<CodeWord> code) {
    const Value proc = server::TypePathToValue(server::InternPermanentString(path));
    server::GetProcRecord(proc.datum)->code = server::AddPermanentIdArray(std::move(code));
}

TEST_F(OutputTest, ASoundOfSettingsTakesThemByPositionOrByName) {
    // The compiler sends a sound through a /sound datum, but a world may carry one of its settings alone.
    host.Start(R"(
/proc/Play(target, file, repeat, wait, channel, volume)
/proc/PlayNamed(target, settings)
/client/Command(line)
	try
		switch(line)
			if("by position")
				Play(src, null, 1, 1, 7, 50)
			if("by name")
				PlayNamed(src, list(null, channel = 9, wait = 1))
			if("a number")
				Play(src, 5)
			if("a misnamed one")
				PlayNamed(src, list(pitch = 2))
			if("six")
				PlayNamed(src, list(null, 1, 1, 7, 50, 1))
	catch(var/exception/error)
		src << error.name
)",
               {"-safe"});
    using enum Opcode;
    // Gives the words that push the argument with this index, counted from 0.
    const auto argument = [](CodeWord index) { return Words(kPushVar, VarCode::kArgument, index); };
    std::vector<CodeWord> play;
    for (CodeWord index = 0; index < 6; ++index) std::ranges::copy(argument(index), std::back_inserter(play));
    // Six values are pushed, but the operand counts only the five settings. The target lies
    // beneath them.
    std::ranges::copy(Words(kOutputSoundArgs, 5, kReturn), std::back_inserter(play));
    ReplaceCode("/proc/Play", play);
    std::vector<CodeWord> named = argument(0);
    std::ranges::copy(argument(1), std::back_inserter(named));
    // Here the one operand is a list, whose entries may be given by position or by name.
    std::ranges::copy(Words(kOutputSoundArgs, 1, kReturn), std::back_inserter(named));
    ReplaceCode("/proc/PlayNamed", named);
    ann.emplace().LogIn("Ann");

    // Reads the last message in the log, so it suits only commands that end by playing a sound.
    const auto played = [&](std::string_view line) {
        ann->Type(line);
        EXPECT_EQ(ann->messages.back().type, MessageType::kSound) << line;
        const Sound sound = DecodeSound(ann->messages.back().body).value();
        return std::tuple(sound.file, sound.repeat, sound.wait, sound.channel, sound.volume);
    };
    EXPECT_EQ(played("by position"), std::tuple(kNoId, 1, true, 7, 128));
    // Settings that are not named keep their defaults: no repeat, and full volume, which is sent
    // as 255.
    EXPECT_EQ(played("by name"), std::tuple(kNoId, 0, true, 9, 255));
    ann->Type("a number");
    ann->Type("a misnamed one");
    ann->Type("six");
    // The command catches each error and prints its name. 5 is no sound file, `pitch` is not among
    // the settings taken this way, and the last list has six entries where five fit.
    EXPECT_EQ(ann->TakeText(), "bad sound\nbad arg name 'pitch'\ntoo many args\n");
}

TEST_F(OutputTest, FilesAreOfferedUnlessTheyAreProgramsOrOutOfBounds) {
    Run(R"(
	file("notes.txt") << "line"
	file("tool.EXE") << "line"
	src << ftp(file("notes.txt"), "some/copy.txt")
	src << ftp(file("notes.txt"), "copy.BAT")
	src << run(file("tool.EXE"))
	src << browse("<p>", "window=a")
	try src << ftp("/etc/passwd")
	catch src << "refused"
)");
    // Of all the offers only the first ftp comes through. Programs are passed over without an
    // error, whatever the case of the extension, since the statements after them still run.
    ASSERT_THAT(ann->files, SizeIs(1));
    // The suggested name loses its directory, and the size of 5 is "line" with its line break.
    EXPECT_EQ(std::tuple(ann->files[0].name, ann->files[0].action, ann->files[0].size),
              std::tuple("copy.txt", "##action=ftp", 5));
    EXPECT_EQ(ann->Last<to_client::Browse>().options, "window=a");
    // A path out of bounds does raise an error, which the catch turns into this word.
    EXPECT_EQ(ann->TakeText(), "refused\n");
}

TEST_F(OutputTest, ASavefileGoesToThePlayersProgramAndIsAskedBack) {
    Run(R"(
	var/savefile/kept = new("kept.sav")
	kept["score"] << 7
	src << "exported [Export(kept)]"
	src << "imported [isnull(Import())]"
)");
    ASSERT_THAT(ann->files, SizeIs(1));
    EXPECT_EQ(ann->files[0].type, RscType::kSavefile);
    EXPECT_GT(ann->files[0].size, 0);
    // Bob answers with the id of Ann's request before she does. Her own answer follows, and the
    // command then reports 1 for `Export`.
    bob->Say(to_server::FileReceived{ann->files[0].request, 5});
    ann->Say(to_server::FileReceived{ann->files[0].request, 1});
    Tick();
    // The request's id is in the message that `Import` sends, and the command comes to `Import`
    // only after `Export`, hence the tick between the two answers. This answer carries no file, so
    // `Import` gives null.
    ann->Say(to_server::PromptAnswer{.request = ann->Last<to_client::Import>().request});
    Tick();
    EXPECT_EQ(ann->TakeText(), "exported 1\nimported 1\n");
}

TEST_F(OutputTest, ClientVarsReadBackWhatTheyKeep) {
    Run(R"(
	src << "[type] [key] [ckey] [address] [view] [fps] [score] [command_prompt] [eye] [statobj]"
	view = "100x60"
	pixel_x = 40000
	fps = 30
	dir = EAST
	dir = EAST
	color = "#ff0000"
	key = "Anna B"
	src << "[view] [pixel_x] [tick_lag] [color] [mob.ckey]"
	var/obj/thing = new
	screen += thing
	eye = thing
	statobj = thing
	images += image(null, mob)
	src << "[screen.len] [images.len]"
	del thing
	src << "[screen.len] [isnull(eye)] [statobj]"
)",
        "/client/var/score = 7\n/client/command_prompt = \">\"\n");
    // The eye and the stat object begin as Ann's mob. Then 40000 is held to 32767, 30 frames a
    // second read back as a `tick_lag` of 0.33, and the new key gives the mob the ckey "annab".
    // Deleting `thing` takes it off the screen and leaves the eye null, but the stat object falls
    // back to the mob.
    EXPECT_EQ(ann->TakeText(),
              "/client Ann ann 127.0.0.1 5 0 7 > Ann Ann\n100x60 32767 0.33 #ff0000 annab\n1 1\n0 1 Ann\n");
    // The var still reads 100x60, while the width sent to the client is 84.
    EXPECT_EQ(ann->Last<to_client::MapGeometry>().view.width, 84);
    EXPECT_EQ(ann->Last<to_client::TickLag>().clientMilliseconds, 33);
    // `dir` is set to EAST twice, but only a change is sent.
    EXPECT_THAT(ann->Received<to_client::ClientDir>(), SizeIs(1));
    EXPECT_THAT(ann->Received<to_client::ShowImage>(), SizeIs(1));
}

TEST_F(OutputTest, TheViewFollowsTheEyeLazilyAndStopsAtEdges) {
    Run(R"(
	Visit(20)
	src << "[bound_x],[bound_width]"
	lazy_eye = 2
	for(var/x in list(18, 17, 19, 20)) Visit(x)
	lazy_eye = 0
	perspective = EDGE_PERSPECTIVE
	Visit(2)
	edge_limit = "10,1 to 30,40"
	Visit(29)
	screen += new /obj{screen_loc = "13,0"}
)",
        R"(
/client/proc/Visit(x)
	mob.loc = locate(x, 20, 1)
	if(bounds) src << "[virtual_eye:x] \..."
)");
    // The view is 11 tiles of 32 pixels, 352 wide, and centred on 20 it starts at tile 15, pixel
    // 14 * 32 + 1 = 449. A lazy eye of 2 holds the centre until the mob is 3 tiles away: 18 leaves
    // it at 20, 17 moves it, 19 leaves it at 17, and 20 moves it again. With the edge perspective,
    // 2 stops at 1 + 5 = 6, and under the limit of 30 the visit to 29 stops at 30 - 5 = 25.
    EXPECT_EQ(ann->TakeText(), "20 449,352\n20 17 17 20 6 25 ");
    Tick();
    EXPECT_THAT(ann->Last<to_client::MapGeometry>().border, ElementsAre(1, 2, 3, 1));
}

// A map a tile or two wider than the view does not fit in it, so the view follows the eye there as on any larger
// map, and the player sees the edge columns and the tile that he stands on. A map no wider than the view stays
// centred.
TEST_F(OutputTest, TheViewFollowsTheEyeOnAMapJustWiderThanTheView) {
    // `Run` types an empty line at first, which has no two words and must do nothing. Each later
    // line gives a view and an x.
    Run(R"(
	var/list/words = splittext(args[1], " ")
	if(words.len < 2) return
	view = words[1]
	mob.loc = locate(text2num(words[2]), 20, 1)
)");
    // On the map of 40 tiles, views 39 and 38 wide follow the mob to either edge. A view of 40
    // stays at 40 / 2 + 1 = 21 wherever he stands.
    for (const auto& [view, x, centre] : {std::tuple{"39x5", 1, 1},
                                          {"39x5", 40, 40},
                                          {"38x5", 1, 1},
                                          {"38x5", 40, 40},
                                          {"40x5", 1, 21},
                                          {"40x5", 40, 21}}) {
        ann->Type(StrCat(view, " ", std::to_string(x)));
        Tick();
        const std::optional<server::TurfPoint> shown = server::GetViewCentre(ann->Client());
        ASSERT_TRUE(shown.has_value());
        // The server counts tiles from 0, the world's code from 1.
        EXPECT_EQ(shown->x + 1, centre) << view << " at " << x;
    }
}

TEST_F(OutputTest, FlicksAndMissilesReachThoseWhoSeeEitherEnd) {
    Run(R"(
	sleep(2)
	var/obj/lamp = new(locate(3, 1, 1))
	flick("lit", lamp)  // not yet sent to anyone
	sleep(1)
	flick("lit", lamp)
	flick("lit", new /obj(locate(40, 40, 1)))
	missile(/obj/arrow, mob, lamp)
	missile(/obj, locate(40, 40, 1), locate(39, 40, 1))
	missile(/obj, lamp, locate(40, 40, 1))
	src << "[lamp.x]"
)",
        "\n/obj/arrow/icon_state = \"flying\"\n");
    // Enough ticks for both sleeps, after which the command prints the lamp's x as a sign that it
    // ran to its end.
    Tick(4);
    ASSERT_EQ(ann->TakeText(), "3\n");
    const std::vector<to_client::Flick> flicks = ann->Received<to_client::Flick>();
    // The first flick comes before any client has been sent the lamp, and the third is on an obj
    // far out of view, so only the second arrives.
    ASSERT_THAT(flicks, SizeIs(1));
    EXPECT_EQ(flicks[0].state, "lit");
    EXPECT_EQ(flicks[0].targetKind, to_client::FlickTarget::kObj);

    const std::vector<to_client::Missile> missiles = ann->Received<to_client::Missile>();
    // The missile between 40,40 and 39,40 has neither end in view. The one from the lamp to 40,40
    // has one end in view, and that is enough.
    ASSERT_THAT(missiles, SizeIs(2));
    EXPECT_EQ(missiles[0].targetKind, to_client::MissileTarget::kObj);
    EXPECT_EQ(missiles[0].target, flicks[0].target);
    // Counted from 0, so the lamp's 3 is 2 and the far corner's 40 is 39.
    EXPECT_EQ(std::tuple(missiles[1].startX, missiles[1].endX, missiles[1].endY), std::tuple(2, 39, 39));
    EXPECT_THAT(bob->Received<to_client::Missile>(), SizeIs(2));

    // Each missile's appearance is defined before it flies.
    std::set<uint32_t> defined;
    const to_client::AppearanceDefinition prototype{.peer = {ann->Client().clientVersion, ann->Client().clientBuild}};
    // Goes through the log in the order of arrival, so a definition that came after its missile
    // would not count.
    for (const Message& message : ann->messages) {
        if (message.type == MessageType::kAppearanceDefinition) {
            defined.insert(DecodeMessage(message.body, server::WorldWireFormat(), prototype).value().id);
        }
        if (message.type != MessageType::kMissile) continue;
        EXPECT_TRUE(defined.contains(DecodeMessage<to_client::Missile>(message.body).value().appearance));
    }
}

TEST_F(OutputTest, AnImageFollowsTheRemovalsThatTheClientIsYetToHear) {
    Run(R"(
	var/image/first = image(null, mob)
	src << first
	sleep(1)
	del first
	src << image(null, mob)
)");
    // Takes the command past its sleep, which lies between the first image and its deletion.
    Tick(2);
    std::vector<MessageType> order;
    for (const Message& message : ann->messages) {
        if (message.type == MessageType::kImage || message.type == MessageType::kImagesDeleted) {
            order.push_back(message.type);
        }
    }
    // Were the second image to take over the first one's id, a deletion told after it would remove
    // the wrong image.
    EXPECT_THAT(order, ElementsAre(MessageType::kImage, MessageType::kImagesDeleted, MessageType::kImage));
}

TEST_F(OutputTest, TheViewScanFindsWhatIsInViewAndForgetsWhatLeftIt) {
    Run(R"(
	new /obj/tall{tag = "near"}(locate(3, 2, 1))
	new /obj/tall{tag = "far"}(locate(40, 40, 1))
)",
        "\n/obj/tall/pixel_y = 100\n");
    Tick();
    server::FlushMovedSets();
    const auto idOf = [](std::string_view tag) { return server::FindTaggedValue(tag).datum; };
    server::ClientView& view = ann->Client().view;
    // The scan takes a tile counted from 0, so this is the corner at 1,1. The near obj is at 3,2
    // and is found although it is drawn 100 pixels above its tile.
    server::ClientViewScan(ann->Client(), {0, 0, 0});
    EXPECT_TRUE(view.seen.objs.Contains(idOf("near")));
    EXPECT_FALSE(view.seen.objs.Contains(idOf("far")));
    EXPECT_TRUE(view.seen.turfs.Contains(server::GetValueTurf(server::FindTaggedValue("near")).datum));

    // The chunks are coarse, but not as coarse as that.
    server::ClientViewScan(ann->Client(), {39, 39, 0});
    // The near obj is still in the set from the first scan, so the set is compacted before the
    // test asks whether it has gone.
    view.seen.Compact();
    EXPECT_TRUE(view.seen.objs.Contains(idOf("far")));
    EXPECT_FALSE(view.seen.objs.Contains(idOf("near")));
}

TEST_F(OutputTest, StatFillsThePanelThatIsShown) {
    Run("\n\ttry stat(1)\n\tcatch(var/exception/error) src << error.name\n", R"(
/mob/Stat()
	if(statpanel("Self")) stat("Health", 9)
	statpanel("Bag", list(1, 2))
)");
    // `stat` raises an error when it is called from a command and not while a stat panel is being
    // filled.
    EXPECT_EQ(ann->TakeText(), "unexpected stat\n");
    // A reference to the client's own record, so each check below sees what the request before it
    // changed.
    const server::ClientStats& stats = ann->Client().stats;
    ann->Say(to_server::StatPanel{});
    EXPECT_THAT(stats.panels, SizeIs(2));
    ann->Say(to_server::StatPanel{.name = "Bag"});
    // A list given to `statpanel` makes one line for each item, here 1 and 2.
    EXPECT_THAT(stats.lines, SizeIs(2));
    ann->Say(to_server::StatPanel{.index = 0});
    EXPECT_THAT(stats.lines, SizeIs(1));
}

// The client drops its lines when it is told of another panel or stat object, so every line of the new one must
// come again, even one that stands as it stood in the old, and none of the old is removed by its place.
TEST_F(OutputTest, AnotherPanelIsSentWholeWithoutRemovals) {
    Run("", R"(
/mob/Stat()
	if(statpanel("Pond")) stat("Water", 3)
	if(statpanel("Tools"))
		stat("Water", 3)
		stat("Spade", 1)
	if(statpanel("Shed")) stat("Water", 3)
)");
    ann->Say(to_server::StatPanel{});
    // The line "Water 3" comes first in all three panels, so a comparison by place alone would
    // wrongly leave it out. The order starts away from the first panel and repeats none.
    for (const auto& [panel, lines] : {std::pair{"Tools", 2}, {"Shed", 1}, {"Pond", 1}}) {
        ann->Say(to_server::StatPanel{.name = panel});
        const to_client::StatPanels sent = ann->Last<to_client::StatPanels>();
        EXPECT_TRUE(sent.fields & to_client::StatPanels::kShownPanel) << panel;
        EXPECT_THAT(sent.changed, SizeIs(lines)) << panel;
        EXPECT_THAT(sent.removed, IsEmpty()) << panel;
    }
}

// What a player was last told of his stat panel must give way to a deletion and to a map that shrinks, and what went
// from under a line is told again.
TEST_F(OutputTest, AShrinkingMapLeavesTheStatPanelNamingOnlyWhatIsLeft) {
    host.Start(R"(
/world/maxx = 10
/world/maxy = 10
var/obj/pet
/world/New()
	pet = new /obj(locate(8, 1, 1))
/mob/Login()
	loc = locate(key == "Ann" ? 9 : 3, 10, 1)
/mob/Stat()
	stat("Pet", pet)
/client/Command()
	world.maxx = 5
)");
    ann.emplace().LogIn("Ann");
    bob.emplace().LogIn("Bob");
    // Lets the first stat panel go out, so that there is a record for the shrinking map to upset.
    Tick(8);
    ASSERT_EQ(bob->Client().stats.sent.lines.size(), 1u);
    // The width drops to 5, which takes away Ann's turf at x = 9 and the pet's at x = 8. Bob's at
    // x = 3 stays.
    ann->Type("");
    EXPECT_FALSE(ann->IsConnected()) << "her mob went with its turf";

    const Value place = server::GetValueLoc(bob->Client().mob.Get());
    // Worked out from the new extent, because a turf's number depends on the size of the map.
    EXPECT_EQ(place, server::MakeTurfValue(server::world.map.extent.IdOf({2, 9, 0})));
    // Clears the log so that only what follows the change is counted.
    bob->messages.clear();
    Tick(8);
    const std::vector<to_client::StatPanels> sent = bob->Received<to_client::StatPanels>();
    // One message in eight ticks: the correction is sent once and then not repeated.
    ASSERT_THAT(sent, SizeIs(1));
    EXPECT_TRUE(sent[0].fields & to_client::StatPanels::kLocation) << "the turf has another number";
    // Bob's line named the pet, which is gone, so the line is sent again under the same name.
    ASSERT_THAT(sent[0].changed, SizeIs(1));
    EXPECT_EQ(sent[0].changed[0].name, "Pet");
    EXPECT_EQ(bob->Client().stats.sent.location.Get(), place);
}

}  // namespace
}  // namespace orvak::test
