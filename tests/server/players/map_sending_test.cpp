#include "server/players/map/map_sending.h"

#include <memory>
#include <set>

#include "icons/effects/effect_records.h"
#include "net/protocol/appearance_message.h"
#include "net/protocol/handshake.h"
#include "net/protocol/map_messages.h"
#include "server/players/hosted_world.h"
#include "support/debug_recorder.h"
#include "utils/bytes/checksums.h"
#include "utils/resources/rsc_table.h"
#include "utils/strings/text_functions.h"

namespace orvak::test {
namespace {

using namespace testing;
using namespace to_client;

// On a map of 20 by 15 the whole world fits in the window, so a cell has the same index in the
// window as on the map. Positions here count from 1 while the messages count from 0: the mob at
// 5,5 is sent as 4,4 and the thing beside it has x 5.
constexpr std::string_view kWorld = R"(
/world/maxx = 20
/world/maxy = 15
/turf/icon_state = "floor"
/area/icon_state = "room"
/obj/thing/icon_state = "thing"
/mob/icon_state = "player"
/mob/Login()
	..()
	loc = locate(5, 5, 1)
	new /obj/thing(locate(6, 5, 1))
/client/Command(line)
	switch(line)
		if("east") mob.Move(get_step(mob, EAST), EAST)
		if("many") for(var/i in 1 to 300) new /obj/thing(mob.loc)
		if("screen") for(var/i in 1 to 100) { var/obj/o = new; o.screen_loc = "1,1"; screen += o }
		if("sparks") { var/obj/o = new /obj/thing(locate(7, 5, 1)); o.particles = new /particles{width = 100; count = 5; lifespan = 10; icon_state = "spark"} }
		if("render") { var/obj/far = new /obj/thing(locate(19, 14, 1)); src.RenderIcon(far) }
		if("fewer") mob:lines = 2
		if("change") mob:health = 7
		if("spin") animate(locate(/obj/thing), alpha = 0, time = 10, loop = -1)
		if("stop") animate(locate(/obj/thing))
		if("glow") { var/image/i = image(null, mob); src << i; animate(i, alpha = 100, time = 5) }
		if("dim") for(var/image/i in images) i.alpha = 50
		if("red") color = "#ff0000"
		if("turn") for(var/obj/o in locate(7, 5, 1)) o.dir = WEST
		if("wider") for(var/obj/o in locate(7, 5, 1)) o.particles:width = 200
		if("hide") mob.loc = null
		if("out") mob.loc = locate(5, 5, 1)
		if("bag") mob:bag = 1
		if("renderarea") { var/area/far/a = new; src.RenderIcon(a) }
		if("clear") for(var/obj/thing/o in world) del o
		if("watch") statobj = locate(/obj/thing)
		if("flood") mob:flood = 1
		if("plain") new /obj/thing(locate(8, 5, 1))
		if("two") for(var/i in 1 to 2) { var/obj/o = new; o.screen_loc = "1,1"; screen += o }
		if("swap") { var/obj/first = screen[1]; screen -= first; screen += first }
		if("stepper") { var/obj/o = new /obj/thing(locate(8, 5, 1)); o.step_size = 8 }
		if("paint") { var/turf/t = locate(7, 6, 1); t.icon_state = "paved" }
		if("blink")
			for(var/i in 1 to 40)
				var/image/shown = image(null, mob)
				src << shown
				if(i % 2) images -= shown
/area/far/icon_state = "far"
/mob/var/health = 5
/mob/var/lines = 3
/mob/var/bag = 0
/mob/var/flood = 0
/mob/Stat()
	if(flood) for(var/i in 1 to 65536) stat("n", i)
	if(bag) stat("Bag", list(1, 2))
	stat("Health", health)
	stat("Name", name)
	if(lines > 2) stat("Third", "three")
)";

class MapSendingTest : public HostedWorld {
protected:
    // The server must run before the player logs in. The version is put on the client after the
    // login and copied to the peer, so that the server's writing and the test's reading agree;
    // changing one without the other would make the bodies unreadable.
    void LogIn(uint32_t version = kProtocolVersion) {
        host.Start(kWorld);
        ann.emplace().LogIn("Ann");
        ann->Client().clientVersion = version;
        peer = {version, kProtocolBuild};
    }

    // The prototype picks the message type and also carries what the body alone does not tell,
    // such as the peer's version or the shape of the window. A body that cannot be decoded fails
    // the test and is left out, so the result may be shorter than the number of messages.
    template <typename Fields>
    std::vector<Fields> Decoded(Fields prototype = {}) const {
        std::vector<Fields> found;
        for (const Message& message : ann->messages) {
            if (message.type != Fields::kType) continue;
            std::optional<Fields> decoded = DecodeMessage(message.body, {}, prototype);
            EXPECT_TRUE(decoded) << "message " << ToUnderlying(message.type);
            if (decoded) found.push_back(std::move(*decoded));
        }
        return found;
    }

    size_t CountOf(MessageType type) const { return std::ranges::count(ann->messages, type, &Message::type); }

    /// Fails for every appearance that a map message names before its definition has come.
    void ExpectDefinitionsFirst() {
        // Starts empty on each call and walks the messages in the order they came. It therefore
        // has to run while the definitions of the login are still in the list, before a test
        // clears it.
        std::set<uint32_t> defined;
        const auto check = [&](uint32_t id, std::string_view where) {
            // An entry may carry no appearance at all, which needs no definition.
            if (id != kNoId) {
                EXPECT_TRUE(defined.contains(id)) << "appearance " << id << " in " << where;
            }
        };
        for (const Message& message : ann->messages) {
            const ByteView body = message.body;
            switch (message.type) {
                case MessageType::kAppearanceDefinition:
                    defined.insert(DecodeMessage(body, {}, AppearanceDefinition{.peer = peer}).value().id);
                    break;
                case MessageType::kMapWindow:
                    for (const uint32_t id : LastWindowTurfs(body)) check(id, "18");
                    break;
                case MessageType::kObjBatch: {
                    const ObjBatch batch = DecodeMessage(body, {}, ObjBatch{.peer = peer}).value();
                    for (const BatchAppearance& entry : batch.objs.looks) check(entry.appearance, "8");
                    break;
                }
                case MessageType::kEyeAndMobs: {
                    const EyeAndMobs batch = DecodeMessage(body, {}, EyeAndMobs{.peer = peer}).value();
                    for (const BatchAppearance& entry : batch.mobs.looks) check(entry.appearance, "7");
                    break;
                }
                default: break;
            }
        }
    }

