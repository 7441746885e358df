/*
 * Fills a map icon list by hand, runs one or more list passes over it and checks which entries are
 * left, in what order, and what the passes wrote into them. Entries are told apart by the obj
 * index in their cid, because sorting and folding move them to other slots. Folding passes shorten
 * the list's count to the top-level entries and leave the members of a group reachable through
 * index ranges in their master. The context and summary flags that a pass reads are set by the
 * tests themselves, so they must be in place before the pass is called.
 */
#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <vector>

#include "client/display/list/draw_order.h"
#include "client/display/list/list_passes.h"
#include "icons/effects/filter.h"

// The order in which a list's entries are drawn on each kind of map, and the passes that fold groups and planes.

namespace orvak::test {
namespace {

using client::MapIcon;
using client::MapIconList;

/// A list of hand-made entries, each named by its obj index.
class HandMadeList : public testing::Test {
protected:
    // Appends an entry that stands for an object of its own. The tests finish with the returned
    // reference before the next Add, which may have to grow the list, and go through `list.icons`
    // by index afterwards.
    MapIcon& Add(uint32_t name, PixelBounds bounds = {0, 0, 32, 32}, float layer = 3) {
        if (list.count == list.capacity) {
            EXPECT_TRUE(list.IncMapIcons());
        }
        MapIcon& entry = list.icons[list.count];
        // Tests restart a list by setting its count to 0, so a slot can still hold an old entry;
        // its flags, colours and group marks must not leak into the new one.
        entry = MapIcon();
        entry.cid = MakeObjCid(name);
        entry.bounds = entry.visual_bounds = bounds;
        entry.width = entry.icon_width = static_cast<uint16_t>(bounds.Width());
        entry.height = entry.icon_height = static_cast<uint16_t>(bounds.Height());
        entry.layer = layer;
        // By default no two names share an object. A test that wants an overlay to belong to
        // another entry overwrites this with the owner's number.
        entry.instance = static_cast<uint16_t>(name);
        // Serials start at 1 and follow the order of adding.
        entry.serial = ++list.count;
        list.total_count = list.count;
        return entry;
    }

    // Gives top-level entries only: after a fold, the members of a group lie past the count and
    // are not listed.
    std::vector<uint32_t> Names() const {
        std::vector<uint32_t> names;
        for (const MapIcon& entry : list.Entries()) names.push_back(entry.cid.index);
        return names;
    }

    void Sort(client::MapFormat format) {
        list.context.format = format;
        client::SortMapIcons(list, scratch);
    }

