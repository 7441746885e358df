/*
 * Drives a recording client and checks what it answers about single objects and what it reports to
 * its front end without being asked. Most tests fill the client's world by hand: they create a
 * look, give it to a mob or obj by index, then query that object by its Cid. Queries return their
 * answer directly or through out parameters, while pointer icons and control boxes are pushed to
 * the front end and read back from the lists it records. The looks stay editable after being
 * handed out, so several tests change one in place and ask again.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "client/client_fixture.h"
#include "client/commands/client_script.h"
#include "client/commands/command_tables.h"
#include "client/display/icon_stand_in.h"
#include "client/recording_client.h"
#include "client/zalk_client_core.h"
#include "support/fresh_user.h"
#include "support/manual_timers.h"
#include "support/pictures.h"

// What the front end asks of single objects (names, pointers, marks, places), the pointers of the client's own look,
// and the boxes of the secondary map controls that screen objects fill.

namespace orvak::test {
namespace {

// Serves both as "no look" or "no icon" in the helpers and as a far out-of-range index in queries
// that must find nothing.
constexpr uint32_t kNone = client::kNoClientId;

// The members' order matters: front takes manual.timers in its initializer, so manual has to be
// declared before it and is destroyed after it. CloseClient runs in the destructor body, while all
// three members are still alive.
class ObjectQueries : public testing::Test {
protected:
    ObjectQueries() { front.InitClient(); }
    ~ObjectQueries() override { front.CloseClient(); }

    // Dereferences the core without a check, so it is meant for use between InitClient and
    // CloseClient, which is the whole body of a test.
    client::ZalkClientCore& Core() { return *front.Core(); }
    client::ClientWorld& World() { return Core().world; }

    // Starts the look with no states and, unless told otherwise, no icon, so a test sees only what
    // it sets itself. Tests hold the returned reference while they define further looks, so
    // creating one look must not move another.
    client::ClientAppearance& Define(uint32_t id, uint32_t icon = kNone) {
        client::ClientAppearance& look = *World().Appearances().Create(id, 0);
        look.states = {};
        look.icon = icon;
        return look;
    }
    /// Gives the look a screen_loc as its definition would.
    void PlaceOnScreen(client::ClientAppearance& look, std::string screenLoc) {
        // The string is moved into the look first, so the parse has to read look.screenLoc; the
        // parameter no longer holds the text by then.
        look.screenLoc = std::move(screenLoc);
        Core().display.Screens().ParseScreenPos(look.screenLoc, look.screenPos);
    }
    // Kind and target look sit in two arrays under the same mode index and must be set together.
    // Kind 2 draws its icon from the look named in `to`; kind 7 is a hand and needs no look.
    static void SetPointer(client::ClientAppearance& look, PointerModeEnum mode, uint8_t kind, uint32_t to = kNone) {
        look.pointerKinds[static_cast<size_t>(mode)] = kind;
        look.pointerAppearances[static_cast<size_t>(mode)] = to;
    }

    FreshUser user;
    ManualTimers manual;
    RecordingClient front{manual.timers};
};

// Look 10 carries two pointers, a hand for kOver and look 11 for kDrop. Both looks use icon 6,
// whose corner frame is marked with block 61, so a returned 61 shows that the icon was resolved
// down to its frame.
TEST_F(ObjectQueries, PointersComeAsTheirKindAndAnIconOnlyForTheKindsThatDrawOne) {
    IconStandIn icons(World());
    QXIcon arrow = DrawIcon("R");
    arrow.State(0).At(0, 0).block = 61;
    icons.Load(6, arrow);
    client::ClientAppearance& look = Define(10, 6);
    Define(11, 6);
    SetPointer(look, PointerModeEnum::kOver, 7);
    SetPointer(look, PointerModeEnum::kDrop, 2, 11);
    World().SetMovableAppearance(client::MovableKind::kObj, 3, 0, 10);

    PointerEnum kind{};
    uint32_t icon = 0;
    ASSERT_TRUE(front.GetCidPointer(MakeObjCid(3), PointerModeEnum::kOver, kind, icon));
    EXPECT_EQ(kind, PointerEnum::kHand);
    EXPECT_EQ(icon, client::kNoIcon) << "the front end draws its own hand";
    ASSERT_TRUE(front.GetCidPointer(MakeObjCid(3), PointerModeEnum::kDrop, kind, icon));
    EXPECT_EQ(kind, PointerEnum::kIcon);
    EXPECT_EQ(icon, 61u);
    std::array<uint32_t, 4> shown{};
    ASSERT_EQ(front.GetCidIconList(MakeObjCid(3), shown), 1);
    EXPECT_EQ(shown[0], 61u) << "the frame of its own icon";
    // Nothing there, and nothing named.
    EXPECT_FALSE(front.GetCidPointer(MakeObjCid(4), PointerModeEnum::kOver, kind, icon));
    // The out parameters still held kIcon and 61 from the drop query, so the checks below also
    // show that a failed query resets them instead of leaving the old answer behind.
    EXPECT_FALSE(front.GetCidPointer(MakeObjCid(kNone), PointerModeEnum::kDrag, kind, icon));
    EXPECT_EQ(kind, PointerEnum::kInactive);
    EXPECT_EQ(icon, client::kNoIcon);
}

// The object's own look is 10, and look 12 reaches it only as an image. The flags of look 10 pack
// two marks into one word: bit 8 for the drop zone and the value 2 shifted up to the mouse opacity
// field.
TEST_F(ObjectQueries, AnImageThatOverridesNamesItsAtomAndTheLookGivesItsMarks) {
    client::ClientAppearance& look = Define(10);
    look.name = "crate";
    look.suffix = "(open)";
    look.flags = 1ull << 8 | uint64_t{1} << client::kMouseOpacityShift;  // a drop zone, mouse_opacity 2
    client::ClientAppearance& disguise = Define(12);
    disguise.name = "barrel";
    disguise.suffix = "(full)";
    World().SetMovableAppearance(client::MovableKind::kObj, 3, 0, 10);

    EXPECT_EQ(front.GetCidName(MakeObjCid(3)), "crate");
    EXPECT_EQ(front.GetCidSuffix(MakeObjCid(3)), "(open)");
    EXPECT_TRUE(front.CidIsDropZone(MakeObjCid(3)));
    EXPECT_EQ(front.GetCidMouseOpacity(MakeObjCid(3)), 2);
    // The object's index, 3, fills the low digits of the reference, below the leading 2.
    EXPECT_EQ(front.CidToRef(MakeObjCid(3)), "[0x2000003]");

    // An image without the override mark leaves the name alone; with it, its name and suffix are the atom's.
    World().ShowImage(1, 12, MakeObjCid(3), true);
    World().RunImageSync();
    EXPECT_EQ(front.GetCidName(MakeObjCid(3)), "crate");
    // Set on the live look after the images were synced. The next name query must see it without
    // another sync, so the override is read from the look when the question is asked.
    disguise.flags = 1ull << 18;
    EXPECT_EQ(front.GetCidName(MakeObjCid(3)), "barrel");
    EXPECT_EQ(front.GetCidSuffix(MakeObjCid(3)), "(full)");

    // An object without a look has no marks.
    EXPECT_FALSE(front.CidIsDropZone(MakeObjCid(5)));
    EXPECT_EQ(front.GetCidMouseOpacity(MakeObjCid(5)), 0);
}

// The object has a look but was never moved onto a turf or put in a list, so its location is null
// until the stat panel names both the object and its place. The panel's answer holds for that
// object alone.
TEST_F(ObjectQueries, AnObjectOffTheMapIsWhereTheStatPanelSaysItIs) {
    Define(10);
    World().SetMovableAppearance(client::MovableKind::kObj, 3, 0, 10);
    EXPECT_TRUE(front.GetCidLoc(MakeObjCid(3)).IsNull());
    Core().stats.StatCidIs(MakeObjCid(3));
    Core().stats.StatLocIs(MakeMobCid(9));
    EXPECT_EQ(front.GetCidLoc(MakeObjCid(3)), MakeMobCid(9));
    EXPECT_TRUE(front.GetCidLoc(MakeObjCid(4)).IsNull()) << "another object";
}

TEST_F(ObjectQueries, EachKindOfObjectIsFoundWhereTheClientLastSawIt) {
    client::ClientWorld& world = World();
    world.SetMapSize(10, 10);
    world.MoveViewWindow(1, 1, 2);
    world.view.area = MakeAreaCid(7);
    world.playerMob = 1;
    Define(10);
    // Gives the movable look 10 and, for a nonzero z, puts it at column 4, row 3 of that level. A
    // z of 0 leaves it off the map, so that only the lists can say where it is.
    const auto place = [&](client::MovableKind kind, uint32_t index, uint16_t z) {
        client::ClientMovable* movable = world.SetMovableAppearance(kind, index, 0, 10);
        if (z != 0) world.MoveMovable(*movable, 4, 3, z);
    };
    // Map indexes count from zero by row and then by level on the 10 by 10 map. Level 2 gives (2 *
    // 10 + 3) * 10 + 4 = 234, and level 5 gives 534.
    const auto turfIndex = [](uint16_t z) { return MakeTurfIndexCid((uint32_t{z} * 10 + 3) * 10 + 4); };
    place(client::MovableKind::kMob, 2, 2);
    place(client::MovableKind::kMob, 3, 5);
    place(client::MovableKind::kObj, 4, 2);
    place(client::MovableKind::kObj, 5, 5);
    // Mobs 6 and 8 and objs 7 and 9 go into the lists below; mob 11 and obj 12 are in none and
    // must come out as null.
    for (uint32_t index : {6, 8, 11}) place(client::MovableKind::kMob, index, 0);
    for (uint32_t index : {7, 9, 12}) place(client::MovableKind::kObj, index, 0);
    world.lists.playerMobs = {6};
    world.lists.playerObjs = {7};
    world.lists.areaMobs = {8};
    world.lists.areaObjs = {9};
    // Level 6 is not the view's level, so this turf's location can come only from the panel. The
    // turf on level 5 is the same case without the panel, and gets null.
    Core().stats.StatCidIs(turfIndex(6));
    Core().stats.StatLocIs(MakeMobCid(9));

    // A turf on the view's level is answered by its place in view, on other levels by its map
    // index. The view's area is given as location only for turfs on its own level and for what the
    // area lists hold.
    const struct {
        const char* what;
        Cid object;
        Cid location;
    } kCases[] = {
        {"a mob on a turf of the view's level", MakeMobCid(2), MakeTurfCid(4, 3)},
        {"a mob on a turf of another level", MakeMobCid(3), turfIndex(5)},
        {"an obj on a turf of the view's level", MakeObjCid(4), MakeTurfCid(4, 3)},
        {"an obj on a turf of another level", MakeObjCid(5), turfIndex(5)},
        {"a mob that the player holds", MakeMobCid(6), MakeMobCid(1)},
        {"an obj that the player holds", MakeObjCid(7), MakeMobCid(1)},
        {"a mob in the view's location", MakeMobCid(8), MakeAreaCid(7)},
        {"an obj in the view's location", MakeObjCid(9), MakeAreaCid(7)},
        {"a turf by its place in view", MakeTurfCid(4, 3), MakeAreaCid(7)},
        {"a turf by map index on the view's level", turfIndex(2), MakeAreaCid(7)},
        {"a turf by map index on another level", turfIndex(5), Cid::Null()},
        {"the stat panel's object", turfIndex(6), MakeMobCid(9)},
        {"a mob off the map and in no list", MakeMobCid(11), Cid::Null()},
        {"an obj off the map and in no list", MakeObjCid(12), Cid::Null()},
        {"an area", MakeAreaCid(7), Cid::Null()},
        {"a verb", {CidKind::kVerb, 1}, Cid::Null()},
        {"nothing", Cid::Null(), Cid::Null()},
    };
    for (const auto& [what, object, location] : kCases) EXPECT_EQ(front.GetCidLoc(object), location) << what;

    // Until the map's size is known, a turf by map index is on no level.
    world.SetMapSize(0, 0);
    // Index 234 lies on level 2 only because a level has 100 turfs. With a size of zero there is
    // nothing to divide by, so the answer has to be null.
    EXPECT_TRUE(front.GetCidLoc(turfIndex(2)).IsNull());
}

// The two keys get indexes 0 and 1 in the order they are added, and the script supplies one alias
// and one macro, so index 1 is already past the last alias.
TEST_F(ClientTest, EachKindOfObjectIsNamedAsThePlayerKnowsIt) {
    AddKey("Ada", "first");
    AddKey("Bo", "other");
    client::LoadClientScript(Core(), nullptr, "alias\n\tgreet()\n\t\treturn \"say hi\"\nmacro\n\tF1 return \"say f\"\n",
                             true);
    client::ClientWorld& world = Core().world;
    world.GetOrCreateVerb(3)->name = "wave";
    client::ClientAppearance& look = *world.Appearances().Create(10, 0);
    look.states = {};
    look.name = "rat";
    world.SetMovableAppearance(client::MovableKind::kMob, 4, 0, 10);

    // Most kinds are asked for a valid index and for one just past the end, which must give an
    // empty name. Index 0x10000 would become 0 if cut to 16 bits and wrongly name "Ada".
    const struct {
        Cid object;
        std::string_view name;
    } kCases[] = {
        {MakeMobCid(4), "rat"},
        {{CidKind::kVerb, 3}, "wave"},
        {{CidKind::kClientCommand, 0}, ".logout"},
        {{CidKind::kClientCommand, std::size(client::kBuiltinVerbs)}, ""},
        {{CidKind::kQuote, '"'}, "\""},
        {{CidKind::kQuote, '\''}, "'"},
        {{CidKind::kQuote, 'x'}, ""},
        {{CidKind::kLocalKey, 1}, "Bo"},
        {{CidKind::kLocalKey, 2}, ""},
        {{CidKind::kLocalKey, 0x10000}, ""},  // not the first key again
        {{CidKind::kAlias, 0}, "greet"},
        {{CidKind::kAlias, 1}, ""},
        {{CidKind::kMacro, 0}, "F1"},
        {{CidKind::kText, 0}, ""},  // a choice text is named only by the parser that holds it
        {{CidKind::kQuote, kNone}, ""},
        {{CidKind::kLocalKey, kNone}, ""},
        {{CidKind::kAlias, kNone}, ""},
    };
    for (const auto& [object, name] : kCases) {
        EXPECT_EQ(front.GetCidName(object), name) << static_cast<int>(object.kind) << " " << object.index;
    }
}

// Each frame of the pointer icon gets its own block number, 71 to 74, so the reported array shows
// which state and which frame filled each slot.
TEST_F(ObjectQueries, TheClientsLookHandsEveryPointerStateToTheFrontEnd) {
    IconStandIn icons(World());
    QXIcon pointers = IconOf({DrawState("", "R"), DrawState("over", "G"), DrawState("all", "B R")});
    pointers.State(0).At(0, 0).block = 71;
    pointers.State(1).At(0, 0).block = 72;
    pointers.State(2).At(0, 0).block = 73;
    pointers.State(2).At(1, 0).block = 74;
    icons.Load(7, pointers);
    client::ClientAppearance& own = Define(20);
    own.glideSize = 8;
    Define(21, 7);
    // Makes look 20 the client's own, the one whose pointers and glide size are used below.
    World().verbOwner = 20;

    Core().UpdateMousePointers();
    ASSERT_EQ(front.pointers.size(), 1u);
    EXPECT_EQ(front.pointers.back(), (std::array<uint32_t, 6>{kNone, kNone, kNone, kNone, kNone, 0}))
        << "no pointer appearance yet";

    // Only the kOver entry names look 21, yet all five icon slots are filled from that look's
    // states. The last slot turns from 0 to 1 along with them.
    SetPointer(own, PointerModeEnum::kOver, 2, 21);
    World().time = 1.5f;
    front.RefreshCursors();
    // "all" animates, and shows its second frame at 1.5 ticks; drag and drop, which have no states, show the default.
    EXPECT_EQ(front.pointers.back(), (std::array<uint32_t, 6>{74, 71, 72, 71, 71, 1}));
    EXPECT_EQ(World().view.fallbackGlide, 8) << "with tile gliding the view glides at the look's size";
}

// The part before the colon names the control and the rest is a range of cells counted from 1.
// Cells 1,1 to 3,2 become a box with origin 0,0, width 3 and height 2.
TEST_F(ObjectQueries, RefreshingTheScreensReportsTheBoxOfEverySecondaryMapControl) {
    client::ClientAppearance& look = Define(10);
    PlaceOnScreen(look, "inventory:1,1 to 3,2");
    World().SetMovableAppearance(client::MovableKind::kObj, 3, 0, 10);
    World().lists.screen.push_back(MakeObjCid(3));

    front.RefreshScreens();
    ASSERT_EQ(front.controlViews.size(), 1u);
    // These are references into controlViews, so they are read before the next refresh adds to it;
    // the later check calls back() again.
    const auto& [id, box] = front.controlViews.back();
    EXPECT_EQ(id, "inventory");
    EXPECT_EQ((std::array<int32_t, 4>{box.originX, box.originY, box.width, box.height}),
              (std::array<int32_t, 4>{0, 0, 3, 2}));
    EXPECT_EQ(box.iconWidth, World().geometry.iconWidth);

    // Once nothing is on it, the control keeps its last box and is told it is empty.
    World().lists.screen.clear();
    front.RefreshScreens();
    ASSERT_EQ(front.controlViews.size(), 2u);
    EXPECT_EQ(front.controlViews.back().second.width, 0);
}

// The box reaches from the first cell to the object's cell, so an object at 2,1 makes it 2 wide
// although it covers a single cell, and a move to 3,1 makes it 3 wide.
TEST_F(ObjectQueries, AFrameThatMakesOrResizesASecondaryMapControlTellsTheFrontEndOnce) {
    client::ClientAppearance& look = Define(10);
    PlaceOnScreen(look, "inventory:2,1");
    World().SetMovableAppearance(client::MovableKind::kObj, 3, 0, 10);
    World().lists.screen.push_back(MakeObjCid(3));
    client::MapIconList* list = nullptr;
    front.GetMapIcons(nullptr, &list, 0, 1);
    ASSERT_EQ(front.controlViews.size(), 1u);
    EXPECT_EQ(front.controlViews.back().second.width, 2);

    // The display is marked as changed while the box stays the same, so a report must depend on
    // the box differing from the last one told.
    World().displayChanged = true;
    front.GetMapIcons(nullptr, &list, 0, 1);
    EXPECT_EQ(front.controlViews.size(), 1u) << "the same box is not told again";
    PlaceOnScreen(look, "inventory:3,1");
    World().displayChanged = true;
    front.GetMapIcons(nullptr, &list, 0, 1);
    ASSERT_EQ(front.controlViews.size(), 2u);
    EXPECT_EQ(front.controlViews.back().second.width, 3);
}

}  // namespace
}  // namespace orvak::test
