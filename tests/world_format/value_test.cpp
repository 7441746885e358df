/*
 * Checks truth, order and storage of tagged values, and the choice of a cardinal direction. Values
 * are packed into 16-bit parts, one entry after another, so a lookup has to walk the entries in
 * step.
 */
#include "world_format/values/value.h"

#include <gmock/gmock.h>

#include <cmath>

#include "world_format/values/direction.h"
#include "world_format/values/value_words.h"

namespace orvak {
namespace {

using enum ValueTag;
using testing::ElementsAre;

TEST(Value, TruthAndOrder) {
    for (const Value value : {kNullValue, kDeletedValue, kEmptyTextValue, MakeNumberValue(-0.0f)}) {
        EXPECT_TRUE(ValueIsFalse(value));
    }
    for (const Value value : {MakeNumberValue(NAN), Value{kString, 1}, Value{kObj, 0}}) EXPECT_TRUE(ValueIsTrue(value));

    EXPECT_EQ(CompareValues({kString, 9}, MakeNumberValue(-1)), -1);
    EXPECT_EQ(CompareValues(MakeNumberValue(-2), MakeNumberValue(1)), -1);
    // The raw order compares bit patterns: -2 is 0xC0000000, above 0x3F800000 for 1.
    EXPECT_EQ(CompareValuesRaw(MakeNumberValue(-2), MakeNumberValue(1)), 1);
    EXPECT_EQ(CompareValues(MakeNumberValue(1.5f), MakeNumberValue(NAN)), 0);
    EXPECT_TRUE(ValuesEqualNullAsZero(kNullValue, MakeNumberValue(0)));
    // Null equals only the zero whose bits are all clear, and -0.0 has its sign bit set.
    EXPECT_FALSE(ValuesEqualNullAsZero(kNullValue, MakeNumberValue(-0.0f)));
}

TEST(ValueWords, CarryNumbersAndWideIds) {
    std::vector<uint32_t> words;
    AppendKeyedValue(words, {7, MakeNumberValue(3)});
    AppendKeyedValue(words, {8, {kObj, 0x012345}});
    // A number takes its tag and two halves, 3.0 being 0x40400000. An object's id shares the tag's
    // word: 0x01 is the top of the id and 0x02 the tag.
    EXPECT_THAT(words, ElementsAre(7, 42, 0x4040, 0, 8, 0x0102, 0x2345));
    EXPECT_EQ(FindEncodedValue(words, 8), (Value{kObj, 0x012345}));
    // 42 occurs as a tag, not as a key.
    EXPECT_EQ(FindEncodedValue(words, 42), std::nullopt);

    words.pop_back();
    // The entry cut short is dropped and the first one survives.
    EXPECT_EQ(DecodeKeyedValues(words).size(), 1u);
}

TEST(ValueWords, OnlyATurfCanHaveTheIdThatMeansNone) {
    EXPECT_EQ(ValueFromWords(TagToByte(kObj), kNoId, 0), kNullValue);
    EXPECT_EQ(ValueFromWords(TagToByte(kTurfVars), kNoId, 0), (Value{kTurfVars, kNoId}));
}

TEST(Direction, CardinalTurnsAsLittleAsItCan) {
    EXPECT_EQ(CardinalForDir(kEast, kNortheast), kEast);
    // Turning from east to north is a quarter turn, to west a half.
    EXPECT_EQ(CardinalForDir(kEast, kNorthwest), kNorth);
    EXPECT_EQ(CardinalForDir(kWest, kSoutheast), kSouth);
    EXPECT_EQ(CardinalForDir(kNorth, kEast), kEast);
    EXPECT_EQ(CardinalForDir(kNorth, kSouthwest), kWest);
}

}  // namespace
}  // namespace orvak