    /// The turfs of a whole window, whose size message 62 gave.
    std::vector<uint32_t> LastWindowTurfs(ByteView body) const {
        // The latest geometry is used for whichever window is read, so this suits a list of
        // messages in which the window's size stays the same.
        const MapGeometry geometry = ann->Last<MapGeometry>();
        const CellWindowShape shape{geometry.buffer.width, geometry.buffer.height, geometry.map.width,
                                    geometry.map.height};
        return DecodeMessage(body, {}, MapWindow{.shape = shape}).value().turfs;
    }

    // Optional so that a test can end the session itself, close the server and log a new player in
    // for another version.
    std::optional<StandInPlayer> ann;
    // The version and build that the bodies are decoded for; tests that do not call LogIn must set
    // it themselves or pass their own.
    PeerVersion peer;
};

TEST_F(MapSendingTest, ALoginShowsTheWholeWindowTheEyeAndTheObjsInViewAfterTheirDefinitions) {
    LogIn();
    Tick(2);
    ASSERT_EQ(CountOf(MessageType::kMapWindow), 1u);
    const MapGeometry geometry = ann->Last<MapGeometry>();
    const MapWindow window = Decoded(MapWindow{.shape = {geometry.buffer.width, geometry.buffer.height,
                                                         geometry.map.width, geometry.map.height}})
                                 .at(0);
    // The window is cut to a map of 20 by 15, and every turf looks the same.
    EXPECT_EQ(window.turfs.size(), window.NewBox().width * size_t(window.NewBox().height));
    EXPECT_EQ(window.NewBox(), (CellBox{0, 0, 20, 15}));
    EXPECT_THAT(window.turfs, Each(window.turfs.at(0)));
    EXPECT_EQ(CountOf(MessageType::kCellAreas), 1u);

    const EyeAndMobs eye = Decoded(EyeAndMobs{.peer = peer}).at(0);
    EXPECT_TRUE(eye.fields.Has(EyeField::kX));
    EXPECT_EQ(std::tuple(eye.sightX, eye.sightY), std::tuple(4, 4));
    ASSERT_EQ(eye.mobs.moved.size(), 1u);
    EXPECT_EQ(eye.mobs.moved[0].key.id, ann->Client().mob.Get().datum);
    EXPECT_EQ(std::tuple(eye.mobs.moved[0].x, eye.mobs.moved[0].y, eye.mobs.moved[0].z), std::tuple(4, 4, 0));

    const ObjBatch objs = Decoded(ObjBatch{.peer = peer}).at(0);
    ASSERT_EQ(objs.objs.moved.size(), 1u);
    EXPECT_EQ(objs.objs.moved[0].x, 5);
    EXPECT_FALSE(objs.objs.more);
    ExpectDefinitionsFirst();

    // One step east: the eye moves, the window stays.
    ann->messages.clear();
    ann->Type("east");
    Tick();
    // The window already holds the whole map, so no step on it can give a reason to move the
    // window.
    EXPECT_EQ(
        CountOf(MessageType::kMapWindow) + CountOf(MessageType::kMapWindowMoved) + CountOf(MessageType::kMapLevel), 0u);
    const EyeAndMobs step = Decoded(EyeAndMobs{.peer = peer}).at(0);
    EXPECT_EQ(step.sightX, 5);
    EXPECT_EQ(step.mobs.moved.at(0).x, 5);
    // The thing did not change, and a mob's step is told by the batch of the eye and the mobs
    // alone.
    EXPECT_EQ(CountOf(MessageType::kObjBatch), 0u);
}

TEST_F(MapSendingTest, AChangedTurfInTheWindowReachesClientsOfEveryVersion) {
    // One version lies below kChangedCellsSince and the other does not, so both ways of telling
    // the change are run.
    for (const uint32_t version : {504u, kProtocolVersion}) {
        SCOPED_TRACE(version);
        LogIn(version);
        Tick(2);
        const MapGeometry geometry = ann->Last<MapGeometry>();
        ann->messages.clear();
        ann->Type("paint");
        Tick(2);
        // A cell's index is y times the map's width plus x, counted from 0: tile 7,6 becomes 5 *
        // 20 + 6 = 106.
        const uint32_t painted = 5 * 20 + 6;
        if (version < kChangedCellsSince) {
            // No message carries one cell to this client: its whole window comes again, with the new look in it.
            ASSERT_EQ(CountOf(MessageType::kMapWindow), 1u);
            const CellWindowShape shape{geometry.buffer.width, geometry.buffer.height, geometry.map.width,
                                        geometry.map.height};
            const std::vector<uint32_t> turfs =
                DecodeMessage(std::ranges::find(ann->messages, MessageType::kMapWindow, &Message::type)->body, {},
                              MapWindow{.shape = shape})
                    .value()
                    .turfs;
            // The look at the painted cell must occur once in the window, which shows both that
            // the cell has its new look and that no other turf took it.
            EXPECT_EQ(std::ranges::count(turfs, turfs.at(painted)), 1);
            EXPECT_EQ(CountOf(MessageType::kChangedCells), 0u);
        } else {
            const std::vector<ChangedCells> changed = Decoded<ChangedCells>();
            ASSERT_EQ(changed.size(), 1u);
            EXPECT_THAT(changed[0].cells, ElementsAre(painted));
            EXPECT_EQ(CountOf(MessageType::kMapWindow), 0u);
        }
        // The player goes before the server it is connected to, and the next round starts both
        // anew.
        ann.reset();
        host.CloseServer();
    }
}

/// A map wider than the window, with an obj far to the east that is drawn into the view of a mob at 5,5.
constexpr std::string_view kWideWorld = R"(
/world/maxx = 60
/world/maxy = 15
/turf/icon_state = "floor"
/obj/long/icon_state = "long"
/obj/long/pixel_x = -1120
/mob/icon_state = "player"
/mob/Login()
	..()
	loc = locate(5, 5, 1)
	new /obj/long(locate(40, 5, 1))
/client/Command(line)
	switch(line)
		if("paint") { var/turf/t = locate(40, 5, 1); t.icon_state = "paved" }
		if("jump") mob.loc = locate(30, 5, 1)
)";

