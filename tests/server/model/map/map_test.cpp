/*
 * Checks the map: numbering of turfs, contents and moves, bounds in pixels, density, drawn
 * rectangles, and resizing. Most tests place objects on a map of 10 by 10 turfs, each 32 pixels
 * wide, and then ask a geometry or density function about nearby turfs. Columns and rows count
 * from 0, and a turf's id is its row times the width plus its column. Positions mix turf and pixel
 * units, so the expected values follow from multiples of 32.
 */
#include <gmock/gmock.h>

#include <vector>

#include "server/model/appearances/atom_appearance.h"
#include "server/model/map/areas.h"
#include "server/model/map/atom_geometry.h"
#include "server/model/map/drawn_rects.h"
#include "server/model/map/locations.h"
#include "server/model/map/movable_geometry.h"
#include "server/model/map/passability.h"
#include "server/model/map/vis_contents.h"
#include "server/model/objects/mob_links.h"
#include "server/model/objects/tags.h"
#include "server/model/objects/variables.h"
#include "server/model/tables/lists.h"
#include "server/model/values/strings.h"
#include "server/model/world/turfs.h"
#include "support/test_world.h"

namespace orvak::server {
namespace {

using testing::ElementsAre;

class Map : public testing::Test, protected test::TestWorld {
protected:
    // The handle returned by New is gone after the first statement, so it is loc that keeps the
    // object alive.
    Value NewDense(TypeId type, Value loc) const {
        const Value made = New(type, loc).Get();
        SetAppearanceFlagBits(made, AppearanceFlag::kDense, 1);
        return made;
    }

