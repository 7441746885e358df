/*
 * Feeds message bodies straight into the client's dispatcher, with no connection between, and
 * checks the state they leave and the answers they cause. A message is handled before Receive
 * returns, so the checks can follow at once. Bodies are encoded from structs in the format that
 * the fixture derives from the server versions in the client's world, or written byte by byte
 * where a test needs a short or old one. What the client sends is gathered in one list, and what
 * it shows or reports in the recording front end, whose debug text tells a refused body from one
 * that was applied.
 */
#include <gmock/gmock.h>

#include <array>
#include <bit>
#include <utility>
#include <vector>

#include "client/messages/request_pass.h"
#include "client/recording_client.h"
#include "client/zalk_client_core.h"
#include "net/protocol/appearance_message.h"
#include "net/protocol/image_messages.h"
#include "net/protocol/map_messages.h"
#include "net/protocol/sound_message.h"
#include "net/protocol/to_server.h"

namespace orvak::client {
namespace {

using namespace to_client;
using testing::HasSubstr;

// Serves both as the peer that messages are encoded for and as the server version that the client
// decodes by. The layout of a body depends on it, so a test that changes one side has to change
// the other too.
constexpr PeerVersion kWorld{515, 1613};

/// A client that a world of version 515 talks to, with what it sends written down.
struct WorldMessages : testing::Test {
    WorldMessages() {
        world().server = {.version = kWorld.version, .build = kWorld.build, .worldVersion = 515, .wideIds = true};
        // Stands in for the connection: the message is copied into the list and reported as sent.
        // The function holds a pointer to the fixture and may be used only while that lives.
        core().sendToWorld = [this](const NetMsg& message) {
            sent.push_back(message);
            return true;
        };
    }
    ZalkClientCore& core() { return *front.Core(); }
    ClientWorld& world() { return core().world; }
    // Worked out anew at each call, so that a test can change world().server midway and have its
    // next messages encoded to match.
    WireFormat Format() const {
        const ServerVersions& server = front.Core()->world.server;
        return {.wideVerbIds = server.wideVerbIds, .wideRecordIds = server.wideIds};
    }
    // Takes its fields by value because the encoder consumes them; a test can therefore send the
    // same struct twice, or change one field and send it again.
    template <typename Fields>
    void Receive(Fields fields) {
        core().dispatcher.Dispatch(NetMsg(EncodeMessage(std::move(fields), Format())));
    }
    // Sends bytes as they stand, for bodies that the encoder would not write: cut short, from
    // older worlds or with wrong lengths.
    void Receive(uint16_t type, std::vector<uint8_t> body) { core().dispatcher.Dispatch(NetMsg(type, body)); }
    /// The map of 8 by 6 tiles, and a window of 5 by 4 at its corner.
    void ShowMap() {
        Receive(to_client::MapGeometry{.map = {8, 6}, .buffer = {5, 4}, .padded = {5, 4}, .view = {5, 4}});
        // The 20 turfs are 5 columns by 4 rows. The shape is left empty, so the window depends on
        // the geometry sent just before it.
        MapWindow window{.shape = {}, .corner = {0, 0, 0}, .turfs = std::vector<uint32_t>(20, 3)};
        // Index 7 is 2 + 1 * 5, the tile at x 2, y 1, which is the one odd tile that shows the
        // order of filling.
        window.turfs[7] = 4;
        Receive(window);
    }
    std::vector<uint16_t> SentTypes() const {
        std::vector<uint16_t> types;
        for (const NetMsg& message : sent) types.push_back(message.type.number);
        return types;
    }