    MapIconList list;
    // Working space lent to the passes; the tests never read it.
    std::vector<MapIcon> scratch;
};

// Entries 4 and 5 stay on the default plane, which comes before plane 1. Within plane 1 the master
// leads in spite of its layer 9, then layer 1 (entry 2) and layer 5 (entry 1).
TEST_F(HandMadeList, ATopDownMapOrdersByPlaneThenLayerAndPlaneMastersComeFirst) {
    Add(1, {}, 5).plane = 1;
    Add(2, {}, 1).plane = 1;
    MapIcon& master = Add(3, {}, 9);
    master.plane = 1;
    master.appearance_flags = client::kPlaneMaster;
    Add(4, {}, 7);
    Add(5, {}, 7);
    Sort(client::MapFormat::kTopDown);
    EXPECT_EQ(Names(), (std::vector<uint32_t>{4, 5, 3, 2, 1})) << "equal layers keep the order they were added in";
}

// The three masters named 1 share object and plane and shrink to one; the master of object 2 is on
// the same plane but stays, as it is another object.
TEST_F(HandMadeList, RepeatedPlaneMastersOfOneObjectCollapse) {
    for (const uint32_t name : {1, 1, 1, 2}) {
        MapIcon& master = Add(name, {}, 0);
        master.plane = 2;
        master.appearance_flags = client::kPlaneMaster;
    }
    Sort(client::MapFormat::kTopDown);
    EXPECT_EQ(Names(), (std::vector<uint32_t>{1, 2}));
}

TEST_F(HandMadeList, OnAnIsometricMapSeparateBoxesKeepTheCoarseOrderAndOverlappingOnesFollowTheirPairs) {
    // Apart along x: the one further left is drawn first, whatever the layers.
    Add(1, {40, 0, 72, 32}, 1);
    Add(2, {0, 0, 32, 32}, 9);
    Sort(client::MapFormat::kIsometric);
    EXPECT_EQ(Names(), (std::vector<uint32_t>{2, 1}));

    // Three boxes that all overlap, of one layer: 1 before 2, 3 before 2, nothing between 1 and 3. The coarse sort
    // alone would put 2 between them.
    list.count = 0;
    Add(1, {0, 0, 32, 32});
    Add(2, {8, -16, 24, 16});
    Add(3, {16, 8, 40, 40});
    Sort(client::MapFormat::kIsometric);
    // Entries 1 and 3 have no order between them, so only the place of 2 is fixed. The comparisons
    // below hold whichever of the two comes first.
    EXPECT_EQ(Names().back(), 2u);
    EXPECT_LT(client::CompareIsoOverlap(list.icons[0], list.icons[2]), 0);
    EXPECT_LT(client::CompareIsoOverlap(list.icons[1], list.icons[2]), 0);
}

TEST_F(HandMadeList, OnASideMapTheLowerBoxIsDrawnLastAndAnUnseenTileHidesAllOnIt) {
    Add(1, {0, 0, 32, 32});
    Add(2, {0, 32, 32, 64});
    Sort(client::MapFormat::kSide);
    EXPECT_EQ(Names(), (std::vector<uint32_t>{2, 1})) << "rows further up are further back";

    list.count = 0;
    for (const uint32_t name : {1, 2, 3}) {
        MapIcon& entry = Add(name, {0, 0, 32, 32}, static_cast<float>(name));
        entry.tile_x = name == 3 ? 1 : 0;
    }
    // Only entry 2 carries the flag. Entry 1 shares its tile and must go with it, while entry 3
    // stands on the next tile and stays.
    list.icons[1].flags |= client::kUnlit;
    // Add does not keep this summary flag up to date, so it is set by hand along with the entry's
    // own flag.
    list.has_unlit = true;
    Sort(client::MapFormat::kSide);
    EXPECT_EQ(Names(), (std::vector<uint32_t>{3}));

    list.count = 0;
    Add(1);
    Add(2).flags |= client::kUnlit;
    Sort(client::MapFormat::kTopDown);
    EXPECT_EQ(list.count, 2u) << "a top-down map draws the darkness over the tile instead";
}

TEST_F(HandMadeList, OfTheEntriesOfOneTileOnlyTheLastKeepsItsTextCharacter) {
    // The layers rise with the names, so the sort leaves the order as added and entry 5 ends up
    // last on the shared tile.
    for (uint32_t name = 1; name <= 5; ++name) Add(name, {}, static_cast<float>(name)).text_frame.codePoint = 'a';
    Sort(client::MapFormat::kTopDown);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(list.icons[i].text_frame.codePoint, 0u) << i;
    EXPECT_EQ(list.icons[4].text_frame.codePoint, static_cast<char32_t>('a'));
}

/// Orders by a table of pairs between the entries named 1 to 9: `gBefore[a][b]` draws a before b.
bool gBefore[10][10];
// A pair that is not in the table gives 0, which means no constraint rather than equality. The
// relation is not transitive: with 1 before 2 and 2 before 3, comparing 1 with 3 still gives 0.
int ComparePairs(const MapIcon& a, const MapIcon& b) {
    if (gBefore[a.cid.index][b.cid.index]) return -1;
    if (gBefore[b.cid.index][a.cid.index]) return 1;
    return 0;
}

TEST_F(HandMadeList, ACycleWithoutABridgeKeepsItsFirstEntryAndABridgeKeepsItsDirection) {
    // Calls the overlap ordering directly, without the coarse sort, so `names` is exactly the
    // order that the search starts from. The pair table is global and has to be cleared on each
    // call.
    const auto order = [&](std::vector<uint32_t> names, std::vector<std::pair<int, int>> pairs) {
        list.count = 0;
        for (auto& row : gBefore) std::ranges::fill(row, false);
        for (const auto& [a, b] : pairs) gBefore[a][b] = true;
        for (const uint32_t name : names) Add(name);
        client::OrderOverlapping({list.icons.data(), list.count}, ComparePairs, scratch);
        return Names();
    };
    // A cycle cannot satisfy all its pairs. Starting at 1 gives up 3 before 1; starting at 2 gives
    // up 1 before 2.
    EXPECT_EQ(order({1, 2, 3}, {{1, 2}, {2, 3}, {3, 1}}), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(order({2, 3, 1}, {{1, 2}, {2, 3}, {3, 1}}), (std::vector<uint32_t>{2, 3, 1}));
    // Two cycles, of 1, 2 and 5 and of 3, 4 and 6, and 2 before 3 between them: the first is drawn first, whichever
    // side the search for the bridge starts from.
    const std::vector<std::pair<int, int>> bridged{{1, 2}, {2, 5}, {5, 1}, {3, 4}, {4, 6}, {6, 3}, {2, 3}};
    for (const std::vector<uint32_t>& start :
         {std::vector<uint32_t>{1, 2, 5, 3, 4, 6}, {3, 4, 6, 1, 2, 5}, {4, 1, 3, 6, 2, 5}}) {
        const std::vector<uint32_t> drawn = order(start, bridged);
        const auto at = [&](uint32_t name) { return std::ranges::find(drawn, name) - drawn.begin(); };
        // The last of 1, 2 and 5 must come before the first of 3, 4 and 6. The order inside each
        // cycle is left open.
        EXPECT_LT(std::max({at(1), at(2), at(5)}), std::min({at(3), at(4), at(6)})) << testing::PrintToString(drawn);
    }
    // Cycles of 1, 2, 3, of 4, 5, 6 and of 7, 8, 9; 2 before 4 is the one bridge. 9 before 4 and 8 before 5 join the
    // third cycle to the second, but 4 leads nowhere into it: only the second goes behind the bridge, and the third
    // stays drawn before what it must precede.
    const std::vector<uint32_t> drawn =
        order({1, 2, 3, 4, 5, 6, 7, 8, 9},
              {{1, 2}, {2, 3}, {3, 1}, {4, 5}, {5, 6}, {6, 4}, {7, 8}, {8, 9}, {9, 7}, {2, 4}, {9, 4}, {8, 5}});
    const auto at = [&](uint32_t name) { return std::ranges::find(drawn, name) - drawn.begin(); };
    EXPECT_LT(std::max({at(7), at(8), at(9)}), std::min({at(4), at(5), at(6)})) << testing::PrintToString(drawn);
}

// The marks on entries 1 and 3 bracket the group, and the flag on entry 2 makes it the master
// although it stands in the middle. Entry 4 is outside the brackets and stays at the top level.
TEST_F(HandMadeList, AKeepTogetherGroupFoldsIntoItsMaster) {
    Add(1, {}, 1).group_open = 1;
    MapIcon& master = Add(2, {}, 2);
    master.appearance_flags = client::kKeepTogether;
    master.x = 10;
    Add(3, {}, 3).group_close = 1;
    // Slot 0 still holds entry 1 here; after the fold it holds the master. The member's x becomes
    // 15 - 10 = 5.
    list.icons[0].x = 15;
    Add(4, {}, 0);
    client::SetBounds(list, scratch);
    ASSERT_EQ(list.count, 2u);
    ASSERT_EQ(list.total_count, 4u);
    const MapIcon& group = list.icons[0];
    EXPECT_EQ(group.cid, MakeObjCid(2));
    EXPECT_EQ(list.icons[1].cid, MakeObjCid(4));
    // A master's members lie in two adjoining ranges: from first_child up to first_over_child
    // under it, and from there up to child_end over it.
    ASSERT_EQ(group.first_over_child - group.first_child, 1u);
    ASSERT_EQ(group.child_end - group.first_over_child, 1u);
    EXPECT_EQ(list.icons[group.first_child].cid, MakeObjCid(1)) << "under the master";
    EXPECT_EQ(list.icons[group.first_child].x, 5) << "placed relative to the master";
    EXPECT_EQ(list.icons[group.first_over_child].cid, MakeObjCid(3)) << "over it";
    EXPECT_FALSE(group.appearance_flags & client::kKeepTogether);
    // Parents are derived once the fold has set the child ranges: a member gets its master's
    // index, a top-level entry -1.
    client::SetParents(list);
    EXPECT_EQ(list.icons[group.first_child].parent, 0);
    EXPECT_EQ(list.icons[1].parent, -1);
}

TEST_F(HandMadeList, AMemberThatKeepsApartUndoesItsGroup) {
    Add(1).group_open = 1;
    Add(2).appearance_flags = client::kKeepTogether;
    Add(3).appearance_flags = client::kKeepApart;
    list.icons[2].group_close = 1;
    client::SetBounds(list, scratch);
    EXPECT_EQ(list.count, 3u);
    // The mark lands on every member, not just on the one that asked to be kept apart.
    for (const MapIcon& entry : list.Entries()) EXPECT_TRUE(entry.Has(client::kKeptApart)) << entry.cid.index;
}

// There is no sort here, so the entries are added in plane order with the master first. Entry 4 is
// on a plane without a master and stays at the top level.
TEST_F(HandMadeList, APlaneMasterGathersTheEntriesOfItsPlane) {
    MapIcon& master = Add(1, {}, 0);
    master.plane = 1;
    master.appearance_flags = client::kPlaneMaster;
    Add(2).plane = 1;
    Add(3).plane = 1;
    Add(4).plane = 2;
    client::GroupPlanes(list, scratch);
    client::SetParents(list);
    EXPECT_EQ(Names(), (std::vector<uint32_t>{1, 4}));
    const MapIcon& plane = list.icons[0];
    EXPECT_EQ(plane.first_child, plane.first_over_child) << "all of a plane's entries are over it";
    ASSERT_EQ(plane.child_end - plane.first_child, 2u);
    EXPECT_EQ(list.icons[plane.first_child].cid, MakeObjCid(2));
    EXPECT_EQ(list.icons[plane.first_child].parent, 0);
}

TEST_F(HandMadeList, AnOverlayInTheViewKeepsTheEntryItBelongsToAndOneOutsideStaysWithItsEntry) {
    list.context.pixel_width = list.context.pixel_height = 320;
    const PixelBounds inside{0, 0, 32, 32}, outside{5000, 0, 5032, 32};
    // Each entry is named by its obj index; the second number is the object that it belongs to.
    const auto add = [&](uint32_t name, uint16_t object, PixelBounds box, uint32_t flags = 0) -> MapIcon& {
        MapIcon& entry = Add(name, box);
        entry.instance = object;
        entry.flags |= flags;
        return entry;
    };
    // Entry 1 is out of view but stays because its overlay 2 is in view. Entries 3 and 4 are the
    // reverse case, and 5 and 6 go because neither is in view.
    add(1, 1, outside);
    add(2, 1, inside, client::kOverlay);
    add(3, 3, inside);
    add(4, 3, outside, client::kOverlay);
    add(5, 5, outside);
    add(6, 5, outside, client::kOverlay);
    // A screen object and an entry with a render source stay although their boxes are outside the
    // view.
    add(7, 7, outside, client::kScreenObject);
    add(8, 8, outside).render_source = QXString("shown");
    add(9, 9, outside);
    add(10, 9, outside, client::kOverlay);  // its owner is out of view until the next overlay brings it back
    add(11, 9, inside, client::kOverlay);
    client::PurgeOutOfView(list);
    // Entry 10 is missing though its owner 9 is back: when 10 was reached, 9 was still out, and
    // only 11 restored it.
    EXPECT_THAT(Names(), testing::ElementsAre(1, 2, 3, 4, 7, 8, 9, 11));
    EXPECT_EQ(list.total_count, list.count);
}

TEST_F(HandMadeList, TheClientsColourTintsWhatAllowsIt) {
    const uint32_t red = ColorTou4c(ColRGBA{255, 0, 0, 255});
    Add(1);                                                  // no colour of its own
    Add(2).color = ColorTou4c(ColRGBA{255, 255, 255, 128});  // half transparent
    Add(3).appearance_flags = client::kNoClientColor;        // keeps its own
    // The neutral call has to come first, while the entries still have the colours they were added
    // with.
    client::ApplyClientColor(list, client::kNoColor, nullptr);
    EXPECT_EQ(list.icons[0].color, client::kNoColor) << "no tint, no change";
    client::ApplyClientColor(list, red, nullptr);
    EXPECT_EQ(list.icons[0].color, red);
    // White times red is red, and the alpha of 128 is kept because the tint is opaque.
    EXPECT_EQ(list.icons[1].color, ColorTou4c(ColRGBA{255, 0, 0, 128}));
    EXPECT_EQ(list.icons[2].color, client::kNoColor);

    // Under a matrix every tinted entry draws with one, and equal colours share their product.
    list.count = 0;
    const uint32_t grey = ColorTou4c(ColRGBA{128, 128, 128, 255});
    Add(1);
    Add(2).color = grey;
    Add(3).color = grey;
    const ColorMatrix matrix = ColorToMatrix(ColRGBA{0, 255, 0, 255});
    client::ApplyClientColor(list, client::kNoColor, &matrix);
    ASSERT_NE(list.icons[0].color_matrix, nullptr);
    EXPECT_EQ(*list.icons[0].color_matrix, matrix);
    // The grey has gone into the matrix, so the plain colour is cleared. Entries 2 and 3 point to
    // one shared matrix, apart from the one that the uncoloured entry 1 uses.
    EXPECT_EQ(list.icons[1].color, client::kNoColor);
    EXPECT_EQ(list.icons[1].color_matrix, list.icons[2].color_matrix);
    EXPECT_NE(list.icons[1].color_matrix, list.icons[0].color_matrix);
}

TEST_F(HandMadeList, AnEntryThatShowsARenderTargetTakesItsSizeAndTheTargetStaysWhileShown) {
    MapIcon& target = Add(1, {0, 0, 64, 64});
    target.render_target = QXString("*glow");
    target.x = 5000;  // far outside the image
    MapIcon& user = Add(2, {0, 0, 32, 32});
    user.render_source = QXString("*glow");
    list.has_targets = true;
    list.context.pixel_width = list.context.pixel_height = 320;
    client::SetBounds(list, scratch);
    EXPECT_EQ(list.icons[1].width, 64);
    EXPECT_TRUE(list.icons[1].Has(client::kHasTransform));
    // Growing from 32 to 64 would move the centre from 16 to 32, so the entry is shifted by (32 -
    // 64) / 2 = -16.
    EXPECT_EQ(list.icons[1].transform.c, -16.0f) << "its centre stays where it was";
    client::PurgeOutOfView(list);
    EXPECT_EQ(list.count, 2u);
}

TEST_F(HandMadeList, AParticleSetWidensTheBoundsOfItsEntryAndOfItsGroup) {
    MapIcon& alone = Add(1);
    alone.flags |= client::kParticles;
    alone.particle_bounds = {-40, -40, 72, 72};
    Add(2).group_open = 1;
    MapIcon& master = Add(3);
    master.appearance_flags = client::kKeepTogether;
    master.flags |= client::kParticles;
    master.particle_bounds = {-10, 0, 32, 50};
    Add(4).group_close = 1;
    client::SetBounds(list, scratch);
    EXPECT_EQ(list.icons[0].visual_bounds, PixelBounds(-40, -40, 72, 72));
    const MapIcon& group = list.icons[1];
    EXPECT_EQ(group.cid, MakeObjCid(3));
    // The members' boxes run from 0 to 32 both ways; joined with the master's particles they reach
    // left to -10 and up to 50.
    EXPECT_EQ(group.content_bounds, PixelBounds(-10, 0, 32, 50));
}

TEST_F(HandMadeList, TheFirstProviderOfATargetKeepsItAndAHiddenTargetThatNobodyUsesDrawsNothing) {
    const auto provide = [&](uint32_t name, const char* target) -> MapIcon& {
        MapIcon& entry = Add(name);
        entry.render_target = QXString(target);
        // A colour other than 0, so that an entry that is switched off can be told from one left
        // alone.
        entry.color = 0xFF0000FF;
        return entry;
    };
    provide(1, "*glow");
    provide(2, "*glow");
    provide(3, "*halo");
    provide(4, "plain");
    provide(5, "shade");
    Add(6).render_source = QXString("*glow");
    FilterBase layering;
    layering.renderSource = "plain";
    Add(7).filters = std::make_shared<const std::vector<FilterBase>>(std::vector{layering});
    client::FillTargets(list);

    struct Case {
        // An index into the list, which is one less than the name given to Add.
        uint32_t entry;
        const char* target;  ///< What it provides afterwards.
        uint32_t color;
    };
    const Case cases[] = {
        {0, "*glow", 0xFF0000FF},
        {1, "", 0},                // a second provider gives way, and a hidden one is not drawn
        {2, "", 0},                // a hidden target that nothing uses
        {3, "plain", 0xFF0000FF},  // used through a filter
        {4, "", 0xFF0000FF},       // unused, but drawn where it stands
    };
    for (const Case& one : cases) {
        EXPECT_EQ(list.icons[one.entry].render_target.View(), one.target) << one.entry;
        EXPECT_EQ(list.icons[one.entry].color, one.color) << one.entry;
    }
    // Users are recorded by list index: 6 is the entry named 7, whose filter reads the target.
    EXPECT_EQ(list.misc.targetUsers["plain"], std::vector<uint32_t>{6});
    EXPECT_EQ(client::GetTarget(list, "*glow"), &list.icons[0]);
}

}  // namespace
}  // namespace orvak::test