    static std::vector<Value> ContentsOf(Value location) {
        std::vector<Value> contents;
        ForEachInContents(GetContentsHeads(location),
                          [&](const Movable& movable) { contents.push_back(movable.self); });
        return contents;
    }
};

TEST(MapExtent, NumbersTurfsAndRefusesTooMany) {
    // The largest case has 32767 * 32767 * 2 = 2147352578 turfs and is accepted, while a third
    // level of that size is refused below. Every extent here needs two levels or more, because the
    // first point tried lies on level 1.
    for (const auto& [x, y, z] : {TurfPoint{10, 5, 2}, {1, 1, 7}, {32767, 32767, 2}, {1, 32767, 3}}) {
        const MapExtent extent = MapExtent::Make(x, y, z).value();
        for (const TurfPoint point : {TurfPoint{0, 0, 1}, {x - 1, y - 1, 0}, {x - 1, y - 1, z - 1}}) {
            EXPECT_EQ(extent.PointOf(extent.IdOf(point)), point);
        }
    }
    // A level of 10 by 5 holds 50 turfs, so id 57 is the eighth turf of the second level.
    EXPECT_EQ(MapExtent::Make(10, 5, 2)->PointOf(57), (TurfPoint{7, 0, 1}));
    EXPECT_FALSE(MapExtent::Make(32767, 32767, 3));
    EXPECT_FALSE(MapExtent::Make(-1, 1, 1));
}

TEST_F(Map, ContentsKeepTheirOrderAndBadMovesChangeNothing) {
    const Value someone = New(mob, Turf(0, 0)).Get();
    const Value first = New(obj, Turf(0, 0)).Get();
    const Value bag = New(obj, Turf(0, 0)).Get();
    const Value inside = New(obj, bag).Get();
    // Moving to the place it is already in succeeds and puts the obj behind its neighbours, so bag
    // comes before first below.
    EXPECT_TRUE(MoveMovableTo(first, Turf(0, 0)));

    // In turn: the bag itself, something inside it, a number, the id just past the last turf 99,
    // and a mob that does not exist.
    for (const Value target : {bag, inside, MakeNumberValue(1), MakeTurfValue(100), Value{ValueTag::kMob, 9}}) {
        EXPECT_FALSE(MoveMovableTo(bag, target));
    }
    // Objs are listed before mobs, although the mob was made first.
    EXPECT_THAT(ContentsOf(Turf(0, 0)), ElementsAre(bag, first, someone));
    EXPECT_EQ(GetValueTurf(inside), Turf(0, 0));
}

TEST_F(Map, CellsThatNoTurfHasAreCollected) {
    SetAtomName(Turf(0, 0), InternString("passing"));
    // The second name moves the turf to another cell, leaving the first cell with no turf but
    // still holding its string.
    SetAtomName(Turf(0, 0), InternString("lasting"));
    // A call at tick 599 collects nothing; at 600 the unused cell goes, and its string with it.
    world.ticks = 599;
    CollectMapCells();
    EXPECT_NE(FindStringId("passing"), kNoId);
    world.ticks = 600;
    CollectMapCells();
    EXPECT_EQ(FindStringId("passing"), kNoId);
    EXPECT_NE(FindStringId("lasting"), kNoId);
}

TEST_F(Map, OffsetsCarryIntoTurfsUpToTheEdge) {
    // An offset of -1 in column 3 becomes 31 in column 2, but in column 0 it stays -1. From column
    // 8, 100 pixels can cross just one turf before the edge, leaving 100 - 32 = 68. An offset
    // within a tiny margin of 32 counts as a full turf and leaves a small negative rest.
    const struct {
        int column;
        float offset;
        int newColumn;
        float newOffset;
    } cases[] = {{3, -1, 2, 31}, {0, -1, 0, -1}, {8, 100, 9, 68}, {3, 31.9995f, 4, -0.0005f}};
    for (const auto& [column, offset, newColumn, newOffset] : cases) {
        Value place = Turf(column, 0);
        float x = offset;
        float y = 0;
        MapPositionToCell(place, x, y);
        EXPECT_EQ(place, Turf(newColumn, 0));
        EXPECT_NEAR(x, newOffset, 1e-4);
    }
}

TEST_F(Map, ABigBoxCoversItsNeighbours) {
    const Value big = NewDense(obj, Turf(3, 3));
    // Standing at pixel 96, the box reaches 144 across and 160 up, so it fills column 3 and half
    // of column 4.
    SetMovableBounds(big, {0, 0, 48, 64});
    EXPECT_THAT(CollectAtomLocs(big), ElementsAre(Turf(3, 3), Turf(4, 3), Turf(3, 4), Turf(4, 4)));
    EXPECT_THAT(AtomsInPixelRect({4 * 32, 4 * 32, 16, 1}), ElementsAre(Turf(4, 4), big));
    // A negative width reaches to the left, from 160 to 144, and so just misses the box that ends
    // at 144.
    EXPECT_THAT(AtomsInPixelRect({5 * 32, 4 * 32, -16, 1}), ElementsAre(Turf(4, 4)));
    EXPECT_EQ(FirstDenseBlocker(Turf(3, 4), Blockers::kCoveringTheTile), big);
    // Half a tile is not enough for kCoveringTheTile, though kAnyDense accepts it.
    EXPECT_EQ(FirstDenseBlocker(Turf(4, 4), Blockers::kCoveringTheTile), kNullValue);
    EXPECT_EQ(FirstDenseBlocker(Turf(4, 4), Blockers::kAnyDense), big);
    // FirstDenseAt does not find the box here, because its loc is Turf(3, 3).
    EXPECT_EQ(FirstDenseAt(Turf(4, 4)), kNullValue);
}

TEST_F(Map, CoveredTurfsAreCutToTheMapAndLeaveOutTheOwnTurf) {
    // The box is measured from the turf's own corner. With x at -40 and a width of 32, an atom in
    // column 3 spans pixels 56 to 88 and so touches columns 1 and 2. An overhang of 0.0005 is too
    // small to count, and a box wholly off the map covers nothing.
    const struct {
        TurfPoint at;
        PixelBox box;
        std::vector<Value> covered;
    } cases[] = {
        {{3, 3, 0}, {0, 0, 48, 48}, {Turf(4, 3), Turf(3, 4), Turf(4, 4)}},
        {{3, 3, 0}, {-0.0005f, 0, 32, 32}, {}},
        {{3, 3, 0}, {0, 0, 32, 32}, {}},
        {{3, 3, 0}, {-40, 0, 32, 1}, {Turf(1, 3), Turf(2, 3)}},
        {{9, 0, 0}, {16, 0, 64, 8}, {}},
        {{8, 9, 0}, {16, 16, 32, 32}, {Turf(9, 9)}},
        {{0, 0, 0}, {-64, -64, 80, 80}, {}},
        {{0, 0, 0}, {-64, -64, 112, 80}, {Turf(1, 0)}},
        {{0, 5, 0}, {400, 0, 32, 32}, {}},
    };
    for (const auto& [at, box, covered] : cases) {
        EXPECT_EQ(CollectCoveredTurfs(Turf(at.x, at.y), box), covered) << at.x << "," << at.y << " " << box.x;
    }
    EXPECT_TRUE(CollectCoveredTurfs(MakeNumberValue(1), {0, 0, 64, 64}).empty());
}

TEST_F(Map, DensityBlocksSteps) {
    const Mob& walker = *GetMob(NewDense(mob, Turf(0, 0)).datum);
    NewDense(obj, Turf(1, 0));
    NewDense(mob, Turf(2, 0));
    // This mob is linked to the walker, which turns its block into a swap.
    AddMobLink(NewDense(mob, Turf(3, 0)).datum, walker.Id());
    SetAppearanceFlagBits(Turf(5, 0), AppearanceFlag::kDense, 1);
    const auto blocks = [&] {
        std::vector<StepBlock> row;
        for (int x = 0; x < 6; ++x) row.push_back(TurfStepBlockForMob(Turf(x, 0), walker));
        return row;
    };

    using enum StepBlock;
    EXPECT_THAT(blocks(), ElementsAre(kFree, kByMovable, kByMovable, kBySwapping, kFree, kByGround));
    EXPECT_FALSE(TurfPassableFor(Turf(1, 0), walker));
    // At 64 pixels wide the walker also needs the next column: column 0 now meets the obj in 1,
    // and column 4 the dense turf in 5.
    SetMovableBounds(walker.self, {0, 0, 64, 32});
    EXPECT_THAT(blocks(), ElementsAre(kByMovable, kByMovable, kByMovable, kBySwapping, kByGround, kByGround));
    // In column 9 the wide walker would stick out over the edge of the map.
    EXPECT_FALSE(TurfDensityAllowsMob(Turf(9, 5), walker));
    // A walker that is not dense passes the obj that stopped it before.
    SetAppearanceFlagBits(walker.self, AppearanceFlag::kDense, 0);
    EXPECT_TRUE(TurfPassableFor(Turf(1, 0), walker));
}

TEST_F(Map, ADrawnRectangleTakesInWhatTheAtomShows) {
    const Value holder = New(obj, Turf(1, 1)).Get();
    const OwnedValue shown = New(obj);
    AddVisContent(holder, shown.Get());
    // This rectangle already includes the shown obj at offset 0, so both later checks compare with
    // that state.
    const QXRectLite plain = GetDrawnRect(holder).value();

    SetAtomPixelOffset(shown.Get(), &PixelOffsets::x, 100);
    EXPECT_EQ(GetDrawnRect(holder)->x2, plain.x2 + 100);
    SetAtomVisFlags(shown.Get(), uint16_t{0x80});
    EXPECT_EQ(GetDrawnRect(holder), plain);
}

TEST(TileMetrics, ProjectsOffsetsWithTheirSign) {
    const TileMetrics isometric = TileMetrics::From({.mapFormat = {1}});
    // For {8, 24}, x is (8 + 24) / 2 = 16 and y is (24 - 8) / 4 = 4. With {8, 0} y is -8 / 4 = -2,
    // so the sign has to survive the division.
    EXPECT_EQ(isometric.Project(PixelShift{8, 24}).x, 16);
    EXPECT_EQ(isometric.Project(PixelShift{8, 24}).y, 4);
    EXPECT_EQ(isometric.Project(PixelShift{8, 0}).y, -2);
    EXPECT_EQ(TileMetrics::From({.iconHeight = 16, .mapFormat = {0x8002}}).Project(PixelShift{8, 8}).y, 4);
}

TEST_F(Map, TurfsKeepTheirPlaceThroughAResize) {
    const TypeId floor = AddType("/turf/floor", turf);
    const StringId neighbour = DeclareVar(floor, "neighbour");
    SetTurfType(kNullValue, floor, Turf(5, 5));
    SetObjVar(Turf(5, 5), neighbour, Turf(5, 6));
    SetObjectTag(Turf(5, 5), Text("middle"));
    const RootedValue kept(New(obj, Turf(5, 5)));
    const RootedValue dropped(New(obj, Turf(5, 9)));
    const OwnedValue list = NewList();
    // The first key's new id is the second's old one.
    for (const Value key : {Turf(5, 5), Turf(5, 6), Turf(5, 9)}) SetListAssociation(*GetList(list.Get()), key, key);

    // Turf(5, 5) goes from id 55 to 65 and Turf(5, 6) from 65 to 77. Renumbering the keys one by
    // one in place would let the first run into the second. Row 9 is cut off, which deletes the
    // obj there and drops its turf's key from the list.
    ResizeMap(12, 8, 2);
    EXPECT_EQ(GetValueLoc(kept.Get()), MakeTurfValue(65));
    EXPECT_EQ(dropped.Get(), kNullValue);
    EXPECT_EQ(GetVarValue(Turf(5, 5), neighbour), Turf(5, 6));
    EXPECT_EQ(FindTaggedValue("middle"), Turf(5, 5));
    EXPECT_EQ(GetList(list.Get())->associations.Size(), 2u);
    for (const Value key : {Turf(5, 5), Turf(5, 6)}) EXPECT_EQ(GetListAssociation(*GetList(list.Get()), key), key);
    // A turf the map has gained gets the base type and the default area.
    EXPECT_EQ(GetTurfTypeId(Turf(11, 7, 1)), turf);
    EXPECT_EQ(GetAreaIdOf(Turf(11, 7, 1)), GetAreaIdOf(Turf(0, 0)));
    EXPECT_EQ(reports, "");
}

}  // namespace
}  // namespace orvak::server