    test::RecordingClient front;
    std::vector<NetMsg> sent;
};

TEST_F(WorldMessages, TheWindowFillsItsCellsRowByRowFromTheBottom) {
    ShowMap();
    EXPECT_TRUE(world().viewChanged);
    EXPECT_EQ(world().GetMapCell(0, 0, 0)->turf, 3u);
    EXPECT_EQ(world().GetMapCell(2, 1, 0)->turf, 4u);
    EXPECT_EQ(world().GetMapCell(4, 3, 0)->turf, 3u);
    // Column 5 is on the map, which is 8 wide, but outside the window's columns 0 to 4, so it has
    // no cell.
    EXPECT_EQ(world().GetMapCell(5, 0, 0), nullptr);
    // No definition of look 4 has come yet; being named by a turf is enough to make a placeholder
    // for it.
    ASSERT_NE(world().Appearances().Get(4), nullptr);
    EXPECT_TRUE(world().Appearances().Get(4)->IsPlaceholder());

    Receive(CellAreas{.cellCount = 20, .ids = std::vector<uint32_t>(20, 9)});
    EXPECT_EQ(world().GetMapCell(4, 3, 0)->area, 9u);

    // One column east: only the new column is sent, and the old cells stay on their tiles.
    MapWindowMoved moved{.shape = {5, 4, 8, 6, CellCorner{0, 0, 0}}, .corner = {1, 0, 0}, .turfs = {5, 5, 5, 5}};
    // The window now covers columns 1 to 5. The four turfs fill column 5 from y 0 to 3, the tile
    // at (2, 1) keeps its 4 although it is now the window's second column, and column 0 loses its
    // cells.
    Receive(moved);
    EXPECT_EQ(world().GetMapCell(2, 1, 0)->turf, 4u);
    EXPECT_EQ(world().GetMapCell(5, 3, 0)->turf, 5u);
    EXPECT_EQ(world().GetMapCell(0, 0, 0), nullptr);
}

TEST_F(WorldMessages, TheSweepThatNewAppearancesAskForWaitsUntilTheMessageIsDoneWithItsRecords) {
    // Each message makes an area and a new appearance for it; the 501st appearance asks for the sweep, which
    // would free the area that its handler still holds.
    for (uint32_t id = 1; id <= 600; ++id) Receive(AreaAppearance{.id = id, .appearance = 1000 + id});
    EXPECT_FALSE(world().sweep.IsDue());
    // The sweep at the 501st new appearance sets the count back to 0, and the 99 messages after it
    // count up again: 600 - 501 = 99.
    EXPECT_LT(world().Appearances().counters.newAppearances, 100u);
}

TEST_F(WorldMessages, AWindowThatNoViewNeedsIsIgnoredRatherThanAllocated) {
    ShowMap();
    // The sizes are too large in different ways: in both directions, in one alone (1 by 40000 is
    // just 40,000 cells), and in the product (2000 by 2000 is 4,000,000) with neither side near
    // the largest number.
    for (const to_client::WireSize buffer :
         {to_client::WireSize{65535, 65535}, to_client::WireSize{1, 40000}, to_client::WireSize{2000, 2000}}) {
        Receive(to_client::MapGeometry{.map = {9, 9}, .buffer = buffer, .padded = {5, 4}, .view = {5, 4}});
        EXPECT_EQ(world().Grid().Width(), 5);
        EXPECT_EQ(world().Grid().Height(), 4);
        // The refused message also named a map 9 wide. That the 8 stays shows that the message is
        // dropped whole, not applied without its bad field.
        EXPECT_EQ(world().mapWidth, 8);
    }
    // The margins widen the pane that every frame fills.
    for (const std::array<uint16_t, 4> border :
         {std::array<uint16_t, 4>{1, 65285, 65279, 65279}, std::array<uint16_t, 4>{4000, 0, 1000, 0}}) {
        Receive(to_client::MapGeometry{
            .map = {9, 9}, .buffer = {5, 4}, .padded = {5, 4}, .view = {5, 4}, .border = border});
        EXPECT_EQ(world().view.margins[1], 0);
        EXPECT_EQ(world().view.margins[2], 0);
        EXPECT_EQ(world().mapWidth, 8);
    }
    EXPECT_EQ(world().GetMapCell(0, 0, 0)->turf, 3u);
}

TEST_F(WorldMessages, AMobThatLeavesTheViewLeavesTheSpatialIndex) {
    ShowMap();
    EyeAndMobs eye{.peer = kWorld};
    eye.mobs.moved = {{{1, 0}, 2, 2, 0}};
    eye.mobs.looks = {{{1, 0}, 6}};
    // The box starts at the edge of the mob's tile and is 64 wide, so it reaches from tile 2 into
    // tile 3, where the mob must be listed as covering.
    eye.mobs.bounds = {{{1, 0}, 0, 0, 64, 32}};
    Receive(eye);
    ASSERT_NE(world().GetMob(1), nullptr);
    EXPECT_EQ(world().GetMapCell(2, 2, 0)->mobs, std::vector<uint32_t>{1});
    EXPECT_EQ(world().GetMapCell(3, 2, 0)->covering.size(), 1u);

    EyeAndMobs away{.peer = kWorld};
    away.mobs.gone = {{1, 0}};
    Receive(away);
    // Leaving the view takes the mob off the map but keeps its record, so GetMob still finds it.
    EXPECT_FALSE(world().GetMob(1)->OnMap());
    EXPECT_TRUE(world().GetMapCell(2, 2, 0)->mobs.empty());
    EXPECT_TRUE(world().GetMapCell(3, 2, 0)->covering.empty());
    // The index over all covering movables is checked beside the cell's own list, since an entry
    // left in either would keep pointing at a mob that is no longer on the map.
    EXPECT_TRUE(world().CoveringIndex().empty());
}

// The world sends bounds as offsets within the tile and only when they change: a step carries the box along.
TEST_F(WorldMessages, AMobsBoxGoesWithItToTheNextTile) {
    ShowMap();
    EyeAndMobs eye{.peer = kWorld};
    eye.mobs.moved = {{{1, 0}, 1, 2, 0}};
    // The box starts 8 into tile 1 and is 48 wide; 8 + 48 = 56 takes it past the tile's edge into
    // tile 2.
    eye.mobs.bounds = {{{1, 0}, 8, 0, 48, 32}};
    Receive(eye);
    EXPECT_EQ(world().GetMapCell(2, 2, 0)->covering.size(), 1u);

    EyeAndMobs step{.peer = kWorld};
    step.mobs.moved = {{{1, 0}, 2, 2, 0}};
    Receive(step);
    // The mob itself stands on (2, 2) now. A cell's covering list names movables that reach in
    // from another tile, so the mob's own tile does not list it.
    EXPECT_TRUE(world().GetMapCell(2, 2, 0)->covering.empty());
    EXPECT_EQ(world().GetMapCell(3, 2, 0)->covering.size(), 1u);
    // Still one entry: the step has replaced the old place in the index and not added a second.
    EXPECT_EQ(world().CoveringIndex().size(), 1u);
}

TEST_F(WorldMessages, ADefinitionFillsItsRecordAndAsksForWhatItDrawsWith) {
    Receive(
        AppearanceDefinition{.peer = kWorld, .id = 12, .name = "lamp", .icon = 0xFFFF, .text = "*", .overlays = {13}});
    const ClientAppearance* lamp = world().Appearances().Get(12);
    ASSERT_NE(lamp, nullptr);
    EXPECT_FALSE(lamp->IsPlaceholder());
    EXPECT_EQ(lamp->name, "lamp");
    EXPECT_EQ(lamp->glyphText, "*") << "what it shows on a map in text mode";
    EXPECT_TRUE(world().Appearances().Get(13)->IsPlaceholder());

    world().playerMob = 1;
    SendResourceRequests(core());
    ASSERT_THAT(SentTypes(), testing::Contains(uint16_t(MessageType::kAppearancesRequest)));
    // Look 12 has just been defined, so 13, the overlay that is still a placeholder, is the one
    // item to ask for. Messages of other types may be in the list and are passed over; the check
    // above makes sure that the loop finds at least one request.
    for (const NetMsg& message : sent) {
        if (message.type.number != uint16_t(MessageType::kAppearancesRequest)) continue;
        EXPECT_EQ(DecodeMessage<to_server::AppearancesRequest>(message.Body())->items, std::vector<uint32_t>{13});
    }
}

TEST_F(WorldMessages, ADefinitionTakesTheExtrasThatCameAndTheIconsOfItsFilters) {
    // The flag word says luminosity 5; an extra that says 0 has the last word.
    std::vector<uint8_t> body =
        EncodeMessage(AppearanceDefinition{.peer = kWorld, .id = 4, .flags = 5 << 3, .layer = 1, .luminosity = 1},
                      Format())
            .body;
    // The extras end the body, and the last one is an identifying byte and its value. This makes
    // sure that the byte changed next is the luminosity's value; were the layout to change, the
    // test would stop here instead of spoiling another field.
    ASSERT_EQ(body[body.size() - 2], 0x02);
    body.back() = 0;
    Receive(38, body);
    ASSERT_NE(world().Appearances().Get(4), nullptr);
    EXPECT_EQ(world().Appearances().Get(4)->luminosity, 0);
    EXPECT_EQ(world().Appearances().Get(4)->invisibility, 1) << "from the flag word, as no extra said otherwise";

    FilterBase layer;
    layer.type = FilterKind::kLayer;
    layer.tag = 1;
    layer.mask = FilterArg::kIcon;
    layer.icon = 12;
    // The resource has to be there beforehand, since the test reads the mark that the definition
    // leaves on its record. The look has no icon 12 of its own; the mark must come from its
    // filter.
    ASSERT_NE(core().resources.Add(12, 0x1234, RscType::kIcon), nullptr);
    Receive(AppearanceDefinition{.peer = kWorld, .id = 5, .icon = 0xFFFF, .filters = std::vector{layer}});
    const ClientResource* icon = core().resources.Get(12);
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(icon->flags.Has(ResourceFlag::kUsedAsIcon));
    EXPECT_EQ(front.debug, "");
}

TEST_F(WorldMessages, ALooksScreenLocIsReadAsItArrivesAndOneUnreadableIsReportedOnceToWhoeverMayDebugTheWorld) {
    Receive(AppearanceDefinition{.peer = kWorld, .id = 4, .screenLoc = "EAST-1,NORTH"});
    const std::shared_ptr<const ScreenPos> read = world().Appearances().Get(4)->screenPos;
    ASSERT_NE(read, nullptr);
    // EAST-1 is one tile back from the far side and NORTH has no offset, hence -1 and 0 with both
    // axes flagged as measured from the far edge.
    EXPECT_EQ(std::pair(read->x1, read->y1), std::pair(-1, 0));
    EXPECT_EQ(read->flags, kFarX1 | kFarY1 | kFarX2 | kFarY2) << "the second corner is the first";
    Receive(AppearanceDefinition{.peer = kWorld, .id = 4});
    EXPECT_EQ(world().Appearances().Get(4)->screenPos, nullptr) << "defined again without one";

    const std::string warning = "ORVAK Warning: invalid screen_loc \"nowhere at all\"\n";
    // The pass without the right to debug comes first on purpose. It must stay silent and also not
    // use up the one report, or the second pass would find the text already reported and print
    // nothing.
    for (const bool mayDebug : {false, true}) {
        front.console.clear();
        core().worldSession.mayDebug = mayDebug;
        // Two looks of the one text, of which no object needs to be on the screen.
        Receive(AppearanceDefinition{.peer = kWorld, .id = 5, .screenLoc = "nowhere at all"});
        Receive(AppearanceDefinition{.peer = kWorld, .id = 6, .screenLoc = "nowhere at all"});
        EXPECT_EQ(world().Appearances().Get(5)->screenPos, nullptr);
        EXPECT_EQ(front.console, std::vector<std::string>(mayDebug ? 1 : 0, warning)) << mayDebug;
    }
    // A cleared client forgets what it reported.
    core().display.ClearControls();
    // Look 5 is defined with the same text as before, so the warning can come back only because
    // ClearControls emptied the record of what was reported.
    front.console.clear();
    Receive(AppearanceDefinition{.peer = kWorld, .id = 5, .screenLoc = "nowhere at all"});
    EXPECT_EQ(front.console, std::vector<std::string>{warning});
}

TEST_F(WorldMessages, DefiningAgainWhatWasReleasedCountsTowardsTheNextSweep) {
    AppearanceTable& appearances = world().Appearances();
    for (uint32_t id = 0; id < 501; ++id) appearances.Create(id, world().tick)->states = {AppearanceState::kReleased};
    // Starts the count from nothing after the records made by hand, so that just the definitions
    // below are counted.
    appearances.counters.newAppearances = 0;
    for (uint32_t id = 0; id < 500; ++id) Receive(AppearanceDefinition{.peer = kWorld, .id = id});
    // 500 is still within the limit, so no sweep has run and the count stands; one more definition
    // takes it over.
    EXPECT_EQ(appearances.counters.newAppearances, 500u);
    // The 501st passes the limit, and the sweep runs once the message has been handled.
    Receive(AppearanceDefinition{.peer = kWorld, .id = 500});
    EXPECT_EQ(appearances.counters.newAppearances, 0u);
}

TEST_F(WorldMessages, ADefinitionCutShortIsAppliedWithWhatArrived) {
    const std::vector<uint8_t> body =
        EncodeMessage(AppearanceDefinition{.peer = kWorld, .id = 6, .name = "torch", .verbs = {{3}}, .layer = 2},
                      Format())
            .body;
    // Twelve bytes hold the four of the id, the six of "torch" with its closing zero, and two
    // more, so the body ends before the layer.
    Receive(38, std::vector<uint8_t>(body.begin(), body.begin() + 12));
    const ClientAppearance* torch = world().Appearances().Get(6);
    ASSERT_NE(torch, nullptr);
    EXPECT_FALSE(torch->IsPlaceholder());
    EXPECT_EQ(torch->name, "torch");
    // The layer sent was 2. As it never arrived the field holds 0, and the short body is not
    // reported as unreadable.
    EXPECT_EQ(torch->layer, 0);
    EXPECT_EQ(front.debug, "");
}

TEST_F(WorldMessages, AServerWithShortIdsIsReadInShortIds) {
    world().server = {.version = 305, .build = 0, .worldVersion = 305, .wideIds = false};
    // Message 9: a mob, its appearance and the spare byte; then 38 with a one-byte flag word.
    Receive(9, {0x05, 0x00, 0x21, 0x00, 0x00});
    ASSERT_NE(world().GetMob(5), nullptr);
    EXPECT_EQ(world().GetMob(5)->appearance, 0x21u);
    Receive(38, {0x21, 0x00, 'r', 'o', 'c', 'k', 0, 0, 0xFF, 0xFF, 0, 0, 2, 0x45, 0xFF, 0xFF, 0x00, 0x00});
    EXPECT_EQ(world().Appearances().Get(0x21)->name, "rock");
    EXPECT_EQ(world().Appearances().Get(0x21)->flags, 0x45u);
    EXPECT_EQ(front.debug, "");
}

TEST_F(WorldMessages, IdsBeyondTheLargestAreRefusedWithoutGrowingATable) {
    ObjBatch batch{.peer = kWorld};
    // One past the largest number of 24 bits. The look 7 beside it is a valid id.
    batch.objs.looks = {{{0x1000000, 0}, 7}};
    Receive(batch);
    EXPECT_EQ(world().Movables(MovableKind::kObj).Count(), 0u);
    // Not even look 7 was made: the batch is refused before any part of it touches a table.
    EXPECT_EQ(world().Appearances().Count(), 0u);
    EXPECT_THAT(front.debug, HasSubstr("could not be read"));

    // Emptied so that the next check cannot be met by the report of the first message.
    front.debug.clear();
    Receive(MobAppearance{0xFFFFFFF0, 3});
    EXPECT_EQ(world().Movables(MovableKind::kMob).Count(), 0u);
    EXPECT_THAT(front.debug, HasSubstr("could not be read"));
}

TEST_F(WorldMessages, AScreenSectionThatEndsBeyondTheBodyIsReportedOnceAndEnds) {
    // One add section whose end lies far past the body: an obj, then the body stops inside the next entry.
    std::vector<uint8_t> body = {2, 0xFF, 0x7F, 2, 9, 0, 0, 0, 0, 0, 6, 0, 0, 0, 2, 1};
    // The section's end is FF 7F, low byte first: 32767, in a body of 16 bytes.
    Receive(118, body);
    // One line in the debug text is one report. Reading on to the end that the section claims
    // would report again for each entry that is not there.
    EXPECT_EQ(std::ranges::count(front.debug, '\n'), 1);
    EXPECT_THAT(front.debug, HasSubstr("Message 118"));
}

TEST_F(WorldMessages, TheScreenListTakesMovablesAndAreasAndRemovesByPosition) {
    ScreenObjects screen;
    screen.edits.push_back({.op = ScreenEdit::kAdd, .object = {.tag = ValueTag::kObj, .datum = 4, .appearance = 8}});
    // A text cannot be shown on the screen, yet it keeps its place in the list as a null id. The
    // world removes by position, so skipping it would shift everything behind it.
    screen.edits.push_back({.op = ScreenEdit::kAdd, .object = {.tag = ValueTag::kString, .text = "x"}});
    screen.edits.push_back({.op = ScreenEdit::kAdd, .object = {.tag = ValueTag::kArea, .datum = 2, .appearance = 9}});
    Receive(screen);
    EXPECT_EQ(world().lists.screen, (std::vector<Cid>{MakeObjCid(4), Cid::Null(), MakeAreaCid(2)}));
    // Takes positions 0 and 1, the obj and the null. Had the text been left out of the list, the
    // same edit would have removed the area as well.
    Receive(ScreenObjects{.edits = {{.op = ScreenEdit::kRemove, .position = 0, .count = 2}}});
    EXPECT_EQ(world().lists.screen, std::vector<Cid>{MakeAreaCid(2)});
}

TEST_F(WorldMessages, ResourcesAnnouncedAreAskedForInOneListFromTheFirstOfTheHighestPriority) {
    core().effects.supported = 0xFF;
    world().playerMob = 1;
    ResourceList list;
    list.items = {{1, RscType::kSound}, {2, RscType::kIcon}, {3, RscType::kSound}};
    Receive(list);
    EXPECT_THAT(front.debug, HasSubstr("Resource list received: 0 of 3 are already available.\n"));
    EXPECT_EQ(SentTypes(),
              (std::vector<uint16_t>{uint16_t(MessageType::kEffectFlags), uint16_t(MessageType::kResourcesRequest)}));
    // The items are positions in the announced list counted from 0, not the first numbers of its
    // pairs: 1 is the icon and 2 the sound behind it. The request starts at the icon because icons
    // go before sounds, and runs on from there.
    EXPECT_EQ(DecodeMessage<to_server::ResourcesRequest>(sent[1].Body())->items, (std::vector<uint32_t>{1, 2}));

    // The sound before the icon waits for a later pass; while the files asked for are missing, none is asked for.
    sent.clear();
    // Set by hand so that the pass has a reason to look; that it still sends nothing is then due
    // to the files on their way.
    world().pendingRequest = true;
    SendResourceRequests(core());
    EXPECT_TRUE(sent.empty());
}

// A file that the world would have run once it arrives is asked for, though nothing else would ask for its kind.
TEST_F(WorldMessages, AFileToRunWhenItArrivesIsAskedForWhateverItsKind) {
    core().effects.supported = 0xFF;
    world().playerMob = 1;
    ResourceList list;
    list.items = {{1, RscType::kOther}};
    Receive(list);
    // The announcement alone leads to no request for a file of this kind, so the request found
    // below is the work of the next message.
    EXPECT_EQ(std::ranges::count(SentTypes(), uint16_t(MessageType::kResourcesRequest)), 0);
    // The id 0 is the file's position in the list, and the request below names it the same way.
    Receive(BrowseResource{.id = 0, .name = "notes.txt"});
    ASSERT_FALSE(sent.empty());
    const std::optional asked = DecodeMessage<to_server::ResourcesRequest>(sent.back().Body());
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->items, std::vector<uint32_t>{0});
}

TEST_F(WorldMessages, ATickLagOfZeroCountsAsOne) {
    Receive(TickLag{0, 0});
    EXPECT_EQ(core().worldSession.timing.serverLag, 1u);
    // The limit is 100 divided by the lag: 100 / 1 = 100 here and 100 / 50 = 2 below. A lag taken
    // as 0 would divide by zero.
    EXPECT_EQ(core().worldSession.timing.floodLimit, 100u);
    Receive(TickLag{50, 0});
    EXPECT_EQ(core().worldSession.timing.floodLimit, 2u);
    // Without a second number the client ticks at the server's lag: 50 milliseconds are 50000
    // microseconds.
    EXPECT_EQ(core().worldSession.timing.tickMicroseconds, 50000u);
    Receive(TickLag{100, 25});
    // The second number, when it is not 0, sets the client's own tick: 25 milliseconds. In 100
    // milliseconds that makes 100 / 25 = 4 client ticks to 100 / 100 = 1 of the server.
    EXPECT_EQ(core().worldSession.timing.tickMicroseconds, 25000u);
    EXPECT_EQ(world().serverTicksPer100ms, 1u);
    EXPECT_EQ(world().clientTicksPer100ms, 4u);
}

TEST_F(WorldMessages, EachThousandViewsAfterTheWorldsAnswerAreAcknowledgedOnce) {
    const auto acks = [this] { return std::ranges::count(SentTypes(), uint16_t(MessageType::kMapUpdateAck)); };
    // Batches of objs are no map updates of their own.
    for (int update = 0; update < 1500; ++update) Receive(ObjBatch{.peer = kWorld});
    EXPECT_EQ(acks(), 0);
    // The first acknowledgement goes out at the 1000th view. At the 2000th the world has not
    // answered it, so no second one follows.
    for (int update = 0; update < 2000; ++update) Receive(EyeAndMobs{.peer = kWorld});
    EXPECT_EQ(acks(), 1);  // The second thousand waits for the world's answer.
    Receive(MapUpdateAck{});
    // Counting starts again at the world's answer: the thousand views that went unacknowledged
    // before it do not count, so 999 more are not enough and the next one is.
    for (int update = 0; update < 999; ++update) Receive(EyeAndMobs{.peer = kWorld});
    EXPECT_EQ(acks(), 1);
    Receive(EyeAndMobs{.peer = kWorld});
    EXPECT_EQ(acks(), 2);
    Receive(MapUpdateAck{});
    for (int update = 0; update < 600; ++update) Receive(EyeAndMobs{.peer = kWorld});
    EXPECT_EQ(acks(), 2);
}

TEST_F(WorldMessages, QuestionsAboutTheInterfaceAreAnsweredAtOnce) {
    Receive(CancelRequest{.request = 9, .code = CancelCode::kTextMeasure});
    Receive(WindowQuery{.control = "map", .request = 10, .asksExistence = true});
    Receive(Page{.request = 11, .message = "hi"});
    ASSERT_EQ(SentTypes(), (std::vector<uint16_t>{252, 169, 95}));
    // A measurement that the world withdraws is still answered, with -1 by -1 for a size. Each
    // answer carries the number of its request, which is how the world can tell them apart.
    const auto measured = DecodeMessage<to_server::TextMeasured>(sent[0].Body());
    EXPECT_EQ(measured->width, -1);
    EXPECT_EQ(measured->height, -1);
    EXPECT_EQ(measured->request, 9u);
    EXPECT_EQ(DecodeMessage<to_server::WindowAnswer>(sent[1].Body())->request, 10u);
    const auto page = DecodeMessage<to_server::PageStatus>(sent[2].Body());
    EXPECT_EQ(page->status, to_server::PageStatus::kFailed);
    EXPECT_EQ(page->request, 11u);
}

TEST_F(WorldMessages, ASoundWaitsForItsFileAndPlaysWhenItArrives) {
    core().effects.supported = 0xFF;
    Receive(ResourceList{.items = {{5, RscType::kSound}}});
    Sound bell;
    // The sound names its file by position in the list, while the arrival below is told by the
    // list's own number, 5. The client has to bring the two together to find the waiting sound.
    bell.file = 0;
    core().dispatcher.Dispatch(NetMsg(EncodeSound(bell)));
    EXPECT_TRUE(front.sounds.empty());
    EXPECT_EQ(core().worldSession.pendingSounds.size(), 1u);

    core().resources.FileReceived(5, true);
    EXPECT_EQ(front.sounds, std::vector<uint32_t>{0});
    // The sound leaves the queue as it plays; left there, it would sound again with the next file.
    EXPECT_TRUE(core().worldSession.pendingSounds.empty());
}

TEST_F(WorldMessages, AnimationStepsReplaceTheChainOfTheirAtomAndRunOneAfterAnother) {
    world().CreateMovable(MovableKind::kMob, 2, 0);
    world().time = 10;
    AnimationSteps steps{.peer = kWorld, .target = AnimationSteps::kMob, .id = 2, .start = 1};
    // Only the first step carries the loop count, which holds for the whole chain. One pass lasts
    // 2 + 1 = 3, and three passes 9.
    steps.steps = {{.from = 5, .to = 6, .duration = 2, .loops = 3}, {.from = 6, .to = 7, .duration = 1}};
    Receive(steps);
    const AnimationStep* first = world().GetMob(2)->animation.get();
    ASSERT_NE(first, nullptr);
    // The loops are those of the whole run: three passes of its two steps.
    EXPECT_FLOAT_EQ(first->start, 11);
    // The run starts at the world's time 10 plus the start of 1, which is 11, and ends at 11 + 9 =
    // 20. The second step begins 2 later, at 13, and shares that end.
    EXPECT_FLOAT_EQ(first->loopPeriod, 3);
    EXPECT_FLOAT_EQ(first->end, 20);
    ASSERT_NE(first->next, nullptr);
    EXPECT_FLOAT_EQ(first->next->start, 13);
    EXPECT_FLOAT_EQ(first->next->end, 20);
    EXPECT_TRUE(world().Appearances().Get(7)->IsPlaceholder());

    // A new chain takes the place of the old one rather than joining its end, so the mob is left
    // with one step that has no successor.
    steps.steps = {{.from = 8, .to = 9, .duration = 1}};
    Receive(steps);
    EXPECT_EQ(world().GetMob(2)->animation->from, 8u);
    EXPECT_EQ(world().GetMob(2)->animation->next, nullptr);
}

TEST_F(WorldMessages, TheFrontEndHearsWhatTheMapShowsAtTheTickAfterTheViewChanged) {
    Receive(to_client::MapGeometry{.map = {30, 20}, .buffer = {13, 11}, .padded = {13, 11}, .view = {9, 7}});
    EyeAndMobs eye{.peer = kWorld, .fields = {EyeField::kFresh, EyeField::kX, EyeField::kY}};
    eye.centreX = 10;
    eye.centreY = 8;
    Receive(eye);
    front.TickClient();
    ASSERT_EQ(front.views.size(), 1u);
    // The origin is the centre less half the view: 10 - 4 = 6 and 8 - 3 = 5. The buffer, at 13 by
    // 11, is wider and must not be used for it; that would give 4 and 3.
    EXPECT_EQ(front.views[0].originX, 6);
    EXPECT_EQ(front.views[0].originY, 5);
    EXPECT_EQ(front.views[0].width, 9);
    EXPECT_EQ(front.views[0].height, 7);
    // Nothing has changed since the last tick, so the front end is not told again.
    front.TickClient();
    EXPECT_EQ(front.views.size(), 1u);
}

// The world tells the levels of seeing in the dark and of seeing the invisible only when they change: a later view
// message without them, as any step or change of look sends, leaves them as they were.
TEST_F(WorldMessages, TheLevelsOfSeeingLastUntilTheWorldChangesThem) {
    EyeAndMobs seeing{.peer = kWorld, .extras = {EyeExtra::kSeeInDark, EyeExtra::kSeeInvisible}};
    seeing.seeInDark = 3;
    seeing.seeInvisible = 10;
    Receive(seeing);
    // The fields that a message lists are the ones it carries. This one lists no extras, so the
    // levels are absent from it and must not be read as zero.
    Receive(EyeAndMobs{.peer = kWorld, .fields = {EyeField::kFresh, EyeField::kX, EyeField::kY}});
    EXPECT_EQ(world().view.seeInDark, 3);
    EXPECT_EQ(world().view.seeInvisible, 10);

    // Inside something that is not a turf, the message of what stands beside the player carries them.
    AreaMobs inside{.fields = AreaMobs::kFresh | AreaMobs::kSeeing, .seeInDark = 1, .seeInvisible = 7};
    Receive(inside);
    EXPECT_EQ(world().view.seeInDark, 1);
    EXPECT_EQ(world().view.seeInvisible, 7);
    // With no bits set in its fields the message carries no levels either, and the ones from
    // before stay.
    Receive(AreaMobs{});
    EXPECT_EQ(world().view.seeInvisible, 7);
}

// The client's pixel offsets and the view's shift come too only when they change: a step after
// `client.pixel_x = 16` leaves the view shifted.
TEST_F(WorldMessages, TheViewStaysShiftedUntilTheWorldShiftsItAgain) {
    EyeAndMobs shifted{.peer = kWorld, .extras = {EyeExtra::kClientPixels, EyeExtra::kViewShift}};
    shifted.clientPixels = {16, 4};
    shifted.viewShift = {16, 4, 2, 1};
    Receive(shifted);
    // Checks the flag and clears it in one step, as whoever draws the view would do after taking
    // note of the change.
    EXPECT_TRUE(std::exchange(world().viewChanged, false));
    EyeAndMobs step{.peer = kWorld, .fields = {EyeField::kFresh, EyeField::kX, EyeField::kY}};
    step.centreX = 3;
    Receive(step);
    EXPECT_THAT(world().view.clientPixels, testing::ElementsAre(16, 4));
    EXPECT_THAT(world().view.viewShift, testing::ElementsAre(16, 4, 2, 1));

    shifted.clientPixels = {0, 0};
    shifted.viewShift = {0, 0, 0, 0};
    // The extras are still listed here, so these zeros are values that were sent and take the
    // shift away, unlike the step above, which sent none.
    Receive(shifted);
    EXPECT_THAT(world().view.viewShift, testing::ElementsAre(0, 0, 0, 0));
    EXPECT_TRUE(world().viewChanged);
}

TEST_F(WorldMessages, TheMapIsReadyOnceAWholeUpdateHasComeForTheViewSetUpLast) {
    EXPECT_FALSE(world().mapReady) << "nothing has come yet";
    Receive(to_client::MapGeometry{.map = {30, 20}, .buffer = {13, 11}, .padded = {13, 11}, .view = {9, 7}});
    EyeAndMobs first{.peer = kWorld};
    first.mobs.more = true;
    Receive(first);
    EXPECT_FALSE(world().mapReady) << "more of the update follows";
    // The sign that more follows is off by default, so this message ends the update that the first
    // one began.
    Receive(EyeAndMobs{.peer = kWorld});
    EXPECT_TRUE(world().mapReady);
    Receive(to_client::MapGeometry{.map = {30, 20}, .buffer = {15, 13}, .padded = {15, 13}, .view = {11, 9}});
    EXPECT_FALSE(world().mapReady) << "a new view waits for its map";
}

TEST_F(WorldMessages, AnOlderServersEyeMessageCarriesTheViewsPixelOffset) {
    struct Case {
        PeerVersion peer;
        std::array<uint16_t, 3> sent;
        std::array<uint16_t, 4> shift;
    };
    // The third number sent is the z, which goes to the last place of the shift, with 0 before it:
    // {3, 0xFFFE, 1} becomes {3, 0xFFFE, 0, 1}. For the older peer the offsets travel as bytes, so
    // 0xFFFC arrives as 0xFC and has to be widened with its sign to be 0xFFFC again.
    const Case cases[] = {
        {{480, 1000}, {3, 0xFFFE, 1}, {3, 0xFFFE, 0, 1}},
        {{400, 1000}, {0xFFFC, 2, 0}, {0xFFFC, 2, 0, 0}},  // as bytes, without z
    };
    for (const Case& c : cases) {
        // The client decodes by this version, and the message is encoded for the same one through
        // its peer; they have to change together.
        world().server.version = c.peer.version;
        world().viewChanged = false;
        EyeAndMobs eye{.peer = c.peer};
        eye.viewOffset = c.sent;
        Receive(eye);
        const uint16_t* shift = world().view.viewShift;
        EXPECT_EQ((std::array<uint16_t, 4>{shift[0], shift[1], shift[2], shift[3]}), c.shift) << c.peer.version;
        EXPECT_TRUE(world().viewChanged);
        world().viewChanged = false;
        // The offset comes with each message from such a server, changed or not, so the client has
        // to compare it to avoid redrawing for nothing.
        Receive(eye);
        EXPECT_FALSE(world().viewChanged) << "the same offset again changes nothing";
    }
}

}  // namespace
}  // namespace orvak::client

