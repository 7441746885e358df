/*
 * Checks filters as scripts see them: built from argument lists, attached to an atom, and then
 * reached through reference records. A record names either an atom's whole filter list or one
 * filter in it by kind and tag, so an edit made through it changes the atom's appearance. The
 * tests follow such edits to the interned filters of the atom's look, and check that bad writes
 * are logged and change nothing.
 */
#include "server/model/appearances/filter_values.h"

#include <gmock/gmock.h>

#include "server/model/appearances/appearance_world.h"
#include "server/model/appearances/filter_arguments.h"
#include "server/model/tables/filter_lists.h"
#include "server/model/tables/small_records.h"

namespace orvak::server {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

class FilterValues : public AppearanceWorld {
protected:
    // Builds a filter with nothing but its type given; an unknown type gives null.
    Value Filter(std::string_view type) { return Hold(FilterFromArgList(Associations({{"type", Text(type)}}))); }
    // A record with only the atom in it stands for the atom's list itself, not for a copy.
    Value FiltersOf(Value atom) { return Hold(OwnedValue(AllocRefRecord(atom))); }

    // Reads one member of each filter of `obj`, in list order, from its present look.
    template <typename Field>
    std::vector<Field> Each(Field FilterBase::*field) {
        std::vector<Field> values;
        for (const FilterId id : Items(Look(obj).filters)) values.push_back(GetFilter(id)->*field);
        return values;
    }

    const Value obj = MakeObj();
};

TEST_F(FilterValues, EqualFiltersOfOneListStayApart) {
    SetAtomFilters(obj, List({Filter("blur"), Filter("blur"), Filter("outline")}));
    // Tags count within a kind: the two blurs get 1 and 2, and the outline starts again at 1.
    // Without them the equal blurs could not be told apart.
    EXPECT_THAT(Each(&FilterBase::tag), ElementsAre(1, 2, 1));

    const Value second = Hold(OwnedValue(AllocRefRecord(obj, ToUnderlying(FilterKind::kBlur), 2)));
    // `kNone` and 0 leave the choice of filter to the reference, here the second blur.
    EXPECT_TRUE(SetFilterVar(second, FilterKind::kNone, 0, FixedName::kSize, Number(5)));
    EXPECT_THAT(Each(&FilterBase::size), ElementsAre(1, 5, 1));

    EditAtomFilterList(obj, 0, kNullValue);
    // The first blur is gone and the second has moved up, yet the reference still finds it: it
    // goes by tag, not by position.
    EXPECT_EQ(ReadFilterListVar(second, FilterKind::kNone, 0, FixedName::kSize).Get(), Number(5));
    EXPECT_EQ(world.filters.LiveCount(), 2u);
}

TEST_F(FilterValues, AnAtomsListIsEditedThroughAReference) {
    const Value list = FiltersOf(obj);
    EXPECT_TRUE(AppendAtomFilter(list, Filter("wave")));
    // The list is assigned from itself, so its old contents must be read before they are replaced.
    // One nested list is opened and gives a second wave; the list inside that one is skipped, so
    // no rays appear.
    EXPECT_TRUE(SetFiltersOfListOwner(list, List({list, List({list, List({Filter("rays")})}), Filter("bloom")})));
    EXPECT_THAT(Each(&FilterBase::type), ElementsAre(FilterKind::kWave, FilterKind::kWave, FilterKind::kBloom));

    EXPECT_TRUE(RemoveFilterOfListOwner(list, Filter("wave")));
    EXPECT_FALSE(RemoveFilterOfListOwner(list, Filter("blur")));
    // Only one of the two equal waves was removed, which leaves a wave and the bloom.
    EXPECT_EQ(GetList(ExpandRefRecord(list).Get())->length, 2u);
    for (const float length : {5, 1}) SetFilterVar(list, FilterKind::kNone, 0, FixedName::kLen, Number(length));
    EXPECT_EQ(ReadFilterListVar(list, FilterKind::kNone, 0, FixedName::kLen).Get(), Number(1));
}

TEST_F(FilterValues, ArgumentsSurviveTheirListAndReadAsText) {
    // The type need not come first among the arguments. An alpha of 16 shows up as the 10 that
    // ends the color.
    const Value shadow = Hold(
        FilterFromArgList(Associations({{"offset", Number(2)}, {"type", Text("drop_shadow")}, {"alpha", Number(16)}})));
    // Expanding a filter gives a list that can serve as arguments again, so the text below is that
    // of a rebuilt copy.
    const Value copy = Hold(FilterFromArgList(Hold(ExpandRefRecord(shadow))));
    EXPECT_EQ(StringText(FilterToText(*RefRecordFilter(copy))),
              "filter(type=drop_shadow, size=0, color=#00000010, x=1, y=-1, offset=2)");
    EXPECT_TRUE(Filter("smudge").IsNull());
}

TEST_F(FilterValues, RelativeArgumentsCombine) {
    FilterBase layer = DefaultFilter(FilterKind::kLayer, 32);
    // Two rounds show how each argument combines: flag 2 is switched on and off again, alpha goes
    // 1, 0.75, 0.5, and scales of 2 and 0.5 cancel out. The identity that results is stored as no
    // transform.
    for (const float scale : {2.0f, 0.5f}) {
        EXPECT_EQ(AddFilterArg(layer, FixedName::kFlags, Number(2)), FilterArgError::kNone);
        EXPECT_EQ(AddFilterArg(layer, FixedName::kAlpha, Number(-0.25f)), FilterArgError::kNone);
        EXPECT_EQ(AddFilterArg(layer, FixedName::kTransform, Numbers({scale, 0, 0, 0, 1, 0})), FilterArgError::kNone);
    }
    EXPECT_EQ(layer.flags, 0);
    EXPECT_EQ(GetFilterArg(layer, FixedName::kAlpha)->Get(), Number(0.5f));
    EXPECT_FALSE(layer.transform);
}

TEST_F(FilterValues, BadWritesAreRuntimeErrorsAndChangeNothing) {
    SetAtomFilters(obj, Filter("outline"));
    const AppearanceId before = GetValueAppearanceId(obj);
    // Names the filter by kind and tag 1 on the atom directly, without a reference record. The
    // number 1 is a fair value for a size but not for a color.
    const auto write = [&](FilterKind kind, StringId name) {
        return LogOf([&] { SetFilterVar(obj, kind, 1, name, Number(1)); });
    };
    EXPECT_THAT(write(FilterKind::kOutline, FixedName::kX), HasSubstr("filter argument x not found"));
    EXPECT_THAT(write(FilterKind::kOutline, FixedName::kColor), HasSubstr("bad color"));
    EXPECT_THAT(write(FilterKind::kBlur, FixedName::kSize), HasSubstr("bad filter"));
    // With `kNone` the name is looked up on the list itself, which has no size.
    EXPECT_THAT(write(FilterKind::kNone, FixedName::kSize), HasSubstr("filter list has no var named size"));
    EXPECT_EQ(GetValueAppearanceId(obj), before);
}

}  // namespace
}  // namespace orvak::server