TEST_F(MapSendingTest, ATurfBeyondTheWindowThatDrawsIntoTheViewIsSentAgainWhenItChangesAndLetGoWhenTheWindowTakesIt) {
    for (const uint32_t version : {504u, kProtocolVersion}) {
        SCOPED_TRACE(version);
        host.Start(kWideWorld);
        ann.emplace().LogIn("Ann");
        ann->Client().clientVersion = version;
        peer = {version, kProtocolBuild};
        Tick(2);
        // Tile 40,5 on a map 60 wide is 4 * 60 + 39 = 279. The obj on it is shifted west by 1120
        // pixels, which is 35 tiles of 32, so it is drawn at column 5, where the mob stands.
        const uint32_t far = 4 * 60 + 39;
        EXPECT_THAT(ann->Client().map.farTurfs, Contains(far));
        std::vector<SpanTurfs> spans = Decoded<SpanTurfs>();
        ann->messages.clear();
        ann->Type("paint");
        Tick(2);
        // A client without single changed cells is sent the span again that holds the turf.
        if (version < kChangedCellsSince) {
            spans = Decoded<SpanTurfs>();
            ASSERT_EQ(spans.size(), 1u);
            EXPECT_EQ(spans[0].spans.size(), 1u);
        } else {
            const std::vector<ChangedCells> changed = Decoded<ChangedCells>();
            ASSERT_EQ(changed.size(), 1u);
            EXPECT_THAT(changed[0].cells, ElementsAre(far));
        }

        // A window that comes to hold the turf lets it go as one beyond it, in the same update.
        ann->messages.clear();
        ann->Type("jump");
        Tick();
        // Whether the window is shifted or sent whole does not matter here, as long as just one of
        // the two happens.
        EXPECT_EQ(CountOf(MessageType::kMapWindowMoved) + CountOf(MessageType::kMapWindow), 1u);
        ASSERT_EQ(CountOf(MessageType::kMapUpdate), 1u);
        const CellMarks marks = Decoded<CellMarks>().at(0);
        ASSERT_EQ(marks.groups.size(), 1u);
        // The mark for column 39, which is tile 40 of the script, is taken off. If it stayed, the
        // client would hold the turf twice, in its window and as one beyond it.
        EXPECT_EQ(marks.groups[0].mode, CellMarks::kClear);
        ASSERT_EQ(marks.groups[0].spans.size(), 1u);
        EXPECT_EQ(marks.groups[0].spans[0].first.x, 39);
        // The server's own list has to agree with what the client was told.
        EXPECT_TRUE(ann->Client().map.farTurfs.empty());
        ann.reset();
        host.CloseServer();
    }
}

TEST_F(MapSendingTest, AnEyeThatStepsByPixelsGlidesByItsStepOrIsMarkedForOlderClients) {
    for (const uint32_t version : {510u, kProtocolVersion}) {
        SCOPED_TRACE(version);
        // The lines are added at the end of the world's text, so this mob has a step of 4 pixels
        // and a different glide of 2, and the test can tell which one was sent.
        host.Start(StrCat(kWorld, "\n/mob/step_size = 4\n/mob/glide_size = 2\n"));
        ann.emplace().LogIn("Ann");
        ann->Client().clientVersion = version;
        peer = {version, kProtocolBuild};
        Tick(2);
        ann->messages.clear();
        ann->Type("east");
        Tick();
        const std::vector<EyeAndMobs> eyes = Decoded(EyeAndMobs{.peer = peer});
        ASSERT_FALSE(eyes.empty());
        const EyeAndMobs& eye = eyes.back();
        if (version < 511) {
            // Of the three bits in the mask only 0x400 may be set. The older client gets the mob's
            // own glide size with this mark, while from 511 on the glide is the step size itself.
            EXPECT_EQ(eye.viewerFlags & 0xC400, 0x400u);
            EXPECT_EQ(eye.glide, 2.0f);
        } else {
            EXPECT_EQ(eye.glide, 4.0f);
        }
        ann.reset();
        host.CloseServer();
    }
}