namespace orvak::client {
namespace {

// Without the Steam library a request for the player's Steam values is not handled.
TEST_F(WorldMessages, WithoutSteamAPlatformRequestIsNotHandledAndARenderThatCannotBeDrawnHasNoPicture) {
    Receive(PlatformCall{.request = 4, .api = "steam", .name = "name"});
    Receive(Render{.request = 5, .object = {.tag = ValueTag::kObj, .datum = 2}});
    ASSERT_EQ(SentTypes(), (std::vector<uint16_t>{256, 257}));
    const auto platform = DecodeMessage<to_server::PlatformAnswer>(sent[0].Body());
    EXPECT_EQ(platform->kind, to_server::PlatformCallKind::kUnhandled);
    EXPECT_EQ(platform->request, 4u);
    const auto rendered = DecodeMessage<to_server::Rendered>(sent[1].Body());
    EXPECT_EQ(rendered->request, 5u);
    // No obj 2 was ever made, so there is nothing to draw. The answer is sent all the same, with
    // no resource in it, and the world is not kept waiting.
    EXPECT_EQ(rendered->resource, kNoId);
    // The render has been answered, so its withdrawal is not answered again.
    Receive(CancelRequest{.request = 5, .code = CancelCode::kRender});
    EXPECT_EQ(SentTypes().size(), 2u);
}

TEST_F(WorldMessages, AFlickFetchesItsIconAndWaitsForAnAtomThatIsNotThereYet) {
    ASSERT_NE(core().resources.Add(5, 0x1234, RscType::kIcon), nullptr);
    Receive(Flick{.source = FlickSource::kStateAndIcon,
                  .state = "open",
                  .icon = 5,
                  .targetKind = FlickTarget::kObj,
                  .target = 3,
                  .serial = 2});
    ASSERT_NE(core().resources.Get(5), nullptr);
    EXPECT_TRUE(core().resources.Get(5)->flags.Has(ResourceFlag::kUsedAsIcon));
    // There is no obj 3 yet, so the flick is kept until one appears instead of being dropped.
    EXPECT_EQ(world().flicks.PendingCount(), 1u);

    // The target's own icon is no resource to fetch; a mob that is there plays at once.
    world().CreateMovable(MovableKind::kMob, 4, 0);
    front.debug.clear();
    Receive(Flick{.source = FlickSource::kState, .state = "shut", .targetKind = FlickTarget::kMob, .target = 4});
    EXPECT_THAT(front.debug, testing::Not(HasSubstr("Failed to register")));
    // The mob holds the number of its flick, not the flick, so the record is looked up through the
    // world's list.
    const ClientFlick* flick = world().flicks.Get(world().GetMob(4)->flick);
    ASSERT_NE(flick, nullptr);
    EXPECT_EQ(flick->iconState, "shut");
}

}  // namespace
}  // namespace orvak::client

