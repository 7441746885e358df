/*
 * Checks the containers that values live in: id tables, value maps, interned strings, lists,
 * shared id arrays, value arrays and bags. Most tests watch two things, the id or order a
 * container gives and the number of references it holds. Strings take up the largest part, since
 * they may own their bytes, take them over from a buffer, or borrow them from a longer string.
 * OwnedValue holds one reference, so ending its life is how a test lets something go.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <map>
#include <optional>
#include <random>
#include <vector>

#include "server/model/tables/id_arrays.h"
#include "server/model/tables/lists.h"
#include "server/model/values/strings.h"
#include "server/model/values/value_bag.h"
#include "support/test_world.h"
#include "utils/strings/format.h"
#include "utils/strings/unicode/encodings.h"

namespace orvak::server {
namespace {

using test::TestWorld;
using testing::ElementsAre;
using testing::HasSubstr;

constexpr auto Number = MakeNumberValue;

TEST(IdTable, SkipsNoIdAndReusesTheIdFreedLast) {
    IdTable<Counted> table({"things", 1});
    // Fills each id below kNoId, so that the next one has to step over it.
    for (uint32_t id = 0; id < kNoId; ++id) ASSERT_EQ(table.Add().id, id);
    EXPECT_EQ(table.Add().id, kNoId + 1);
    EXPECT_EQ(table.Find(kNoId), nullptr);

    table.Remove(7);
    table.Remove(3);
    EXPECT_EQ(table.Find(7), nullptr);
    // kNoId + 1 entries were added and two removed.
    EXPECT_EQ(table.LiveCount(), kNoId - 1);
    // Freed ids come back last in, first out: 3 was freed after 7, so it returns first. New ids
    // follow once both are used up.
    EXPECT_EQ(table.Add().id, 3u);
    EXPECT_EQ(table.Add().id, 7u);
    EXPECT_EQ(table.Add().id, kNoId + 2);
}

TEST(ValueMap, AgreesWithAnOrderedMap) {
    std::mt19937 random(1);
    ValueMap map;
    std::map<uint32_t, Value> expected;
    for (uint32_t round = 0; round < 20000; ++round) {
        // Only 300 keys over 20000 rounds, so adding, overwriting and removing keep hitting the
        // same entries.
        const Value key{ValueTag::kTurf, static_cast<uint32_t>(random() % 300)};
        if (random() % 2) {
            // Both maps get the same value; the right side is evaluated first, so expected is
            // written before map.
            map.FindOrAdd(key) = expected[key.datum] = {ValueTag::kTurf, round};
        } else {
            ASSERT_EQ(map.Remove(key).has_value(), expected.erase(key.datum) == 1);
        }
        ASSERT_EQ(map.Size(), expected.size());
    }
    for (const auto& [key, value] : expected) EXPECT_EQ(*map.Find({ValueTag::kTurf, key}), value);

    // Negative and positive zero have different bits but must be one key.
    map.FindOrAdd(Number(-0.0f));
    EXPECT_NE(map.Find(Number(0)), nullptr);
}

TEST(Strings, LiveFromTheirFirstReferenceToTheirLast) {
    TestWorld test;
    std::vector<OwnedValue> texts;
    for (int number = 0; number < 2000; ++number) texts.emplace_back(test.Text("text " + std::to_string(number)));
    // Releasing every second text leaves gaps among the live ones, which lookups must get past.
    for (size_t index = 0; index < texts.size(); index += 2) texts[index] = {};

    for (size_t index = 0; index < texts.size(); ++index) {
        // A released slot holds null, for which IdIfType gives the same id that FindStringId gives
        // for an unknown text.
        ASSERT_EQ(FindStringId("text " + std::to_string(index)), IdIfType(texts[index].Get(), ValueTag::kString));
    }
    // The only reference is taken and dropped at once. A fixed name survives that, and its count
    // stays at 0.
    OwnedValue(test.Text("name"));
    EXPECT_EQ(FindStringId("name"), FixedName::kName);
    EXPECT_EQ(GetRefCount(test.Text("name")), 0u);
}

TEST(Strings, AreStoredAsUtf8) {
    TestWorld test;
    // A lone E9 byte is not valid UTF-8, so it is read as ANSI and stored as C3 A9. That makes it
    // the same string as the UTF-8 spelling below.
    const StringId id = InternString("caf\xE9");
    EXPECT_EQ(StringText(id), "café");
    EXPECT_EQ(InternString("café"), id);
    // Text ends at the first zero byte, so the rest is dropped and the known id comes back.
    EXPECT_EQ(InternString(std::string_view("café\0au lait", 13)), id);
    EXPECT_EQ(ConcatStrings(InternString("ca"), InternString("fé")), id);
    EXPECT_EQ(GetStringEntry(id).encoding, TextEncoding::kUtf8);

    // Long enough to be converted in pieces, with text codes where they meet.
    constexpr size_t kPiece = 64 * 1024;
    // The first code starts at byte 65535 and ends past the first piece. The four FF bytes start
    // at 131070 and lie across the next border at 131072. The last FF has nothing after it.
    const std::string coded = std::string(kPiece - 1, 'a') + "\xFF\x01" + std::string(kPiece - 3, '\xE9') +
                              "\xFF\xFF\xFF\xFF" + std::string(kPiece, '\x80') + "\xFF";
    EXPECT_TRUE(StringText(InternString(coded)) == Ansi2Utf8(coded, TextCodes::kAllowed));

    EXPECT_EQ(InternString(""), kEmptyTextValue.datum);
    EXPECT_EQ(FindStringId(""), kNoId);
    EXPECT_EQ(StringText(kNoId), "");
    // The key keeps letters and digits and turns them to lower case.
    EXPECT_EQ(StringText(InternCkeyOf(InternString("Mr. X-1"))), "mrx1");
}

TEST(Strings, ReportDamage) {
    TestWorld test;
    const StringId id = InternString("abc");
    // Writes to the stored bytes directly, past the table, so text and entry no longer agree. The
    // report then lists the bytes in hex with the closing zero.
    GetStringEntry(id).text[0] = 'x';
    CheckAllStrings();
    EXPECT_THAT(test.reports, HasSubstr(": 78 62 63 00\n"));
}

TEST(Strings, ADamagedStringIsReportedWhenItGoesAndTheTableStaysWhole) {
    TestWorld test;
    std::optional<OwnedValue> held(OwnedValue(test.Text("doomed")));
    // The id is copied now because the reset below releases the string.
    const StringId id = (*held)->datum;
    GetStringEntry(id).text[0] = 'r';
    held.reset();
    EXPECT_THAT(test.reports, HasSubstr(StrFormat("Broken string %u deleted\n", id)));
    EXPECT_THAT(test.reports, HasSubstr(": 72 6F 6F 6D 65 64 00\n"));

    // The entry was filed as "doomed" but reads "roomed" when it is removed. Neither text may be
    // found afterwards, and interning the old one again must give a sound entry.
    EXPECT_EQ(FindStringId("roomed"), kNoId);
    EXPECT_EQ(FindStringId("doomed"), kNoId);
    const OwnedValue again(test.Text("doomed"));
    EXPECT_EQ(StringText(again->datum), "doomed");
    EXPECT_EQ(FindStringId("doomed"), again->datum);
}

TEST(Strings, TakeOverTheBytesOfABufferThatTheyStoreAsItStands) {
    TestWorld test;
    StringBuffer made;
    made.Reserve(6000);
    for (int piece = 0; piece < 1000; ++piece) made.Append("piece ");
    // Taken after the last Append, since growing could have moved the bytes.
    const char* bytes = made.View().data();
    const OwnedValue taken(MakeStringValue(InternString(made)));
    EXPECT_TRUE(made.IsEmpty());
    EXPECT_EQ(StringText(taken->datum).data(), bytes);
    EXPECT_EQ(StringText(taken->datum).size(), 6000u);
    StringBuffer again(StringText(taken->datum));
    // This text is already known, so its id is returned and the buffer keeps its bytes.
    EXPECT_EQ(InternString(again), taken->datum);
    EXPECT_FALSE(again.IsEmpty());

    // The first needs converting and the second is cut at its zero byte, so neither can be stored
    // as it stands. Both buffers must come back unchanged.
    for (const std::string_view altered : {std::string_view("caf\xE9"), std::string_view("cut\0off", 7)}) {
        StringBuffer kept(altered);
        EXPECT_EQ(StringText(InternString(kept)), StringText(InternString(altered)));
        EXPECT_EQ(kept.View(), altered);
    }
}

TEST(Strings, AGivenBufferIsConvertedWhereItLiesAndTakenOver) {
    TestWorld test;
    const std::string ansi = std::string(5000, '\xE9') + "\xFF\3\x80";
    StringBuffer given(ansi);
    const OwnedValue converted(MakeStringValue(InternGivenString(std::move(given))));
    EXPECT_EQ(StringText(converted->datum), StringText(InternString(ansi)));
    // Each E9 grows to 2 bytes, the code FF 03 keeps its 2, and 80 becomes the 3 bytes of the euro
    // sign: 10005 in all.
    EXPECT_EQ(StringText(converted->datum).size(), 2 * 5000u + 2 + 3);

    // One that is known already, or that is cut at a zero byte, is interned as its text would be.
    EXPECT_EQ(InternGivenString(StringBuffer(ansi)), converted->datum);
    const std::string_view cut("caf\xE9\0off", 8);
    EXPECT_EQ(StringText(InternGivenString(StringBuffer(cut))), "caf\xC3\xA9");
}

TEST(Strings, ALongTailSharesTheBytesOfItsWholeAndKeepsItAlive) {
    TestWorld test;
    const std::string text = "name=" + std::string(100000, 'v');
    std::optional<OwnedValue> whole(OwnedValue(test.Text(text)));
    const StringId wholeId = (*whole)->datum;
    // Skipping 5 bytes passes "name=". The tail has an id of its own, but its bytes are those of
    // the whole.
    const OwnedValue tail(MakeStringValue(InternStringTail(wholeId, 5)));
    EXPECT_EQ(StringText(tail->datum), std::string_view(text).substr(5));
    EXPECT_EQ(StringText(tail->datum).data(), StringText(wholeId).data() + 5);
    EXPECT_EQ(InternString(std::string(100000, 'v')), tail->datum);
    // A tail of a tail also points into the first string: 5 + 1 bytes from its start.
    EXPECT_EQ(StringText(InternStringTail(tail->datum, 1)).data(), StringText(wholeId).data() + 6);

    // The tail still needs these bytes, so the whole remains and can be found under its old id.
    whole.reset();
    EXPECT_EQ(FindStringId(text), wholeId);
    const OwnedValue shortTail(MakeStringValue(InternStringTail(wholeId, text.size() - 10)));
    // Ten bytes are copied instead of shared.
    EXPECT_NE(StringText(shortTail->datum).data(), StringText(wholeId).data() + text.size() - 10);
    EXPECT_EQ(StringText(shortTail->datum), std::string(10, 'v'));
}

TEST(Strings, ABorrowedStringLetsGoOfItsWholeWhenItGoes) {
    TestWorld test;
    const std::string text = "x=" + std::string(70000, 'q');
    std::optional<OwnedValue> tail;
    {
        const OwnedValue whole(test.Text(text));
        // The whole loses its own reference at the end of this block, and from then on only the
        // tail keeps it.
        tail.emplace(MakeStringValue(InternStringTail(whole->datum, 2)));
    }
    // One release ends both strings, and the record of who owns the bytes goes too.
    tail.reset();
    EXPECT_EQ(FindStringId(text), kNoId);
    EXPECT_EQ(FindStringId(std::string(70000, 'q')), kNoId);
    EXPECT_TRUE(world.stringOwners.empty());
}

TEST(Lists, ListEachKeyOnceAndReleaseWhatTheyHold) {
    TestWorld test;
    const OwnedValue key(test.Text("a key"));
    const OwnedValue thing = test.New(test.datum);
    {
        const OwnedValue list = NewList({{Number(1), key.Get()}});
        ListRecord& record = *GetList(list.Get());
        // The key is already an item, so it gains a value without being listed again; thing is new
        // and is appended.
        SetListAssociation(record, key.Get(), Number(2));
        SetListAssociation(record, thing.Get(), thing.Get());
        SetListAssociation(record, key.Get(), thing.Get());
        EXPECT_THAT(std::vector(record.items, record.items + record.length),
                    ElementsAre(Number(1), key.Get(), thing.Get()));
        // One for the test and one for the item. The key of an association takes no reference.
        EXPECT_EQ(GetRefCount(key.Get()), 2u);
        // The test, the item, and the values stored under thing and under the key make four.
        EXPECT_EQ(GetRefCount(thing.Get()), 4u);
    }
    EXPECT_EQ(GetRefCount(key.Get()), 1u);
    EXPECT_EQ(GetRefCount(thing.Get()), 1u);
}

TEST(Lists, KeepTheirItemsThroughChangesOfLength) {
    TestWorld test;
    const OwnedValue list = NewList();
    ListRecord& record = *GetList(list.Get());
    // Past the pooled sizes the items are resized where they lie, and back under them moved to a pooled block.
    constexpr int kCount = 5000;
    for (int number = 0; number < kCount; ++number) AppendListItem(record, Number(static_cast<float>(number)));
    bool allKept = true;
    for (int number = 0; number < kCount; ++number)
        allKept &= record.items[number] == Number(static_cast<float>(number));
    EXPECT_TRUE(allKept);

    // A length that cannot be met is refused, and the items stay as they were.
    EXPECT_FALSE(SetValueListLength(record, UINT32_MAX));
    EXPECT_EQ(record.items[kCount - 1], Number(kCount - 1));
    SetValueListLength(record, 300);
    EXPECT_EQ(record.items[299], Number(299));
    SetValueListLength(record, 2);
    // Growing again gives null, not the 2 that stood there before the cut.
    SetValueListLength(record, 3);
    EXPECT_THAT(std::vector(record.items, record.items + record.length), ElementsAre(Number(0), Number(1), kNullValue));
}

TEST(IdArrays, AreSharedUntilTheirLastRelease) {
    TestWorld test;
    const std::vector<uint32_t> ids{1, 2};
    const IdArrayId array = IdArrayFromIds(ids);
    // IdArrayFromIds takes no reference, so this one is the only one. The second lookup adds none,
    // and a single release frees the array.
    IdArrayIncRef(array);
    EXPECT_EQ(IdArrayFromIds(ids), array);
    // The order of the ids matters: the same two reversed are another array.
    EXPECT_NE(IdArrayFromIds({{2, 1}}), array);
    IdArrayDecRef(array);
    EXPECT_EQ(GetIdArray(array), nullptr);

    EXPECT_EQ(IdArrayFromIds({}), kNoId);
    // An array one id over the limit is not interned, and neither is an empty one.
    EXPECT_EQ(IdArrayFromIds(std::vector<uint32_t>(kMaxInternedIdArrayLength + 1)), kNoId);
}

TEST(ValueArray, KeepsItsReferencesWhenItOutgrowsItsRoom) {
    TestWorld test;
    const OwnedValue thing = test.New(test.datum);
    ValueArray array;
    for (int count = 0; count < 12; ++count) array.Push(thing.Get());
    // Moving hands over the twelve references without counting them again; with the test's own
    // that makes 13.
    ValueArray moved = std::move(array);
    EXPECT_EQ(std::ranges::count(moved, thing.Get()), 12);
    EXPECT_EQ(GetRefCount(thing.Get()), 13u);
    moved.Clear();
    EXPECT_EQ(GetRefCount(thing.Get()), 1u);
}

TEST(ValueBag, KeepsTheOrderOfArrival) {
    TestWorld test;
    const OwnedValue thing = test.New(test.datum);
    ValueBag bag;
    for (const float key : {3.0f, 1.0f, 2.0f}) EXPECT_TRUE(bag.Add(Number(key), thing.Get()));
    EXPECT_FALSE(bag.Add(Number(2)));
    // A key that is removed and added again goes to the end, and the value it had is released.
    EXPECT_TRUE(bag.Remove(Number(3)));
    EXPECT_TRUE(bag.Add(Number(3)));

    std::vector<Value> keys;
    for (const ValueBag::Item& item : bag.Items()) keys.push_back(item.key);
    EXPECT_THAT(keys, ElementsAre(Number(1), Number(2), Number(3)));
    EXPECT_EQ(bag.Find(Number(1)), thing.Get());

    // Scripts see the keys in value order, whatever the order of arrival.
    EXPECT_TRUE(bag.Add(thing.Get()));
    EXPECT_TRUE(bag.Add(Number(-5)));
    EXPECT_TRUE(bag.Remove(Number(2)));
    // Values sort by tag first, so the datum comes before the numbers, and those go by size.
    EXPECT_THAT(bag.KeysInValueOrder(), ElementsAre(thing.Get(), Number(-5), Number(1), Number(3)));
    // The test, the key and the value under 1 each hold one. Unlike an association in a list, a
    // bag counts its keys.
    EXPECT_EQ(GetRefCount(thing.Get()), 3u);
}

TEST(SortValues, GoesByTagAndThenBySizeEvenPastNaN) {
    std::vector values{Number(2), Number(NAN), Number(-1), kEmptyTextValue, Number(1)};
    SortValues(values);
    // NaN goes after the largest number, though an ordinary comparison could not place it. The
    // match also relies on two NaN values comparing equal as Value.
    EXPECT_THAT(values, ElementsAre(kEmptyTextValue, Number(-1), Number(1), Number(2), Number(NAN)));
}

}  // namespace
}  // namespace orvak::server