// The client places a box from the tile that the batch gives and the offsets within it, so the bounds are sent as the
// world holds them and a step to the next tile sends none.
TEST_F(MapSendingTest, BoundsGoAsTheOffsetWithinTheTileAndAStepDoesNotSendThemAgain) {
    host.Start(StrCat(kWorld, "\n/mob/bound_x = 8\n/mob/bound_width = 48\n"));
    ann.emplace().LogIn("Ann");
    peer = {kProtocolVersion, kProtocolBuild};
    Tick(2);
    const EyeAndMobs first = Decoded(EyeAndMobs{.peer = peer}).at(0);
    ASSERT_EQ(first.mobs.bounds.size(), 1u);
    const BatchBounds& bounds = first.mobs.bounds[0];
    // The x of 8 and the width of 48 are those of the script, the rest are defaults. A box
    // measured from the map's edge would have an x of 4 * 32 + 8 = 136 instead.
    EXPECT_EQ(std::tuple(bounds.x, bounds.y, bounds.width, bounds.height), std::tuple(8, 0, 48, 32));
    EXPECT_EQ(first.mobs.moved.at(0).x, 4);

    ann->messages.clear();
    ann->Type("east");
    Tick();
    const EyeAndMobs step = Decoded(EyeAndMobs{.peer = peer}).at(0);
    EXPECT_EQ(step.mobs.moved.at(0).x, 5);
    // The offsets within the tile are the same after the step, so the new position is enough for
    // the client to place the box.
    EXPECT_TRUE(step.mobs.bounds.empty());
}

TEST_F(MapSendingTest, ThreeHundredObjsComeInTwoBatchesOfOneUpdate) {
    for (const uint32_t version : {kProtocolVersion, 510u}) {
        SCOPED_TRACE(version);
        LogIn(version);
        Tick(2);
        ann->messages.clear();
        ann->Type("many");
        Tick();
        const std::vector<ObjBatch> batches = Decoded(ObjBatch{.peer = peer});
        // A batch takes 250 moved objs, so 300 are split into 250 and 50.
        ASSERT_EQ(batches.size(), 2u);
        EXPECT_EQ(batches[0].objs.moved.size(), 250u);
        EXPECT_EQ(batches[0].objs.looks.size(), 250u);
        // The flag says that another batch of the same update follows, so it is set on the first
        // and clear on the last.
        EXPECT_TRUE(batches[0].objs.more);
        EXPECT_EQ(batches[1].objs.moved.size(), 50u);
        EXPECT_FALSE(batches[1].objs.more);
        // A full section of moves makes the later sections list the same records.
        EXPECT_EQ(batches[0].objs.steps.size(), 250u);
        // The version without this section gets none of it, even though the batch is full.
        EXPECT_EQ(batches[0].objs.visContents.size(), version >= kLevelsSince ? 250u : 0u);
        ann.reset();
        host.CloseServer();
    }
}

TEST_F(MapSendingTest, ANewObjIsSentTheFieldsThatDifferFromWhatTheClientAssumes) {
    struct Case {
        std::string_view command;
        // How many entries the section of steps should have for the one new obj.
        size_t steps;
    };
    // A plain obj has the default step and is listed without one; an obj with a step size of 8
    // differs from the default and needs its entry.
    for (const Case& test : {Case{"plain", 0}, Case{"stepper", 1}}) {
        SCOPED_TRACE(test.command);
        LogIn();
        Tick(2);
        ann->messages.clear();
        ann->Type(test.command);
        Tick();
        const std::vector<ObjBatch> batches = Decoded(ObjBatch{.peer = peer});
        ASSERT_EQ(batches.size(), 1u);
        const MovableChanges& objs = batches[0].objs;
        // Its place, chain, direction, appearance and offsets always; bounds and steps only when not the defaults.
        EXPECT_EQ(objs.moved.size(), 1u);
        EXPECT_EQ(objs.turned.size(), 1u);
        EXPECT_EQ(objs.looks.size(), 1u);
        EXPECT_EQ(objs.offsets.size(), 1u);
        EXPECT_EQ(objs.bounds.size(), 0u);
        ASSERT_EQ(objs.steps.size(), test.steps);
        if (test.steps != 0) {
            EXPECT_EQ(objs.steps[0].size, 8.0f);
        }
        // With a single obj the batch is far from full, so this section is not made to repeat the
        // moved records as it is in a batch of 250.
        EXPECT_EQ(objs.visContents.size(), 0u);
        ann.reset();
        host.CloseServer();
    }
}

TEST_F(MapSendingTest, ABusyLinkHoldsTheLaterBatchesBackAndObjsNeverSentLeaveUntold) {
    LogIn();
    Tick(2);
    // The batches of one update whose first batch leaves the link busy: the rest wait.
    const auto busyUpdate = [&] {
        // Leaves 50 of the 300 new objs unsent and returns the positions of those that did go. The
        // link is free again on return, so the next tick can send what was held back.
        ann->messages.clear();
        // The link turns busy while the first batch is being delivered, before the sender comes to
        // the second. The flag is only ever added to here, so later messages of other types do not
        // free the link.
        ann->onMessage = [&](const Message& message) { ann->isBusy |= message.type == MessageType::kObjBatch; };
        ann->Type("many");
        Tick();
        ann->onMessage = nullptr;
        ann->isBusy = false;
        const std::vector<ObjBatch> batches = Decoded(ObjBatch{.peer = peer});
        EXPECT_EQ(batches.size(), 1u);
        // The positions are returned by value, because the caller clears the messages before it
        // compares them.
        return batches.empty() ? std::vector<BatchPosition>() : batches[0].objs.moved;
    };
    // Collects one section from each batch received. The type of the section is taken from a call
    // on an empty batch, so the same code serves lists of keys and lists of positions.
    const auto received = [&](auto section) {
        std::vector<decltype(section(ObjBatch().objs))> found;
        for (const ObjBatch& batch : Decoded(ObjBatch{.peer = peer})) found.push_back(section(batch.objs));
        return found;
    };
    // These return copies: the batches that they read from are temporary and are gone once the
    // loop in the caller ends.
    const auto gone = [](const MovableChanges& changes) { return changes.gone; };
    const auto moved = [](const MovableChanges& changes) { return changes.moved; };

    {
        SCOPED_TRACE("objs deleted before they were sent");
        const std::vector<BatchPosition> sent = busyUpdate();
        EXPECT_EQ(sent.size(), 250u);
        ann->messages.clear();
        // The objs are deleted before any tick could send the 50 that wait, so the update has both
        // sent and unsent objs to leave out.
        ann->Type("clear");
        Tick();
        std::vector<BatchKey> told;
        // The keys may be spread over several batches, so they are joined before they are counted.
        for (const std::vector<BatchKey>& keys : received(gone)) told.insert(told.end(), keys.begin(), keys.end());
        // The 250 sent and the obj of the login; none of the 50 that the client never heard of.
        EXPECT_EQ(told.size(), 251u);
        for (const BatchPosition& position : sent) EXPECT_THAT(told, Contains(position.key));
    }
    {
        SCOPED_TRACE("objs held back go with the next update");
        // The block above deleted every thing, so this update starts with 300 new ones and again
        // sends the first 250.
        EXPECT_EQ(busyUpdate().size(), 250u);
        ann->messages.clear();
        Tick();
        size_t count = 0;
        for (const std::vector<BatchPosition>& positions : received(moved)) count += positions.size();
        // Only the remaining 50 are described: 300 less the 250 that the client has already been
        // told of.
        EXPECT_EQ(count, 50u);
    }
}