namespace orvak::client {
namespace {

/// The body of a message as an older world writes it: numbers little-endian, texts ending with a zero.
struct Body {
    std::vector<uint8_t> bytes;
    // Returns the body itself so that calls can be chained. In the table below the chain runs on a
    // temporary, which is copied into its case before it ends.
    Body& U8(uint8_t value) {
        bytes.push_back(value);
        return *this;
    }
    // The low byte goes first: 0x1234 is written as 34 12. U32 splits its number into two such
    // halves, low half first, so 8 becomes 08 00 00 00.
    Body& U16(uint16_t value) { return U8(value & 0xFF).U8(value >> 8); }
    Body& U32(uint32_t value) { return U16(value & 0xFFFF).U16(value >> 16); }
    Body& Text(std::string_view text) {
        bytes.insert(bytes.end(), text.begin(), text.end());
        return U8(0);
    }
};

TEST_F(WorldMessages, ShortBodiesOfOlderWorldsAreAppliedWithTheirDefaults) {
    struct Case {
        std::string_view what;
        MessageType type;
        Body body;
        std::function<bool(ZalkClientCore&)> applied;
    };
    // Each case ends its body where an older world stops writing and checks, beside a field that
    // was sent, what the absent ones became.
    const Case cases[] = {
        {"a mob's appearance without its spare byte", MessageType::kMobAppearance, Body().U32(5).U32(3),
         [](ZalkClientCore& core) {
             const ClientMovable* mob = core.world.GetMovable(MovableKind::kMob, 5);
             return mob && mob->appearance == 3;
         }},
        {"a missile without its end, which is then its start", MessageType::kMissile, Body().U32(2).U16(4).U16(6).U8(0),
         [](ZalkClientCore& core) {
             const auto& missiles = core.world.Missiles();
             // The body stops after the start at (4, 6), so the target has to be those same
             // numbers.
             return missiles.size() == 1 && missiles[0] && missiles[0]->targetX == 4 && missiles[0]->targetY == 6;
         }},
        {"the verb owner without the view", MessageType::kClientAppearance, Body().U32(8),
         [](ZalkClientCore& core) { return core.world.verbOwner == 8; }},
        {"the session setup of three bytes", MessageType::kClientSettings, Body().U8(1).U8(0).U8(0),
         [](ZalkClientCore& core) {
             // Neither the title nor the effects fit into the three bytes; both are defaults that
             // the client fills in.
             return core.worldSession.verbPanelTitle == "Commands" && core.worldSession.serverEffects == 0xFF &&
                    core.worldSession.showVerbPanel;
         }},
        {"the map's size without the second view or the margins", MessageType::kMapGeometry,
         Body().U16(20).U16(20).U16(9).U16(9).U16(7).U16(5),
         [](ZalkClientCore& core) {
             const ViewState& view = core.world.view;
             // The six numbers are the map, the buffer and the view of 7 by 5. The margins that
             // were not sent count as 1.
             return view.viewWidth == 7 && view.viewHeight == 5 && view.margins[0] == 1 && view.margins[3] == 1;
         }},
        {"the world's information of two texts", MessageType::kWorldInfo, Body().Text("Cellars").Text("SR"),
         [](ZalkClientCore& core) { return core.worldSession.worldName == "Cellars"; }},
    };
    // The cases share one client, which works because they look at different parts of its state.
    // The debug text is emptied each time so that a complaint is laid to the right case.
    for (const Case& test : cases) {
        front.debug.clear();
        Receive(static_cast<uint16_t>(test.type), test.body.bytes);
        EXPECT_TRUE(test.applied(core())) << test.what;
        EXPECT_THAT(front.debug, testing::Not(HasSubstr("could not be read"))) << test.what;
    }
}

}  // namespace
}  // namespace orvak::client

