/*
 * Checks mutable appearances, which collect writes in a record of their own and become an interned
 * appearance only when an id is asked for. The fixture keeps one image, and its helpers write, add
 * to or read one var of it. `Look` and `GetValueAppearanceId` resolve the record, so the tests
 * compare the state before and after that step. The last test passes the result on to an atom and
 * to a client.
 */
#include "server/model/appearances/mutable_appearance.h"

#include <gmock/gmock.h>

#include "server/model/appearances/appearance_world.h"
#include "server/model/appearances/filter_values.h"
#include "server/model/tables/filter_lists.h"

namespace orvak::server {
namespace {

class MutableAppearances : public AppearanceWorld {
protected:
    // Success means only that the var exists: a bad value can be logged and still count as
    // handled.
    void Set(StringId name, Value value) {
        EXPECT_TRUE(BuildAppearanceFromVars(*GetMutableAppearance(image), name, value));
    }
    void Add(StringId name, Value value) { EXPECT_TRUE(AddAppearanceVar(*GetMutableAppearance(image), name, value)); }
    // Only for vars the appearance has, since `value()` throws on an empty optional.
    Value Get(StringId name) { return Hold(GetMutableAppearanceVar(*GetMutableAppearance(image), name).value()); }

    const Value image = Hold(NewImage(kNoId, mutableType, kNullValue));
};

TEST_F(MutableAppearances, InternNothingUntilAskedAndReleaseAllWhenDeleted) {
    // Counted after `image` was made, so any string that comes with the image is part of the base.
    const uint32_t strings = world.strings.LiveCount();
    Set(FixedName::kName, Text("first"));
    // The second name replaces the first, whose string must be let go for the count to come out
    // even at the end.
    Set(FixedName::kName, Text("second"));
    Set(FixedName::kRenderSource, Text("source"));
    EXPECT_EQ(NewAppearanceCount(), 0u);
    // The first call interns the look and the second finds it unchanged, so one appearance is
    // added, not two.
    EXPECT_EQ(GetValueAppearanceId(image), GetValueAppearanceId(image));
    EXPECT_EQ(NewAppearanceCount(), 1u);

    Set(FixedName::kOverlays, Text("state"));
    // The appearance is assigned from itself, so what it holds must not be released before it has
    // been taken over.
    Set(FixedName::kAppearance, image);
    Get(FixedName::kOverlays);
    // This deletes the image too, so `image` must not be used from here on.
    ReleaseAll();
    EXPECT_EQ(NewAppearanceCount(), 0u);
    EXPECT_EQ(world.strings.LiveCount(), strings);
    EXPECT_EQ(world.lists.LiveCount(), 1u);
}

TEST_F(MutableAppearances, ReadBackWhatWasWritten) {
    const struct {
        StringId name;
        Value written;
        Value read;
    } kCases[] = {
        {FixedName::kPixelW, Number(-1e9f), Number(-32767)},
        {FixedName::kPixelX, Text("text"), Number(0)},
        {FixedName::kGlideSize, Number(-2.5f), Number(2.5f)},
        {FixedName::kMouseOpacity, Number(0), Number(0)},
        {FixedName::kAnimateMovement, Number(3), Number(3)},
        {FixedName::kAppearanceFlags, Number(0x1801), Number(0x801)},
        {FixedName::kOverride, Text("yes"), Number(1)},
        {FixedName::kGender, Text("female"), Text("female")},
        {FixedName::kDesc, Number(1), kNullValue},
        {FixedName::kMouseOverPointer, Number(3.5f), kNullValue},
        {FixedName::kColor, Text("#f008"), Text("#ff0000")},
    };
    // All vars are written before the first is read, so a write that spoils another var shows up.
    // Among the rules: -1e9 is cut to -32767, a negative glide size loses its sign, 0x1801 loses
    // the bit 0x1000, and a color reads back without its alpha.
    for (const auto& [name, written, read] : kCases) Set(name, written);
    for (const auto& [name, written, read] : kCases) EXPECT_EQ(Get(name), read) << StringText(name);
    EXPECT_THAT(LogOf([&] { Set(FixedName::kGender, Text("other")); }), testing::HasSubstr("bad gender"));
}

TEST_F(MutableAppearances, RefuseWhatIsNoVarOfTheirs) {
    MutableAppearance& appearance = *GetMutableAppearance(image);
    // A refusal is a false result here, and an empty optional on reading, which differs from a var
    // that exists and holds null.
    EXPECT_FALSE(BuildAppearanceFromVars(appearance, FixedName::kLoc, kNullValue));
    EXPECT_FALSE(AddAppearanceVar(appearance, FixedName::kVisFlags, Number(1)));
    // Which vars exist also depends on the world's version: at 511, filters and render targets are
    // unknown.
    world.header.format.worldVersion = 511;
    EXPECT_FALSE(GetMutableAppearanceVar(appearance, FixedName::kFilters));
    EXPECT_FALSE(GetMutableAppearanceVar(appearance, FixedName::kRenderTarget));
}

TEST_F(MutableAppearances, RelativeWritesAccumulate) {
    // Twice over, x goes 5, 10 and alpha 255, 155, 55. Colors multiply: 255 becomes 128, then 128
    // * 128 / 255 gives 64.
    for (int twice = 0; twice < 2; ++twice) {
        Add(FixedName::kPixelX, Number(5));
        Add(FixedName::kAlpha, Number(-100));
        Add(FixedName::kColor, Text("#808080"));
        Add(FixedName::kTransform, Numbers({2, 0, 1, 0, 1, 0}));
    }
    EXPECT_EQ(Look(image).pixelOffsets.x, 10);
    EXPECT_EQ(Look(image).color, (ColRGBA{64, 64, 64, 55}));
    // Doubling and moving by 1 twice gives 2 * (2x + 1) + 1 = 4x + 3, so the offset is scaled
    // along with the rest.
    EXPECT_EQ(Look(image).transform, (Matrix2D{4, 0, 3, 0, 1, 0}));
}

TEST_F(MutableAppearances, AlphaDoesNotLoseAMatrixThatWasJustGiven) {
    // The matrix swaps red and green, which no plain color can express, so it has to be kept as a
    // matrix.
    Set(FixedName::kColor, Numbers({0, 1, 0, 1, 0, 0, 0, 0, 1}));
    Set(FixedName::kAlpha, Number(51));
    ASSERT_TRUE(Look(image).colorMatrix);
    EXPECT_EQ((*Look(image).colorMatrix)[1], 1);
    // The alpha goes into the matrix as 51 / 255 = 0.2 instead of replacing it with a plain color.
    EXPECT_EQ(Look(image).colorMatrix->AlphaScale(), 0.2f);
}

TEST_F(MutableAppearances, EditsOfTheirListsCountAtResolution) {
    Set(FixedName::kOverlays, List({Text("a"), Number(1), image}));
    // `Get` hands out the list the appearance itself uses, so the new item counts when the look is
    // next resolved. Of the four items only the two texts become overlays; the number and the
    // image itself add none.
    AppendListItem(*GetList(Get(FixedName::kOverlays)), Text("b"));
    EXPECT_EQ(Items(Look(image).overlays).size(), 2u);

    Set(FixedName::kFilters, Hold(FilterFromArgList(Associations({{"type", Text("blur")}}))));
    EXPECT_EQ(Items(Look(image).filters).size(), 1u);
    // The list's item refers to the appearance's own filter, so the new size reaches the look
    // without the list being assigned again.
    SetFilterVar(GetList(Get(FixedName::kFilters))->items[0], FilterKind::kNone, 0, FixedName::kSize, Number(6));
    EXPECT_EQ(GetFilter(Items(Look(image).filters)[0])->size, 6);
}

TEST_F(MutableAppearances, GiveAnAtomTheirDirectionAndOffsets) {
    Set(FixedName::kDir, Number(kWest));
    Set(FixedName::kPixelX, Number(4));
    const Value obj = MakeObj();
    SetAtomAppearance(obj, image);
    // A mutable appearance passes on its direction and offsets, and on an atom these land in the
    // movable rather than in its record.
    EXPECT_EQ(GetMovable(obj)->dir, kWest);
    EXPECT_EQ(GetMovable(obj)->pixelOffsets.x, 4);
    EXPECT_EQ(GetShownAppearanceId(obj), GetValueAppearanceId(image));

    ClientRecord client;
    world.clients.Attach(0, client);
    Set(FixedName::kPixelX, Number(0));
    SetAtomAppearance(MakeRefValue(0, ValueTag::kClient), image);
    // A client has no movable to keep anything apart, so it takes the resolved id whole, direction
    // included.
    EXPECT_EQ(client.appearance, GetValueAppearanceId(image));
    // The table refers to the local `client` itself, so the slot must be emptied before that goes
    // out of scope.
    world.clients.Detach(0);
}

}  // namespace
}  // namespace orvak::server
