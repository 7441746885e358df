/*
 * Checks how the client's world stores its map cells: the grid behind the view window, the side
 * cells kept for tiles outside it, and the index of movables whose boxes reach over other tiles.
 * All tests but the first share one small world. Tiles are read back through GetMapCell, which
 * finds window cells and side cells alike. Cells pass to the side when the window moves off them,
 * and return when MergeSideCellsIntoWindow runs after a later move.
 */
#include <gtest/gtest.h>

#include <vector>

#include "client/world/animation_chain.h"
#include "client/world/client_world.h"

namespace orvak::client {
namespace {

// Cells lie column by column, so the index is x times the rows per column plus y: 3 * 16 + 2 = 50.
// Heights 11 and 9 both round up to 16 rows. Height 8 needs only 8, which puts the same cell at 3
// * 8 + 2 = 26, so a resize that keeps the contents has to move it.
TEST(MapCellGrid, PadsColumnsToAPowerOfTwoAndKeepsThemWhileTheHeightFits) {
    MapCellGrid grid;
    grid.Resize(15, 11, false);
    EXPECT_EQ(grid.RowsPerColumn(), 16);
    EXPECT_EQ(grid.Shift(), 4);
    EXPECT_EQ(grid.IndexOf(3, 2), 50u);

    grid.At(3, 2).turf = 77;
    grid.Resize(15, 9, true);
    EXPECT_EQ(grid.RowsPerColumn(), 16);
    EXPECT_EQ(grid.At(3, 2).turf, 77u);
    grid.Resize(15, 8, true);
    EXPECT_EQ(grid.RowsPerColumn(), 8);
    EXPECT_EQ(grid.At(3, 2).turf, 77u);
}

/// A 20 by 12 map on one level whose window of 5 by 5 starts at (2, 2).
struct SmallMap : testing::Test {
    SmallMap() {
        world.mapWidth = 20;
        world.mapHeight = 12;
        // Once placed, the window holds columns and rows 2 to 6; the coordinates in the tests are
        // chosen against that range.
        world.ResizeWindowStorage(5, 5, false);
        world.MoveViewWindow(2, 2, 0);
    }
    ClientMovable& Place(MovableKind kind, uint32_t index, uint16_t x, uint16_t y) {
        ClientMovable& movable = *world.CreateMovable(kind, index, 0);
        world.MoveMovable(movable, x, y, 0);
        return movable;
    }
    // The cell is used without a null check, so ask only about tiles in the window or with a side
    // cell.
    size_t Covering(uint16_t x, uint16_t y) { return world.GetMapCell(x, y, 0)->covering.size(); }