namespace orvak::client {
namespace {

TEST_F(WorldMessages, AWorldCompiledBeforeSkinsPlaysInTheDefaultOneOnceItsMobIsKnown) {
    for (const uint32_t version : {361u, 362u}) {
        SCOPED_TRACE(version);
        front.skins.clear();
        world().server.worldVersion = version;
        world().playerMob = 1;
        Receive(WorldInfo{.name = "Cellars"});
        // The line runs between the two versions: a world of 361 is given the default skin, and
        // one of 362 is left to name its own.
        EXPECT_EQ(front.skins, (version < 362 ? std::vector<std::string>{"(default)"} : std::vector<std::string>{}));
    }
}

TEST_F(WorldMessages, AWorldThatControlsItsInterfaceIsMarkedSoOnce) {
    Receive(ControlFreak{0});
    EXPECT_EQ(core().connection.skinFlags, 0);
    front.events.clear();
    Receive(ControlFreak{3});
    Receive(Skin{.text = "window", .controlFreak = 1});
    // The last message decides: 3 followed by 1 leaves 1, where gathering the bits would leave 3.
    // The front end is still told just once, since control was already marked.
    EXPECT_EQ(core().connection.skinFlags, 1);
    EXPECT_EQ(std::ranges::count_if(front.events, [](const std::string& event) { return event.starts_with("world"); }),
              1);
}

TEST_F(WorldMessages, AProfileOfAnOlderBuildHasNoOverheadInItsLines) {
    world().server.build = 1464;
    // The last number is the calls in both layouts. Before build 1465 the line has no overhead in
    // front of it, so 7 is the fifth item and the overhead reads as 0; from 1465 on it is the
    // sixth.
    Receive(ProfileResults{.isProfiling = true, .procCount = 1, .lines = "/proc/a,1,2,3,7\n"});
    ASSERT_EQ(front.profiled.size(), 1u);
    EXPECT_EQ(std::tuple(front.profiled[0].path, front.profiled[0].overtime, front.profiled[0].calls),
              std::tuple("/proc/a", 0.0F, 7u));
    world().server.build = 1465;
    Receive(ProfileResults{.isProfiling = true, .procCount = 1, .lines = "/proc/a,1,2,3,0.5,7\n"});
    ASSERT_EQ(front.profiled.size(), 1u);
    EXPECT_EQ(std::tuple(front.profiled[0].overtime, front.profiled[0].calls), std::tuple(0.5F, 7u));
}

TEST_F(WorldMessages, TheSoundsThatTheFrontEndReportsGoToTheWorldAsTheyAre) {
    front.channels = {{.file = 3,
                       .channel = 2,
                       .repeat = 1,
                       .status = 4,
                       .offset = std::bit_cast<uint32_t>(1.5F),
                       .length = std::bit_cast<uint32_t>(20.0F),
                       .volume = 0x3F000000}};
    Receive(SoundQuery{.request = 9});
    ASSERT_FALSE(sent.empty());
    // Needs the format, because the width of the ids in the report depends on the server.
    const std::optional report = DecodeMessage<to_server::SoundReport>(sent.back().Body(), Format());
    ASSERT_TRUE(report);
    EXPECT_EQ(report->request, 9u);
    ASSERT_EQ(report->sounds.size(), 1u);
    const to_server::PlayingSound& sound = report->sounds[0];
    EXPECT_EQ(std::tuple(sound.channel, sound.file, sound.repeat, sound.status), std::tuple(2, 3u, 1, 4));
    // 0x3F000000 is the bit pattern of the float 0.5, so what the front end holds as the volume
    // goes out as the wait, its bits unchanged like those of the offset and the length.
    EXPECT_EQ(std::tuple(sound.offset, sound.length, sound.wait), std::tuple(1.5F, 20.0F, 0.5F));
}

TEST_F(WorldMessages, AWorldCompiledBeforeWideMasksSendsThemShortAndItsVerbsMakeThePanel) {
    world().server.worldVersion = 300;
    VerbDefinition look{.verb = 3, .exists = true, .name = "look", .arguments = {{.types = InputTypes::FromBits(0x8)}}};
    WireFormat old = Format();
    // Format() knows nothing of the width of type masks, so the test has to narrow them itself to
    // match what the client expects of a world of version 300.
    old.wideTypeMasks = false;
    core().dispatcher.Dispatch(NetMsg(EncodeMessage(look, old)));
    const ClientVerb* verb = world().GetVerb(3);
    ASSERT_TRUE(verb && verb->arguments.size() == 1);
    EXPECT_EQ(verb->arguments[0].typeMask, 0x8u);
    EXPECT_EQ(verb->name, "look");
    EXPECT_TRUE(core().stats.verbsExist);
}

TEST_F(WorldMessages, ALookChangeGivesAHeldMobItsAppearanceAndMakesNone) {
    world().CreateMovable(MovableKind::kMob, 5, 0);
    // The leading 3 names a mob and the 2 further down an obj; then come the id and, after two
    // spare zeros here, the new appearance.
    Receive(static_cast<uint16_t>(MessageType::kLookChanged), Body().U8(3).U32(5).U16(0).U32(7).bytes);
    EXPECT_EQ(world().GetMovable(MovableKind::kMob, 5)->appearance, 7u);
    EXPECT_NE(core().dispatcher.RefreshBits() & static_cast<uint8_t>(RefreshBit::kAppearance), 0);
    Receive(static_cast<uint16_t>(MessageType::kLookChanged), Body().U8(2).U32(9).U16(0).U32(7).bytes);
    // A change for an obj that the client does not hold is passed over without making a record,
    // and it is no reading error.
    EXPECT_EQ(world().GetMovable(MovableKind::kObj, 9), nullptr);
    EXPECT_THAT(front.debug, testing::Not(HasSubstr("could not be read")));
}

TEST_F(WorldMessages, VisualContentsCountTheTurfsThatTheyHold) {
    ShowMap();
    const auto references = [this] { return world().GetMapCell(1, 1, 0)->visReferences; };
    world().CreateMovable(MovableKind::kMob, 2, 0);
    // A turf's number is x + y * the map's width, so 1 + 1 * 8 = 9 is the tile (1, 1) whose count
    // is read.
    const TaggedValue turf{.tag = ValueTag::kTurf, .datum = 1 + 1 * 8};
    Receive(VisualContents{.entries = {{.holder = VisualHolder::kMob, .id = 2, .contents = {turf}}}});
    EXPECT_EQ(references(), 1u);
    // An empty list replaces the old contents, so the count must go down; it would otherwise stay
    // up for a turf that nothing shows.
    Receive(VisualContents{.entries = {{.holder = VisualHolder::kMob, .id = 2, .contents = {}}}});
    EXPECT_EQ(references(), 0u);

    // A holder that is deleted holds the turf no longer.
    Receive(VisualContents{.entries = {{.holder = VisualHolder::kMob, .id = 2, .contents = {turf}}}});
    world().DeleteMovable(MovableKind::kMob, 2);
    EXPECT_EQ(references(), 0u);
    ClientImage& image = *world().ShowImage(4, 1, MakeMobCid(kNoClientId), true);
    // Images give their contents by another path than the messages, yet must raise and lower the
    // same count.
    world().SetImageContents(image, {{ServerRef::kTurf, turf.datum}});
    EXPECT_EQ(references(), 1u);
    world().DeleteImage(4);
    EXPECT_EQ(references(), 0u);
}

TEST_F(WorldMessages, MovablesThatADeletionLeftOutOfTheirCellAreAskedForAgain) {
    ShowMap();
    ClientMovable& kept = *world().CreateMovable(MovableKind::kObj, 1, 0);
    world().MoveMovable(kept, 1, 1, 0);
    ClientMovable& stray = *world().CreateMovable(MovableKind::kObj, 2, 0);
    world().MoveMovable(stray, 1, 1, 0);
    world().RebuildCellLists(MovableKind::kObj);
    // From here obj 2 is in nothing and obj 1 is in obj 2, which settles who may be asked for: an
    // obj with a container is accounted for by it.
    world().GetObj(2)->container = kNoClientId;
    world().GetObj(1)->container = 2;
    // Clears the marks left by the setup, so that a request seen later can only come from the
    // rechecks.
    for (const uint32_t obj : {1u, 2u}) world().GetObj(obj)->flags = {};
    world().pendingRequest = false;
    world().DeleteMovable(MovableKind::kObj, 3);
    world().CreateMovable(MovableKind::kObj, 3, 0);
    world().DeleteMovable(MovableKind::kObj, 3);
    // Four rechecks pass without a request and the fifth makes it, so a movable that is merely
    // between two messages is not asked for at once.
    for (int tick = 0; tick < 4; ++tick) world().RecheckMovablesOnMap();
    EXPECT_FALSE(world().GetObj(2)->flags.Has(MovableFlag::kDataRequested));
    world().RecheckMovablesOnMap();
    EXPECT_TRUE(world().GetObj(2)->flags.Has(MovableFlag::kDataRequested));
    EXPECT_FALSE(world().GetObj(1)->flags.Has(MovableFlag::kDataRequested));
    EXPECT_TRUE(world().pendingRequest);
}

}  // namespace
}  // namespace orvak::client