TEST_F(MapSendingTest, ScreenObjectsGoInMessagesOfAboutAThousandBytes) {
    LogIn();
    Tick(2);
    ann->messages.clear();
    ann->Type("screen");
    Tick();
    const std::vector<ScreenObjects> screens = Decoded<ScreenObjects>();
    // Two messages at least, since a single one would mean that no limit on the size was applied.
    ASSERT_GE(screens.size(), 2u);
    size_t added = 0;
    for (const ScreenObjects& screen : screens) added += screen.edits.size();
    // The split must neither lose an object nor add one twice.
    EXPECT_EQ(added, 100u);
    for (const Message& message : ann->messages) {
        if (message.type == MessageType::kScreenObjects) {
            EXPECT_LT(message.body.size(), 1100u);
        }
    }
}

TEST_F(MapSendingTest, ScreenObjectsThatABusyLinkHoldsBackFollowOnceItIsFree) {
    LogIn();
    Tick(2);
    ann->messages.clear();
    // The first message makes the link busy as it arrives, so the rest of the hundred has to wait.
    ann->onMessage = [&](const Message& message) { ann->isBusy |= message.type == MessageType::kScreenObjects; };
    ann->Type("screen");
    Tick();
    ann->onMessage = nullptr;
    ann->isBusy = false;
    std::vector<ScreenObjects> screens = Decoded<ScreenObjects>();
    ASSERT_EQ(screens.size(), 1u);
    size_t added = screens[0].edits.size();
    EXPECT_LT(added, 100u);
    ann->messages.clear();
    Tick();
    screens = Decoded<ScreenObjects>();
    for (const ScreenObjects& screen : screens) {
        for (const ScreenEdit& edit : screen.edits) {
            // The second update goes on where the first stopped: it holds additions only, and does
            // not take away or replace what the client has.
            EXPECT_EQ(edit.op, ScreenEdit::kAdd);
            ++added;
        }
    }
    // Each object is added once.
    EXPECT_EQ(added, 100u);
}

TEST_F(MapSendingTest, AScreenObjectThatMovesToTheEndOfTheScreenGoesThereOnTheClient) {
    LogIn();
    Tick(2);
    // The two objects must be on the client's screen before the swap, or there would be nothing to
    // take away.
    ann->Type("two");
    Tick();
    ann->messages.clear();
    ann->Type("swap");
    Tick();
    const std::vector<ScreenObjects> screens = Decoded<ScreenObjects>();
    ASSERT_EQ(screens.size(), 1u);
    // The first goes from the front and comes again at the end; the second stays.
    ASSERT_EQ(screens[0].edits.size(), 2u);
    EXPECT_EQ(screens[0].edits[0].op, ScreenEdit::kRemove);
    // An edit names the place in the client's list at the time it is applied. The list of first
    // and second loses place 0, and the addition then puts the first behind the second.
    EXPECT_EQ(screens[0].edits[0].position, 0u);
    EXPECT_EQ(screens[0].edits[1].op, ScreenEdit::kAdd);
}

TEST_F(MapSendingTest, AStatPanelSendsOnlyTheLinesThatChanged) {
    LogIn();
    Tick(2);
    const std::vector<StatPanels> first = Decoded<StatPanels>();
    ASSERT_FALSE(first.empty());
    // The first panel has nothing to compare with, so all three lines of the stat proc count as
    // changed: Health, Name and Third.
    EXPECT_EQ(first.back().changed.size(), 3u);
    EXPECT_EQ(first.back().changed.at(2).value.text, "three");

    // Types the command and asks for new stats in the next tick through the flag, then returns the
    // panels of that tick alone.
    const auto refresh = [&](std::string_view command) {
        ann->messages.clear();
        ann->Type(command);
        ann->Client().updateFlags.Set(server::ClientUpdate::kStats);
        Tick();
        return Decoded<StatPanels>();
    };
    const std::vector<StatPanels> changed = refresh("change");
    ASSERT_EQ(changed.size(), 1u);
    ASSERT_EQ(changed[0].changed.size(), 1u);
    // Only Health went from 5 to 7. The line is sent with its position 0, and the two unchanged
    // lines stay out of the message.
    EXPECT_EQ(std::tuple(changed[0].changed[0].name, changed[0].changed[0].position, changed[0].removed.size()),
              std::tuple("Health", 0, 0u));

    const std::vector<StatPanels> fewer = refresh("fewer");
    ASSERT_EQ(fewer.size(), 1u);
    EXPECT_EQ(fewer[0].changed.size(), 0u);
    // With lines at 2 the third line is no longer written, so its position, counted from 0, is
    // reported as removed.
    EXPECT_THAT(fewer[0].removed, ElementsAre(2));
    // When no line changed there is no message at all, not even an empty one.
    EXPECT_TRUE(refresh("").empty());
}