    ClientWorld world;
};

TEST_F(SmallMap, AWideMovableIsFoundFromEveryOtherTileOfItsBoxButNotItsOwn) {
    ClientMovable& mob = Place(MovableKind::kMob, 1, 3, 4);
    world.SetBounds(mob, 0, 0, 64, 32);
    EXPECT_EQ(Covering(3, 4), 0u);
    EXPECT_EQ(Covering(4, 4), 1u);
    EXPECT_EQ(Covering(5, 4), 0u);
    EXPECT_TRUE(mob.motionFlags.Has(MotionFlag::kBoundsOffGrid) == false);

    // Shifted by 16 pixels, the 64 pixel box spans pixels 16 to 80 and so touches columns 3, 4 and
    // 5.
    world.SetStep(mob, 16, 0, 4);
    EXPECT_EQ(Covering(4, 4), 1u);
    EXPECT_EQ(Covering(5, 4), 1u);
    EXPECT_TRUE(mob.motionFlags.Has(MotionFlag::kStepOffGrid));

    world.TakeOffMap(mob);
    for (uint16_t x = 2; x < 7; ++x) EXPECT_EQ(Covering(x, 4), 0u) << x;
    EXPECT_TRUE(world.CoveringIndex().empty());
}

TEST_F(SmallMap, AWideMovableThatOutlivesTheEndOfItsSessionLeavesTheMapWithoutTheOldIndex) {
    ClientMovable& mob = Place(MovableKind::kMob, 1, 3, 4);
    world.SetBounds(mob, 0, 0, 64, 32);
    ASSERT_EQ(world.CoveringIndex().size(), 1u);

    // The world of the ended session is reset while its movables wait for the next one to clear them.
    world.ResetClientWorld();
    EXPECT_TRUE(world.CoveringIndex().empty());
    EXPECT_EQ(mob.coveringSlot, kNotCovering);
    // The mob still exists here but the index is already empty, so a slot number kept from the old
    // session would point at nothing. The reset therefore has to clear the slot as well as the
    // index.
    world.UnplaceMovable(MovableKind::kMob, 1);
    EXPECT_TRUE(world.CoveringIndex().empty());
}

TEST_F(SmallMap, ABoxPastTheMapsEdgeCoversTheEdgeColumnOnly) {
    world.mapWidth = 6;
    ClientMovable& obj = Place(MovableKind::kObj, 2, 4, 3);
    // The box is five tiles wide and would reach columns 4 to 8, but the last column of the map is
    // 5. Column 6 still has a cell, because the window is wider than the map here.
    world.SetBounds(obj, 0, 0, 32 * 5, 32);
    EXPECT_EQ(Covering(5, 3), 1u);
    EXPECT_EQ(Covering(6, 3), 0u);
}

TEST_F(SmallMap, RowsOfASideMapAreAsTallAsTheIconIsWide) {
    world.geometry.iconHeight = 16;
    world.geometry.tileHeight = 32;
    ClientMovable& obj = Place(MovableKind::kObj, 2, 3, 2);
    // A box 40 pixels high reaches one row up when rows are 32 pixels high. Counted in rows of 16
    // it would also reach row 4.
    world.SetBounds(obj, 0, 0, 32, 40);
    EXPECT_EQ(Covering(3, 3), 1u);
    EXPECT_EQ(Covering(3, 4), 0u);
}

TEST_F(SmallMap, MovingTheWindowKeepsEveryCellOnItsTileAndSetsAsideWhatItLeaves) {
    world.GetMapCell(2, 3, 0)->turf = 11;
    world.GetMapCell(2, 3, 0)->visContents.push_back({ServerRef::kObj, 5});
    world.GetMapCell(4, 4, 0)->turf = 12;
    // The window now holds columns 3 to 7: column 2 goes to the side if it has contents, and
    // column 7 comes in blank.
    world.MoveViewWindow(3, 2, 0);

    EXPECT_EQ(world.GetMapCell(4, 4, 0)->turf, 12u);
    const MapCell* aside = world.GetMapCell(2, 3, 0);
    ASSERT_NE(aside, nullptr);
    EXPECT_EQ(world.Side().Count(), 1u);
    EXPECT_EQ(aside->visContents.size(), 1u);
    EXPECT_EQ(world.GetMapCell(7, 3, 0)->turf, kNoClientId);

    world.MoveViewWindow(2, 2, 0);
    world.MergeSideCellsIntoWindow();
    EXPECT_EQ(world.GetMapCell(2, 3, 0)->visContents.size(), 1u);
    EXPECT_EQ(world.Side().Count(), 0u);
}

TEST_F(SmallMap, ATurfAnimatingOutsideTheWindowBringsItsAnimationIntoIt) {
    const auto animate = [](MapCell& cell, uint32_t marker) {
        cell.animation = std::make_unique<AnimationStep>();
        cell.animation->firstWord = marker;
    };
    animate(*world.Side().FindOrAdd(12, 9, 0), 1);
    animate(*world.Side().FindOrAdd(13, 9, 0), 2);
    animate(*world.Side().FindOrAdd(19, 0, 0), 3);
    EXPECT_EQ(world.Side().Compact(), 0u) << "an animated side cell is not empty";

    world.MoveViewWindow(10, 7, 0);
    // Tile (13, 9) now has an animation both in the window and at the side, so the merge has to
    // choose between them.
    animate(*world.GetMapCell(13, 9, 0), 4);
    world.MergeSideCellsIntoWindow();
    ASSERT_TRUE(world.GetMapCell(12, 9, 0)->animation);
    EXPECT_EQ(world.GetMapCell(12, 9, 0)->animation->firstWord, 1u);
    ASSERT_TRUE(world.GetMapCell(13, 9, 0)->animation);
    EXPECT_EQ(world.GetMapCell(13, 9, 0)->animation->firstWord, 4u) << "the window's own animation is the newer";
    // What the window left aside holds nothing; only the tile that is still out of view keeps its cell.
    ASSERT_EQ(world.Side().Count(), 1u);
    EXPECT_EQ(world.Side().At(0).x, 19);
}

TEST_F(SmallMap, ChangesOutsideTheWindowMakeOneSideCellForEachTile) {
    std::vector<CellChange> changes = {
        {10, 9, 0, CellChange::kTurf, 30},
        {9, 9, 0, CellChange::kArea, 3},
        {10, 9, 0, CellChange::kTurf, 31},
        {3, 3, 0, CellChange::kTurf, 40},
    };
    world.MergeCellChanges(changes);
    EXPECT_EQ(world.Side().Count(), 2u);
    // Within one batch the first turf named for a tile stands, so 30 wins over the later 31. A new
    // batch starts afresh, which is why 32 replaces it below.
    EXPECT_EQ(world.GetMapCell(10, 9, 0)->turf, 30u);
    EXPECT_EQ(world.GetMapCell(9, 9, 0)->area, 3u);
    EXPECT_EQ(world.GetMapCell(3, 3, 0)->turf, 40u);

    std::vector<CellChange> again = {
        {10, 9, 0, CellChange::kTurf, 32},
        {10, 9, 0, CellChange::kClearFlags, 1},
    };
    world.MergeCellChanges(again);
    const MapCell* cell = world.GetMapCell(10, 9, 0);
    EXPECT_EQ(cell->turf, 32u);
    EXPECT_FALSE(cell->cellFlags.Has(CellFlag::kNamedByChanges));
    EXPECT_EQ(world.Side().Count(), 2u);
}

TEST_F(SmallMap, AnEmptySideCellThatPlaysAFlickStaysUntilItEnds) {
    OffWindowCell* cell = world.Side().FindOrAdd(15, 10, 0);
    cell->flick = 3;
    EXPECT_EQ(world.Side().Compact(), 0u);
    EXPECT_TRUE(world.Side().Find(15, 10, 0)->sideFlags & OffWindowCell::kDiscardable);
    world.Side().Find(15, 10, 0)->flick = kNoClientId;
    EXPECT_TRUE(world.Side().Drop(15, 10, 0));
    EXPECT_EQ(world.Side().Count(), 0u);
}

TEST_F(SmallMap, CellListsPutTiedMobsAfterWhatTheyAreTiedTo) {
    for (uint32_t index : {1u, 2u, 3u}) Place(MovableKind::kMob, index, 4, 4);
    // Mob 1 is tied to 3 and 3 to 2, so the chain has to be followed to its end: 2 comes first,
    // then 3, then 1, although index order would put 1 first.
    world.GetMob(1)->link = 3;
    world.GetMob(3)->link = 2;
    world.RebuildCellLists(MovableKind::kMob);
    EXPECT_EQ(world.GetMapCell(4, 4, 0)->mobs, (std::vector<uint32_t>{2, 3, 1}));
}

}  // namespace
}  // namespace orvak::client
