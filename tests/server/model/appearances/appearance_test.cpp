/*
 * Checks the pool of interned appearances and the atom setters built on it. A setter takes an
 * appearance id and gives the id of the changed look, so equal looks end up with one id and
 * comparing ids compares looks. Ids are counted by reference, and a look keeps alive the strings,
 * filters and id arrays it names. Further tests cover what is derived from a look, such as bounds,
 * colors and sight, and what a movable keeps for itself, such as direction, offsets and steps.
 */
#include <gmock/gmock.h>

#include <cmath>

#include "server/model/appearances/appearance_world.h"
#include "server/model/appearances/matrix_values.h"
#include "server/model/atoms/atom_lists.h"
#include "server/model/atoms/atom_readers.h"
#include "server/model/map/areas.h"
#include "server/model/map/movable_geometry.h"
#include "server/model/objects/initial_values.h"
#include "server/model/tables/id_array_edits.h"
#include "server/model/world/appearance_changes.h"

namespace orvak::server {
namespace {

using testing::ElementsAre;
using Appearances = AppearanceWorld;

// Gives a look that differs from the default one in its layer alone, so different layers are a
// cheap way to get different ids.
AppearanceId OnLayer(float layer) {
    return SetAppearanceLayer(kNoId, layer);
}

TEST_F(Appearances, EqualOnesShareAnIdWhateverTheWayThere) {
    const Value first = MakeObj();
    const Value second = MakeObj();
    // A NaN is unequal to itself and -0.0 has other bits than 0.0, so neither plain comparison nor
    // comparison of bytes would find these two looks equal.
    SetAtomLayer(first, NAN);
    SetAtomGlideSize(first, -0.0f);
    SetAtomColor(first, Text("#ff000080"));

    // This matrix keeps red and drops green and blue, which is what the plain color #ff0000 does,
    // so it must be stored as that color. The alpha of 128 set below is the 80 of the other
    // object's text.
    SetAtomColor(second, Numbers({1, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_NE(GetValueAppearanceId(first), GetValueAppearanceId(second));
    SetAtomAlpha(second, uint8_t{128});
    SetAtomLayer(second, NAN);
    EXPECT_EQ(GetValueAppearanceId(first), GetValueAppearanceId(second));
    // The looks passed through on the way have been freed again: only the type's and the shared
    // one are left.
    EXPECT_EQ(NewAppearanceCount(), 2u);  // with the type's
}

TEST_F(Appearances, IdsSkipNoneAndTheLastFreedComesFirst) {
    // Each id serves as its own layer, so no look repeats and each call must hand out the next id.
    for (uint32_t id = mapAppearanceCount; id < kNoId; ++id) ASSERT_EQ(OnLayer(static_cast<float>(id)), id);
    // `kNoId` means "no appearance", so counting has to step over it. Layer 0.5 is new, since the
    // loop used whole numbers.
    EXPECT_EQ(OnLayer(0.5f), kNoId + 1);
    // A new look starts without references; taking one and giving it back frees the id. 5 is freed
    // before 9, so 9 is reused first.
    for (const AppearanceId id : {5, 9}) {
        AppearanceIncRef(id);
        AppearanceDecRef(id);
    }
    EXPECT_EQ(OnLayer(1.5f), 9u);
    EXPECT_EQ(OnLayer(2.5f), 5u);
}

TEST_F(Appearances, TheLastReleaseFreesAllThatOneNames) {
    const auto census = [] {
        return std::array{world.appearances.LiveCount(), world.strings.LiveCount(), world.filters.LiveCount(),
                          world.idArrays.LiveCount()};
    };
    // The type's look is made on first use and then stays. Asking for it here puts it in the first
    // count, so that it is no difference at the end.
    GetTypeAppearance(program.obj);
    const auto before = census();

    const Value obj = MakeObj();
    SetAtomName(obj, Text("lamp").datum);
    SetAtomRenderTarget(obj, Text("*glow").datum);
    SetAtomMouseDragPointer(obj, Text("hand"));
    SetAtomFilters(obj, Associations({{"type", Text("blur")}}));
    AddAtomOverlay(obj, Text("flame"));
    AddAtomUnderlay(obj, obj);
    // This value holds its own reference to the look, so the strings and the filter outlive the
    // object and the texts they came from.
    OwnedValue appearance(MakeAppearanceValue(GetValueAppearanceId(obj)));
    ReleaseAll();
    EXPECT_NE(FindStringId("*glow"), kNoId);
    EXPECT_NE(FindStringId("flame"), kNoId);
    EXPECT_EQ(world.filters.LiveCount(), 1u);

    // Dropping the last reference must let go of the look, its overlay and underlay, and through
    // them the strings, the filter and the id arrays.
    appearance = {};
    EXPECT_EQ(census(), before);
}

// Freeing a look frees its overlays in turn. With 50000 levels that cannot be done by recursion
// without running out of stack.
TEST_F(Appearances, OverlaysMayNestDeeperThanTheStack) {
    AppearanceId nest = kNoId;
    SetAppearanceSlot(nest, OnLayer(1));
    const AppearanceId plain = nest;
    for (int depth = 0; depth < 50000; ++depth) {
        // Each level names the one below twice, so code that followed both references would double
        // its work per level. The level below may be entered only when its count reaches zero.
        const AppearanceId twice[] = {nest, nest};
        SetAppearanceSlot(nest, SetAppearanceOverlays(plain, IdArrayFromIds(twice)));
    }
    ClearAppearanceSlot(nest);
    EXPECT_EQ(NewAppearanceCount(), 0u);
}

TEST_F(Appearances, IdArrayEditsGiveInternedArrays) {
    const IdArrayId array = IdArrayAppend(IdArrayPrepend(IdArrayAppend(kNoId, 3), 5), 5);
    EXPECT_THAT(Items(array), ElementsAre(5, 3, 5));
    // The array is 5, 3, 5 and the result is 5, 3: the last match goes, not the first. Equal
    // contents give the same id, so ids can be compared directly.
    EXPECT_EQ(IdArrayRemoveItem(array, 5), IdArrayAppend(IdArrayAppend(kNoId, 5), 3));
    EXPECT_EQ(IdArrayRemoveItem(array, 7), array);
    const IdArrayId unknown = 60000;
    ASSERT_TRUE(Items(unknown).empty());
    // An id that names no array reads as empty, and an empty result is `kNoId`, not an array of
    // length zero.
    EXPECT_EQ(IdArrayRemoveItem(unknown, 7), kNoId);
    // A range that reaches past the end is cut to the array's length.
    EXPECT_EQ(IdArrayRemove(array, 0, 99), kNoId);

    const IdArrayId full = IdArrayFromIds(std::vector<uint32_t>(kMaxInternedIdArrayLength));
    // A full array stays as it is: the item is dropped and the same id comes back.
    EXPECT_EQ(IdArrayAppend(full, 1), full);
}

TEST_F(Appearances, AnOverlayTurnsWithItsAtomUnlessMadeWithADirection) {
    const Value obj = MakeObj();
    const Value hat = MakeObj();
    SetAtomDir(hat, kEast);
    const Value arrow =
        Hold(BuildImageAppearance(kNoId, {.dir = Number(kWest), .pixelZ = Number(1), .pixelW = Number(2)}));
    AddAtomOverlay(obj, hat);
    AddAtomOverlay(obj, arrow);

    const auto overlays = Items(Look(obj).overlays);
    // Direction 0 marks an overlay that follows its atom. The hat's own east is not taken over,
    // while the direction given to the image is kept.
    EXPECT_EQ(GetAppearance(overlays[0])->dir, 0);
    EXPECT_EQ(GetAppearance(overlays[1])->dir, kWest);
    // The members of `PixelOffsets` run x, y, w, z, so w = 2 comes before z = 1.
    EXPECT_EQ(GetAppearance(overlays[1])->pixelOffsets, PixelOffsets(0, 0, 2, 1));
    // The stored overlay has direction 0 although the hat faces east, and it must still be found
    // from the hat.
    EXPECT_TRUE(RemoveAtomOverlay(obj, hat));
    EXPECT_THAT(Items(Look(obj).overlays), ElementsAre(arrow.datum));
}

TEST_F(Appearances, ReadsEveryFormOfColor) {
    const auto colored = [](Value color) {
        Appearance appearance;
        // The odd starting color shows what a value leaves alone: an alpha of 51 survives colors
        // that name none, and all four numbers survive a value that is not taken.
        appearance.color = {10, 20, 30, 51};
        SetColor(appearance, color);
        return appearance;
    };
    const Value endless = List({kNullValue});
    // The list now contains itself, so reading it must come to an end and leave the color
    // unchanged.
    ValueAssign(GetList(endless)->items[0], endless);
    const std::pair<Value, ColRGBA> plain[] = {
        {kNullValue, {255, 255, 255, 51}},
        {Text("nonsense"), {255, 255, 255, 51}},
        {List({Text("#f00")}), {255, 0, 0, 51}},
        {Text("#01020304"), {1, 2, 3, 4}},
        {List({Number(1), Text("nonsense"), Text("#00f")}), {1, 255, 255, 51}},
        {Numbers({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0}), kOpaqueWhite},
        {Numbers({1, 2}), {10, 20, 30, 51}},
        {endless, {10, 20, 30, 51}},
    };
    // Unknown text reads as white, and "#f00" becomes 255, 0, 0 with the old alpha of 51. An
    // identity matrix of 20 numbers folds into opaque white, and a list of two numbers is too
    // short to count.
    for (const auto& [value, color] : plain) {
        EXPECT_EQ(colored(value).color, color);
        EXPECT_FALSE(colored(value).colorMatrix);
    }

    const Appearance mixed = colored(Numbers({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    // Twelve numbers are three rows for red, green and blue and a row of offsets. The alpha row is
    // filled in from the color's own alpha: 51 / 255 = 0.2.
    EXPECT_THAT(mixed.colorMatrix->elements,
                ElementsAre(1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 0, 0, 0, 0.2f, 10, 11, 12, 0));
    // A matrix reads back at its full 20 numbers whatever length was given. Plain colors read back
    // without alpha, and white reads as null.
    EXPECT_EQ(GetList(GetColorValue(mixed).Get())->length, 20u);
    EXPECT_EQ(TextOf(GetColorValue(colored(Text("red")))), "#ff0000");
    EXPECT_TRUE(GetColorValue(colored(kNullValue))->IsNull());
}

// Gives any icon a size of 64 by 96, so bounds can be tested with resource ids that have no image
// behind them.
struct LargeIcons : IconCache {
    std::optional<PixelSize> IconSize(ResourceId) override { return PixelSize(64, 96); }
    ResourceId GetConvertedResource(ResourceId resource) override { return resource; }
};

TEST_F(Appearances, BoundsTakeInIconMaptextOverlaysAndTransform) {
    world.iconCache = std::make_unique<LargeIcons>();
    const auto edges = [](const QXRectLite& r) { return std::array<int, 4>{r.x1, r.y1, r.x2, r.y2}; };
    const Value obj = MakeObj();
    SetAtomMaptextWidth(obj, uint16_t{50});
    SetAtomMaptext(obj, FixedName::kOk);
    // The map text, 50 wide, reaches past the 32 by 32 of an object without an icon.
    EXPECT_THAT(edges(Look(obj).visualBounds), ElementsAre(0, 0, 50, 32));
    EXPECT_FALSE(Look(obj).drawsFar);

    SetAtomIcon(obj, MakeRefValue(7, ValueTag::kResource));
    // The overlay has no icon of its own and takes the object's, so it covers -10 to 54 across and
    // 4 to 100 upward.
    AddAtomOverlay(obj, Hold(BuildImageAppearance(kNoId, {.pixelX = Number(-10), .pixelY = Number(4)})));
    SetAtomTransform(obj, Numbers({2, 0, 0, 0, 1, 0}));
    EXPECT_THAT(edges(Look(obj).rawBounds), ElementsAre(-10, 0, 64, 100));
    // The transform doubles widths about the icon's middle, x = 32: -10 becomes 32 - 2 * 42 = -52,
    // and 64 becomes 96. The raw bounds leave the transform out.
    EXPECT_THAT(edges(Look(obj).visualBounds), ElementsAre(-52, 0, 96, 100));
    EXPECT_TRUE(Look(obj).drawsFar);

    world.settings.mapFormat.bits = ToUnderlying(MapProjection::kIsometric);
    ApplyIconSize();
    // On an isometric map an x offset runs along the slanted axis: 8 pixels become 4 across and -2
    // upward.
    EXPECT_THAT(edges(GetAppearance(SetAppearancePixelOffsets(kNoId, {8, 0, 0, 0}))->visualBounds),
                ElementsAre(4, -2, 36, 30));
}

TEST_F(Appearances, EachPixelOffsetMovesTheBoundsAlongItsOwnAxis) {
    const auto edges = [](AppearanceId id) {
        const QXRectLite& r = GetAppearance(id)->visualBounds;
        return std::array<int, 4>{r.x1, r.y1, r.x2, r.y2};
    };
    EXPECT_THAT(edges(SetAppearancePixelX(kNoId, 5)), ElementsAre(5, 0, 37, 32));
    EXPECT_THAT(edges(SetAppearancePixelY(kNoId, -3)), ElementsAre(0, -3, 32, 29));
    // On this flat map w moves the bounds as x does, and z as y does, yet the look stores each on
    // its own.
    EXPECT_THAT(edges(SetAppearancePixelW(kNoId, 7)), ElementsAre(7, 0, 39, 32));
    const AppearanceId both = SetAppearancePixelZ(SetAppearancePixelX(kNoId, 5), 2);
    EXPECT_THAT(edges(both), ElementsAre(5, 2, 37, 34));
    EXPECT_EQ(GetAppearance(both)->pixelOffsets, (PixelOffsets{5, 0, 0, 2}));
    // Writing the value already there gives the same id back.
    EXPECT_EQ(SetAppearancePixelZ(both, 2), both);
}

TEST_F(Appearances, ATypeGivesItsRecordItsHardVarsAndInheritedVerbs) {
    const Value path = MakeRefValue(program.obj, ValueTag::kObjType);
    std::vector<uint32_t> hardVars;
    AppendKeyedValue(hardVars, {FixedName::kAlpha, Number(300)});
    AppendKeyedValue(hardVars, {FixedName::kColor, Text("#00ff0080")});
    AppendKeyedValue(hardVars, {FixedName::kLuminosity, Number(9)});
    AppendKeyedValue(hardVars, {FixedName::kMouseOverPointer, path});
    AppendKeyedValue(hardVars, {FixedName::kBoundWidth, Number(20)});
    Type& type = world.types[program.obj];
    type.hardVars = AddPermanentIdArray(hardVars);
    type.verbs = AddPermanentIdArray({4});
    world.types[program.datum].verbs = AddPermanentIdArray({2, 3});

    const Appearance& look = Look(path);
    // The alpha var decides, not the 80 in the color text, although color comes later in the list;
    // 300 is cut to 255.
    EXPECT_EQ(look.color, (ColRGBA{0, 255, 0, 255}));
    EXPECT_EQ(GetField(look.flags, AppearanceFlag::kLuminosityField), 7u);
    EXPECT_EQ(look.pointers[kOverPointer], path);
    // A type's own verbs come before those it inherits from its parent.
    EXPECT_THAT(Items(look.verbs), ElementsAre(4, 2, 3));

    // The initial value is the 9 as written, where the look's field holds 7, so it cannot be read
    // back from the look. Vars without an entry give defaults, and bounds join the given width of
    // 20 with a default height of 32.
    EXPECT_EQ(GetBuiltinInitialValue(path, FixedName::kLuminosity).Get(), Number(9));
    EXPECT_EQ(GetBuiltinInitialValue(path, FixedName::kStepSize).Get(), Number(32));
    EXPECT_EQ(GetBuiltinInitialValue(path, FixedName::kMaptextWidth).Get(), Number(32));
    EXPECT_EQ(TextOf(GetBuiltinInitialValue(path, FixedName::kBounds)), "20,32");
}

TEST_F(Appearances, AnAssignedOneLeavesBehaviourAloneAndItsOffsetsInTheMovable) {
    const Value source = MakeObj();
    SetAtomIconState(source, FixedName::kOk);
    SetAtomDir(source, kNorth);
    SetAtomPixelOffset(source, &PixelOffsets::x, 4);
    const Value obj = MakeObj();
    SetAppearanceFlagBits(obj, AppearanceFlag::kDense, 1);

    world.time = 5;
    SetAtomAppearance(obj, source);
    EXPECT_TRUE(Look(obj).flags.Has(AppearanceFlag::kDense));
    EXPECT_EQ(Look(obj).dir, kSouth);
    // The record is stored without offsets; the movable keeps the 4 beside it. Only the shown
    // appearance puts the two together, so the two ids differ while an offset is set.
    EXPECT_TRUE(Look(obj).pixelOffsets.IsClear());
    EXPECT_EQ(GetAtomAppearanceVar(obj, FixedName::kPixelX)->Get(), Number(4));
    EXPECT_EQ(GetAppearance(GetShownAppearanceId(obj))->pixelOffsets.x, 4);

    world.time = 6;
    SetAtomPixelOffset(source, &PixelOffsets::x, 0);
    SetAtomAppearance(obj, source);
    // With no offset left there is nothing to add, so the shown look is the record itself.
    EXPECT_EQ(GetShownAppearanceId(obj), GetValueAppearanceId(obj));
    // The icon and its state did not change this time, so the animation goes on from time 5
    // instead of starting over at 6.
    EXPECT_EQ(GetMovable(obj)->iconStartTime, 5);
}

TEST_F(Appearances, DifferencesAreNamedAsTheWorldsVersionKnowsThem) {
    Appearance changed;
    changed.plane = 1;
    changed.color.a = 0;
    changed.pixelOffsets.x = 1;
    // Three changed members set three bits: 0x40000 + 0x1000 + 0x400.
    EXPECT_EQ(AppearanceChangeMask({}, changed).Bits(), 0x41400u);
    EXPECT_THAT(AppearanceChangedVars({}, changed),
                ElementsAre(FixedName::kPixelX, FixedName::kAlpha, FixedName::kPlane));
    world.header.format.worldVersion = 450;
    // A world of version 450 is told only of vars it knows, so alpha and plane drop out though
    // both changed.
    EXPECT_THAT(AppearanceChangedVars({}, changed), ElementsAre(FixedName::kPixelX));
}

TEST_F(Appearances, ATransformGoesThroughAMatrixDatum) {
    const Value obj = MakeObj();
    SetAtomTransform(obj, Numbers({1, 2, 3, 4, 5, 6}));
    const Value matrix = Hold(GetAtomAppearanceVar(obj, FixedName::kTransform).value());
    EXPECT_TRUE(IsMatrixDatum(matrix));
    EXPECT_EQ(MatrixFromValue(matrix), (Matrix2D{1, 2, 3, 4, 5, 6}));

    SetAtomTransform(obj, Numbers({1, 2, 3, 4, 5}));
    // Five numbers make no matrix, so the transform is cleared and the object falls back to its
    // type's look.
    EXPECT_EQ(GetValueAppearanceId(obj), GetTypeAppearance(program.obj));
}

TEST_F(Appearances, ATurfChangesAloneAndSeesWhatStandsOnIt) {
    const Value turf = program.Turf(1, 1);
    SetAtomLuminosity(turf, int8_t{2});
    SetAtomLuminosity(MakeRefValue(GetAreaIdOf(turf), ValueTag::kArea), int8_t{9});
    const Value lamp = MakeObj(turf);
    SetAppearanceFlagBits(lamp, AppearanceFlag::kOpaque, 1);
    SetAtomInfraLuminosity(lamp, int8_t{3});

    const auto sight = [](Value place) {
        const TurfSightInfo info = GetTurfSightInfo(place.datum);
        return std::array<int, 4>{info.isTransparent, info.isAreaLit, info.luminosity, info.infraLuminosity};
    };
    // The opaque lamp blocks sight through the turf and adds its infra luminosity of 3. The turf
    // keeps its own luminosity of 2, and the area's 9 shows only as `isAreaLit`.
    EXPECT_THAT(sight(turf), ElementsAre(false, true, 2, 3));
    // Another turf of the same type and area is lit by the area too, but the first one's
    // luminosity must not have reached their common look.
    EXPECT_THAT(sight(program.Turf(0, 1)), ElementsAre(true, true, 0, 0));
}

TEST_F(Appearances, TheMapsUnderlaysGoInBackwards) {
    world.resourceRefs = {{.type = MakeRefValue(7, ValueTag::kResource)},
                          {.type = MakeRefValue(8, ValueTag::kResource)}};
    // The array holds indexes into `resourceRefs`, so 0 and 1 mean icons 7 and 8, and they come
    // out as 8, 7.
    const AppearanceId id = AddTurfUnderlays(GetTypeAppearance(program.turf), AddPermanentIdArray({0, 1}));
    EXPECT_THAT(Items(GetAppearance(id)->underlays), ElementsAre(IconFileAppearance(8), IconFileAppearance(7)));
}

TEST_F(Appearances, BoundsGoToAndFromText) {
    const Value obj = MakeObj();
    const std::pair<Value, std::string_view> cases[] = {
        {Text("28,30 to 5,3"), "5,3 to 28,30"}, {Text("8,6"), "8,6"}, {Number(0), "1,1"}, {Text("wide"), "32,32"}};
    // All cases write to one object. Corners are put in order, sizes are at least 1, and
    // unreadable text gives 32,32 instead of leaving the 1,1 before it.
    for (const auto& [given, read] : cases) {
        SetMovableBoundsValue(obj, given);
        EXPECT_EQ(TextOf(OwnedValue(BoundsText(obj))), read);
    }
}

TEST_F(Appearances, OnlyAPartialStepLeavesTheGridAndNeverATileMovers) {
    const Value obj = MakeObj();
    const Movable& movable = *GetMovable(obj);
    SetMovableStepX(obj, 31.9999f);
    // 31.9999 is stored as 32, a whole tile, so the object still counts as on the grid; 16 is half
    // a tile and does not.
    EXPECT_EQ(movable.stepX, 32);
    EXPECT_FALSE(movable.flags.Has(MovableFlag::kOffTileGrid));
    SetMovableStepX(obj, 16);
    EXPECT_TRUE(movable.flags.Has(MovableFlag::kOffTileGrid));

    SetAtomAppearanceFlags(obj, kTileMoverFlag);
    SetMovableStepY(obj, 16);
    // The x step of 16 was set before the flag. A write to either axis clears both once the object
    // moves by tiles.
    EXPECT_EQ(movable.stepX, 0);
    EXPECT_EQ(movable.stepY, 0);
}

}  // namespace
}  // namespace orvak::server