TEST_F(MapSendingTest, TheStatListReportsWhatItCannotTellTheClient) {
    LogIn();
    Tick(2);
    // Must exist before the first refresh so that it catches the text which that refresh writes.
    // Taking the text empties it, so each later check sees only what was added since.
    DebugRecorder debug;
    // Ticks until a panel arrives, but no more than 20 times. The first tick is always made, and a
    // refresh that changes nothing uses all 20.
    const auto refresh = [&](std::string_view command) {
        ann->messages.clear();
        ann->Type(command);
        ann->Client().updateFlags.Set(server::ClientUpdate::kStats);
        // A stat proc of 65536 lines may be given way in a slow build, and finish in a later tick.
        for (int tick = 0; tick < 20 && (tick == 0 || Decoded<StatPanels>().empty()); ++tick) Tick();
        return Decoded<StatPanels>();
    };
    // Lines past what a message can count are dropped, and said so once.
    const std::vector<StatPanels> flooded = refresh("flood");
    ASSERT_EQ(flooded.size(), 1u);
    // The flood writes 65536 lines and the three usual ones follow, 65539 in all, of which the
    // message takes the first 65535.
    EXPECT_EQ(flooded[0].changed.size(), 65535u);
    EXPECT_EQ(debug.Take(), "Maximum number of stats exceeded (65535)\n");
    // The lines are still too many, but the report is not repeated.
    refresh("");
    EXPECT_EQ(debug.Take(), "");

    // A new stat object starts the lines afresh: those that went are not announced, only noted.
    const std::vector<StatPanels> watched = refresh("watch");
    ASSERT_EQ(watched.size(), 1u);
    // The 65535 old lines are not listed as removed; their number goes only into the debug text.
    EXPECT_TRUE(watched[0].removed.empty());
    EXPECT_EQ(debug.Take(), "Garbage in the server stat list (65535)\n");
}

TEST_F(MapSendingTest, AParticleSetIsDescribedFromItsVarsWhateverThreadSendsTheMap) {
    for (const std::string_view threads : {"0", "4"}) {
        SCOPED_TRACE(threads);
        // The same checks run without map threads and with four of them, and must give the same
        // record.
        host.Start(kWorld, {"-map-threads", std::string(threads)});
        // The players are held by pointer, so their addresses do not change when the vector grows.
        std::vector<std::unique_ptr<StandInPlayer>> players;
        for (const char* key : {"Ann", "Bob"}) players.emplace_back(std::make_unique<StandInPlayer>())->LogIn(key);
        Tick(2);
        players[0]->messages.clear();
        players[0]->Type("sparks");
        Tick();
        std::optional<ParticleSetRecord> sparks;
        for (const Message& message : players[0]->messages) {
            if (message.type != MessageType::kObjBatch) continue;
            // This test logs its players in without the fixture's LogIn, so the peer is written
            // out here.
            const ObjBatch batch = DecodeMessage(message.body, {}, ObjBatch{.peer = {515, 1613}}).value();
            for (const BatchParticles& entry : batch.objs.particles) {
                // An entry can also say that an obj has no particle set, and then there is no
                // record to read.
                if (entry.set == kNoId) continue;
                ByteReader record(entry.record);
                sparks = ReadParticleSetRecord(record, kProtocolBuild);
            }
        }
        ASSERT_TRUE(sparks);
        // The width and the count are plain fields of the record, whereas the lifespan and the
        // icon state come as named generators in its list of vars.
        EXPECT_EQ(std::tuple(sparks->width, sparks->count), std::tuple(100, 5));
        ASSERT_EQ(sparks->vars.size(), 2u);
        EXPECT_EQ(sparks->vars[0].name, FixedName::kLifespan);
        EXPECT_EQ(sparks->vars[0].generator->A<float>(), 10);
        EXPECT_EQ(sparks->vars[1].generator->A<WeightedTexts>().at(0).item, "spark");
        players.clear();
        host.CloseServer();
    }
}

// Images that come and go leave gaps in each client's list of them, which the map workers pass over: closing them up
// would take blocks from the world's pools, which the workers share with no lock.
TEST_F(MapSendingTest, TheMapWorkersWalkImagesThatComeAndGoWithoutChangingTheWorldsPools) {
    host.Start(kWorld, {"-map-threads", "4"});
    std::vector<std::unique_ptr<StandInPlayer>> players;
    // With 64 clients and only four threads, the workers have many image lists to walk in each
    // tick.
    for (int player = 0; player < 64; ++player) {
        players.emplace_back(std::make_unique<StandInPlayer>())->LogIn("P" + std::to_string(player));
    }
    for (int round = 0; round < 40; ++round) {
        for (const std::unique_ptr<StandInPlayer>& player : players) player->Type("blink");
        Tick();
    }
    for (const std::unique_ptr<StandInPlayer>& player : players) {
        // A blink shows 40 images and takes back the odd ones, so 20 stay and 20 gaps are left.
        // After 40 rounds 800 must remain, which shows that passing over the gaps lost none of the
        // others.
        EXPECT_EQ(player->Client().images.Size(), 40u * 20);
    }
}

TEST_F(MapSendingTest, AnAnimationGoesToThoseWhoSeeItsAtomAfterTheAtom) {
    LogIn();
    Tick(2);
    ann->messages.clear();
    ann->Type("spin");
    // The steps wait for the tick, because a client may have to be told of the obj itself first.
    EXPECT_EQ(CountOf(MessageType::kAnimationSteps), 0u);
    Tick();
    // The login made just one obj in view, so the first record the client has is the one that
    // spins.
    const uint32_t thing = server::GetObj(ann->Client().map.objs.records.at(0).id)->Id();
    const std::vector<AnimationSteps> spun = Decoded(AnimationSteps{.peer = peer});
    ASSERT_EQ(spun.size(), 1u);
    EXPECT_EQ(std::tuple(spun[0].target, spun[0].id, spun[0].replaces), std::tuple(AnimationSteps::kObj, thing, true));
    ASSERT_EQ(spun[0].steps.size(), 1u);
    // A loop count of -1, which means without end, arrives as the largest unsigned number.
    EXPECT_EQ(std::tuple(spun[0].steps[0].duration, spun[0].steps[0].loops), std::tuple(10.0f, UINT32_MAX));
    // The new look is defined before the step names it.
    const auto defines = [&](const Message& message) {
        return message.type == MessageType::kAppearanceDefinition &&
               DecodeMessage(message.body, {}, AppearanceDefinition{.peer = peer}).value().id == spun[0].steps[0].to;
    };
    // Compares places in the list of messages. If the definition were missing, the search would
    // give the end of the list, which is not before the steps, and the check would fail.
    EXPECT_LT(std::ranges::find_if(ann->messages, defines),
              std::ranges::find(ann->messages, MessageType::kAnimationSteps, &Message::type));

    // Somebody who comes later meets the obj with its animation, after the batch that describes it.
    StandInPlayer bob;
    bob.LogIn("Bob");
    Tick(2);
    const auto first = [&](MessageType type) { return std::ranges::find(bob.messages, type, &Message::type); };
    // Has to come before the comparison below: with no steps sent, the search would give the end,
    // and any batch at all would count as earlier.
    ASSERT_NE(first(MessageType::kAnimationSteps), bob.messages.end());
    EXPECT_LT(first(MessageType::kObjBatch), first(MessageType::kAnimationSteps));

    // Stopping it sends no steps.
    ann->messages.clear();
    ann->Type("stop");
    Tick();
    const std::vector<AnimationSteps> stopped = Decoded(AnimationSteps{.peer = peer});
    ASSERT_EQ(stopped.size(), 1u);
    // The stop is still announced, as a message whose list of steps is empty, so that the client
    // ends what it is playing.
    EXPECT_TRUE(stopped[0].steps.empty());

    // An image's animation goes at once.
    ann->messages.clear();
    ann->Type("glow");
    // No tick is made here, so the message can only have been sent while the command ran.
    const std::vector<AnimationSteps> glow = Decoded(AnimationSteps{.peer = peer});
    ASSERT_EQ(glow.size(), 1u);
    EXPECT_EQ(glow[0].target, AnimationSteps::kImage);
}

TEST_F(MapSendingTest, AChangedImageAndTheClientsOwnAppearanceGoAtOnceAfterTheirDefinitions) {
    LogIn();
    Tick(2);
    const std::vector<ClientAppearance> owner = Decoded<ClientAppearance>();
    // The login sends the client's own appearance once, which is the value to compare with after
    // the colour changes.
    ASSERT_EQ(owner.size(), 1u);
    EXPECT_EQ(owner[0].appearance, ann->Client().appearance);

    // The image is made and shown first and its messages are dropped, so that what follows comes
    // from the change of alpha alone.
    ann->Type("glow");
    ann->messages.clear();
    ann->Type("dim");
    const std::vector<ImageChanged> changed = Decoded<ImageChanged>();
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].loc.id, ann->Client().mob.Get().datum);
    // The appearance that the message names must be among those the server counts as known to this
    // client, or the client could not draw it.
    EXPECT_TRUE(ann->Client().knownAppearances.Contains(Value{ValueTag::kAppearance, changed[0].appearance}));

    ann->messages.clear();
    ann->Type("red");
    const std::vector<ClientAppearance> red = Decoded<ClientAppearance>();
    ASSERT_EQ(red.size(), 1u);
    EXPECT_NE(red[0].appearance, owner[0].appearance);
    // The new colour gives a look that the client has not met, so its definition has to be the
    // very first message.
    ASSERT_EQ(ann->messages.at(0).type, MessageType::kAppearanceDefinition);
    EXPECT_EQ(DecodeMessage(ann->messages[0].body, {}, AppearanceDefinition{.peer = peer}).value().id,
              red[0].appearance);
}

TEST_F(MapSendingTest, AClientBeforeAnimationsGetsNone) {
    // Apart from the version this is the same command and tick that bring steps to a newer client.
    LogIn(499);
    Tick(2);
    ann->Type("spin");
    Tick();
    EXPECT_EQ(CountOf(MessageType::kAnimationSteps), 0u);
}

TEST_F(MapSendingTest, AParticleSetGoesAgainOnlyWhenItChanges) {
    LogIn();
    Tick(2);
    ann->Type("sparks");
    Tick();
    // Counts the entries that name a set. An entry that only says there is none is passed over.
    const auto particleSets = [&] {
        size_t count = 0;
        for (const ObjBatch& batch : Decoded(ObjBatch{.peer = peer})) {
            count += std::ranges::count_if(batch.objs.particles, [](const auto& entry) { return entry.set != kNoId; });
        }
        return count;
    };
    ASSERT_EQ(particleSets(), 1u);
    // Turning the obj leaves its particle set as it was, so no record follows. Changing the width
    // touches the set and not the obj, and still has to bring the record again.
    for (const auto& [command, sets] : {std::pair("turn", 0u), std::pair("wider", 1u)}) {
        SCOPED_TRACE(command);
        ann->messages.clear();
        ann->Type(command);
        Tick();
        EXPECT_EQ(particleSets(), sets);
    }
}

TEST_F(MapSendingTest, AnAreaThatTheClientKnowsIsNotSentAgainWhenItComesBackToTheMap) {
    LogIn();
    Tick(2);
    // The whole map of 20 by 15 is in the window.
    const CellAreas whole{.cellCount = 20 * 15};
    // All 300 cells lie in one area, so one description covers the map. The decoder needs the
    // number of cells from the prototype.
    ASSERT_EQ(Decoded(whole).at(0).areas.value().size(), 1u);
    ann->messages.clear();
    ann->Type("hide");
    Tick();
    // Off the map the mob has no cells to be shown, and this message takes the place of the
    // window's areas.
    ASSERT_EQ(CountOf(MessageType::kAreaMobs), 1u);
    ann->messages.clear();
    ann->Type("out");
    Tick();
    const std::vector<CellAreas> back = Decoded(whole);
    ASSERT_EQ(back.size(), 1u);
    // The cells get their areas again, but the list of descriptions is empty because the client
    // kept the one it had.
    EXPECT_THAT(back[0].areas.value(), IsEmpty());
    // The server's record of what the client knows has outlived the time off the map and was not
    // doubled on the return.
    EXPECT_EQ(ann->Client().map.areas.records.size(), 1u);
}

TEST_F(MapSendingTest, AnOlderClientGetsAStatListWithoutItsItemsAndAStatPanelWithoutItsKind) {
    // Runs a whole session for one version and returns the raw stats body, or an empty one if no
    // stats came. The body is copied out before the player goes, since the message belongs to the
    // player.
    const auto statBody = [&](uint32_t version, bool withBag = true) {
        LogIn(version);
        if (withBag) ann->Type("bag");
        ann->Client().updateFlags.Set(server::ClientUpdate::kStats);
        Tick(2);
        const auto found = std::ranges::find(ann->messages, MessageType::kStats, &Message::type);
        std::vector<uint8_t> body = found == ann->messages.end() ? std::vector<uint8_t>() : found->body;
        ann.reset();
        host.CloseServer();
        return body;
    };
    // Before 507 the list is its tag alone; from 507 on, a count and two numbers follow it.
    for (const uint32_t version : {506u, 507u}) {
        SCOPED_TRACE(version);
        const std::vector<uint8_t> body = statBody(version);
        const std::string_view text(reinterpret_cast<const char*>(body.data()), body.size());
        // The length is given because the text holds a zero byte, at which a plain string would
        // end. The name, its closing zero and the tag of the list make five bytes.
        const size_t bag = text.find(std::string_view("Bag\0\x0f", 5));
        ASSERT_NE(bag, text.npos);
        // The two bytes behind the tag tell the layouts apart: for the newer client they are the
        // count of 2 items, low byte first.
        EXPECT_EQ(text.substr(bag + 5, 2),
                  version < kCountedListsSince ? std::string_view("\0\0", 2) : std::string_view("\2\0", 2));
    }
    // The bag is left out here, so only the three plain lines are sent, and they must be readable
    // by the rules of a version as old as 292.
    const std::vector<uint8_t> old = statBody(292, false);
    const std::optional<StatPanels> read = DecodeMessage(old, {}, StatPanels{.peer = {292, 0}});
    ASSERT_TRUE(read);
    ASSERT_EQ(read->changed.size(), 3u);
    EXPECT_EQ(read->changed[0].name, "Health");
}

TEST_F(MapSendingTest, ARenderRequestFollowsTheDescriptionOfItsObject) {
    // The second round adds a view of -1 to the world. There the request must still go out, but no
    // description is expected before it.
    for (const std::string_view view : {"", "\n/world/view = -1"}) {
        SCOPED_TRACE(view);
        host.Start(StrCat(kWorld, view));
        ann.emplace().LogIn("Ann");
        Tick(2);
        ann->messages.clear();
        ann->Type("render");
        // The request is held until the tick, since the obj it names was made in the same command
        // and the client does not know it yet.
        EXPECT_EQ(CountOf(MessageType::kRender), 0u);
        Tick();
        const auto render = std::ranges::find(ann->messages, MessageType::kRender, &Message::type);
        ASSERT_NE(render, ann->messages.end());
        const uint32_t far = DecodeMessage<Render>(render->body).value().object.datum;
        if (view.empty()) {
            const auto described = std::ranges::find_if(ann->messages, [&](const Message& message) {
                if (message.type != MessageType::kObjBatch) return false;
                const ObjBatch batch = DecodeMessage(message.body, {}, ObjBatch{.peer = {515, 1613}}).value();
                return std::ranges::any_of(batch.objs.moved, [&](const auto& entry) { return entry.key.id == far; });
            });
            // If no batch described the obj, the search would give the end of the list, which does
            // not come before the request.
            EXPECT_LT(described, render);
        }
        ann.reset();
        host.CloseServer();
    }
}

TEST_F(MapSendingTest, ARenderRequestOfAnAreaFollowsTheDescriptionOfTheArea) {
    LogIn();
    Tick(2);
    ann->messages.clear();
    // The new area has no turf on the map, so the client would not learn of it through the cells
    // of its window.
    ann->Type("renderarea");
    Tick();
    const auto render = std::ranges::find(ann->messages, MessageType::kRender, &Message::type);
    ASSERT_NE(render, ann->messages.end());
    const uint32_t area = DecodeMessage<Render>(render->body).value().object.datum;
    const auto described = std::ranges::find_if(ann->messages, [&](const Message& message) {
        if (message.type != MessageType::kChangedCells) return false;
        // The looks are copied out of the decoded message, which is temporary and gone at the end
        // of this statement.
        const std::optional<std::vector<IdAndAppearance>> looks = DecodeMessage<ChangedCells>(message.body)->areaLooks;
        return looks && std::ranges::any_of(*looks, [&](const IdAndAppearance& look) {
                   // An entry without an appearance does not describe the area, so it does not
                   // count.
                   return look.id == area && look.appearance != kNoId;
               });
    });
    EXPECT_LT(described, render);
}

}  // namespace
}  // namespace orvak::test
