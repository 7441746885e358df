/*
 * Exercises the value and list functions of the extension API with no world started. Small
 * builders make owned values and lists, and Texts flattens a list into strings for comparing.
 * Functions that fail return false or 0 and leave a message for Orvak_LastError, so a message is
 * read right after the call that set it. Many cases pass a value or list to itself, because the
 * functions must take hold of the new content before they let go of the old.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <string>
#include <vector>

#include "api/orvak_extension.h"
#include "server/builtins/files/extension_values.h"

namespace orvak::server {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

// A null text is accepted too: the value then has the text type but no string.
OrvakValue Text(const char* text) {
    OrvakValue value;
    EXPECT_TRUE(OrvakValue_InitStr(value.Get(), text));
    return value;
}

OrvakValue Number(float number) {
    OrvakValue value;
    OrvakValue_InitNum(value.Get(), number);
    return value;
}

// Asking for ORVAK_TEXT gives a null value, since a text cannot be made from a bare number.
OrvakValue Ref(uint8_t type, uint32_t ref) {
    OrvakValue value;
    OrvakValue_InitRef(value.Get(), type, ref);
    return value;
}

/// The texts of the items, "-" for a text value that holds none and "#" for anything else.
std::vector<std::string> Texts(const COrvakValueList& list) {
    std::vector<std::string> texts;
    for (uint32_t index = 0; index < list.count; ++index) {
        const char* text = OrvakValue_GetStr(&list.items[index]);
        // The type is asked first because OrvakValue_GetStr gives null both for a value that is no
        // text and for a text that holds none.
        texts.emplace_back(!OrvakValue_IsStr(&list.items[index]) ? "#" : text ? text : "-");
    }
    return texts;
}

OrvakValueListOwner ListOf(std::vector<const char*> texts) {
    OrvakValueListOwner list;
    // The temporary value is gone after each round, so the list must keep its own hold on the
    // text.
    for (const char* text : texts) EXPECT_TRUE(OrvakValueList_Add(list.Get(), Text(text).Get()));
    return list;
}

// Extension libraries are built apart from the server and read these structs directly, so a change
// of size or of the place of the type would break them.
TEST(ExtensionValues, IsSixteenBytesWithTheTypeFirst) {
    EXPECT_EQ(sizeof(COrvakValue), 16u);
    EXPECT_EQ(offsetof(COrvakValue, type), 0u);
    EXPECT_EQ(sizeof(COrvakXYZ), 6u);
}

TEST(ExtensionValues, TextsAreCopiedAndShared) {
    std::string source = "lamp";
    OrvakValue value = Text(source.c_str());
    // Changing the source afterwards shows that the value took a copy of the bytes.
    source[0] = 'd';
    EXPECT_STREQ(OrvakValue_GetStr(value.Get()), "lamp");

    const char* held = OrvakValue_GetStr(value.Get());
    // Copying a value onto itself must not release its text first. The unchanged pointer also
    // shows that setting a value to its own text makes no new copy.
    OrvakValue_CopyFrom(value.Get(), value.Get());
    EXPECT_EQ(OrvakValue_GetStr(value.Get()), held);
    EXPECT_TRUE(OrvakValue_SetStr(value.Get(), held));
    EXPECT_EQ(OrvakValue_GetStr(value.Get()), held);

    OrvakValue copy(value);
    EXPECT_EQ(OrvakValue_GetStr(copy.Get()), held);
    // Dropping the first value leaves the shared text alive for the copy.
    value = OrvakValue();
    EXPECT_STREQ(OrvakValue_GetStr(copy.Get()), "lamp");

    // A text may replace the text that holds it.
    EXPECT_TRUE(OrvakValue_SetStr(copy.Get(), OrvakValue_GetStr(copy.Get()) + 1));
    // The new text began one byte into "lamp", so it had to be copied before the old one was
    // released.
    EXPECT_STREQ(OrvakValue_GetStr(copy.Get()), "amp");

    OrvakValue moved;
    OrvakValue_MoveFrom(moved.Get(), copy.Get());
    EXPECT_TRUE(OrvakValue_IsNull(copy.Get()));
    // A move empties its source, so moving a value onto itself has to be told apart or the text
    // would be lost.
    OrvakValue_MoveFrom(moved.Get(), moved.Get());
    EXPECT_STREQ(OrvakValue_GetStr(moved.Get()), "amp");
}

TEST(ExtensionValues, ReadsOnlyWhatEachTypeHolds) {
    const OrvakValue noText = Text(nullptr);
    EXPECT_TRUE(OrvakValue_IsStr(noText.Get()));
    EXPECT_EQ(OrvakValue_GetStr(noText.Get()), nullptr);
    EXPECT_TRUE(OrvakValue_IsNull(Ref(ORVAK_TEXT, 7).Get()));

    OrvakValue changed = Text("x");
    // The old text is dropped even though the new type is refused, which leaves null and not "x".
    OrvakValue_SetRef(changed.Get(), ORVAK_TEXT, 7);
    EXPECT_TRUE(OrvakValue_IsNull(changed.Get()));
    OrvakValue_SetRef(changed.Get(), ORVAK_OBJ, 7);
    EXPECT_EQ(OrvakValue_GetRef(changed.Get()), 7u);

    for (const OrvakValue& value : {OrvakValue(), Text("x"), Number(3)}) EXPECT_EQ(OrvakValue_GetRef(value.Get()), 0u);
    // A getter for another type gives zero and does not reinterpret the stored bits: reference 3
    // is not read as a float.
    EXPECT_EQ(OrvakValue_GetNum(Ref(ORVAK_MOB, 3).Get()), 0.0f);
    EXPECT_EQ(OrvakValue_GetStr(Number(1).Get()), nullptr);

    EXPECT_TRUE(OrvakValue_IsList(Ref(ORVAK_LIST, 1).Get()));
    // Type number 84 counts as a list as well, while its neighbour 83 does not.
    EXPECT_TRUE(OrvakValue_IsList(Ref(84, 1).Get()));
    EXPECT_FALSE(OrvakValue_IsList(Ref(83, 1).Get()));
    EXPECT_FALSE(OrvakValue_IsList(Ref(ORVAK_POINTER, 1).Get()));
}

TEST(ExtensionValues, Equality) {
    struct Case {
        OrvakValue a, b;
        bool isEqual;
    };
    // The types must match before contents are compared, so the number 1 differs from object 1.
    // Numbers follow float rules: NaN differs from itself and the two zeros are equal. An empty
    // text is not the same as a text value without a string.
    const Case cases[] = {
        {Text("a"), Text("a"), true},
        {Text(""), Text(nullptr), false},
        {Text(nullptr), Text(nullptr), true},
        {Number(NAN), Number(NAN), false},
        {Number(0.0f), Number(-0.0f), true},
        {Number(1), Ref(ORVAK_OBJ, 1), false},
        {Ref(ORVAK_OBJ, 1), Ref(ORVAK_OBJ, 1), true},
        {Ref(ORVAK_OBJ, 1), Ref(ORVAK_MOB, 1), false},
        {OrvakValue(), OrvakValue(), true},
    };
    for (const Case& test : cases) EXPECT_EQ(OrvakValue_Equals(test.a.Get(), test.b.Get()), test.isEqual);
}

TEST(ExtensionLists, GrowByAQuarter) {
    OrvakValueListOwner list;
    std::vector<uint32_t> capacities;
    for (int added = 0; added < 60; ++added) {
        ASSERT_TRUE(OrvakValueList_Add(list.Get(), Number(static_cast<float>(added)).Get()));
        // Only changes of capacity are recorded, so the result lists the sizes of the buffers in
        // turn.
        if (capacities.empty() || capacities.back() != list.Get()->capacity) capacities.push_back(list.Get()->capacity);
    }
    // The sizes are multiples of four. A quarter more than 44 is 55, which becomes 56; the first
    // steps grow by more, as from 4 to 8.
    EXPECT_THAT(capacities, ElementsAre(4, 8, 12, 16, 24, 32, 44, 56, 72));

    // Reaching the capacity exactly moves to more room; shrinking keeps it.
    ASSERT_TRUE(OrvakValueList_SetCount(list.Get(), 72));
    EXPECT_GT(list.Get()->capacity, 72u);
    ASSERT_TRUE(OrvakValueList_SetCount(list.Get(), 2));
    EXPECT_GT(list.Get()->capacity, 72u);
    EXPECT_EQ(OrvakValue_GetNum(list.At(1)), 1.0f);

    // A capacity below the count cuts the list, here from two items to one. A capacity of zero
    // also gives up the buffer.
    ASSERT_TRUE(OrvakValueList_SetCapacity(list.Get(), 1));
    EXPECT_EQ(list.Get()->count, 1u);
    ASSERT_TRUE(OrvakValueList_SetCapacity(list.Get(), 0));
    EXPECT_EQ(list.Get()->items, nullptr);
}

TEST(ExtensionLists, SpliceInsertAndRemove) {
    struct Case {
        const char* what;
        std::vector<const char*> start;
        int32_t index;
        uint32_t deleted;
        std::vector<const char*> inserted;
        std::vector<std::string> end;
    };
    // Index -1 stands for the end of the list. The number to delete is limited to what is there:
    // from index 2 of three items, 9 removes only "c".
    const Case cases[] = {
        {"replace one by two", {"a", "b", "c"}, 1, 1, {"x", "y"}, {"a", "x", "y", "c"}},
        {"replace two by one", {"a", "b", "c"}, 1, 2, {"x"}, {"a", "x"}},
        {"delete past the end", {"a", "b", "c"}, 2, 9, {}, {"a", "b"}},
        {"append", {"a", "b"}, -1, 0, {"x"}, {"a", "b", "x"}},
        {"insert at the front", {"a"}, 0, 0, {"x", "y"}, {"x", "y", "a"}},
    };
    for (const Case& test : cases) {
        OrvakValueListOwner list = ListOf(test.start);
        const OrvakValueListOwner inserted = ListOf(test.inserted);
        EXPECT_TRUE(list.Splice(test.index, test.deleted, inserted.Get()->items, inserted.Count())) << test.what;
        EXPECT_THAT(Texts(*list.Get()), ElementsAreArray(test.end)) << test.what;
    }

    OrvakValueListOwner list = ListOf({"a", "b", "c", "d"});
    // The return value is the number of items removed, so a start at or past the end gives 0 and
    // leaves the list as it was.
    EXPECT_EQ(OrvakValueList_RemoveAt(list.Get(), 1, 2), 2u);
    EXPECT_THAT(Texts(*list.Get()), ElementsAre("a", "d"));
    EXPECT_EQ(OrvakValueList_RemoveAt(list.Get(), 2, 1), 0u);
    EXPECT_EQ(OrvakValueList_RemoveAt(list.Get(), 4, 1), 0u);

    // The list is "a", "d" here. Index -1 appends "e", index 3 equals the count and so appends
    // "f", and index 1 puts "b" before "d". Index 6 is beyond the count of 5 and is refused.
    EXPECT_TRUE(OrvakValueList_InsertAt(list.Get(), -1, Text("e").Get()));
    EXPECT_TRUE(OrvakValueList_InsertAt(list.Get(), 3, Text("f").Get()));
    EXPECT_TRUE(OrvakValueList_InsertAt(list.Get(), 1, Text("b").Get()));
    EXPECT_THAT(Texts(*list.Get()), ElementsAre("a", "b", "d", "e", "f"));
    EXPECT_FALSE(OrvakValueList_InsertAt(list.Get(), 6, Text("g").Get()));
    EXPECT_STREQ(Orvak_LastError(), "Bad index");
    EXPECT_FALSE(list.Splice(6, 0, nullptr, 0));
    EXPECT_EQ(list.Count(), 5u);
}

TEST(ExtensionLists, TakeTheirOwnItems) {
    OrvakValueListOwner list = ListOf({"a", "b", "c", "d"});
    // Without spare room the next add has to move the items while its argument still points into
    // the old buffer.
    ASSERT_TRUE(OrvakValueList_SetCapacity(list.Get(), list.Count()));
    // Each of these reads an item of the list while the list moves to a larger buffer or lets go of that item.
    EXPECT_TRUE(OrvakValueList_Add(list.Get(), list.At(0)));
    EXPECT_TRUE(OrvakValueList_InsertAt(list.Get(), 0, list.At(4)));
    // The five items deleted are the same five inserted, so the list comes out unchanged only if
    // they are held before the deletion.
    EXPECT_TRUE(list.Splice(1, 5, list.At(1), 5));
    EXPECT_THAT(Texts(*list.Get()), ElementsAre("a", "a", "b", "c", "d", "a"));
    // All six items go, and the last of them comes back as the only one.
    EXPECT_TRUE(list.Splice(0, 6, list.At(5), 1));
    EXPECT_THAT(Texts(*list.Get()), ElementsAre("a"));
}

TEST(ExtensionLists, CopyAndMove) {
    const OrvakValueListOwner source = ListOf({"a", nullptr, "c"});
    OrvakValueListOwner copy(source);
    EXPECT_THAT(Texts(*copy.Get()), ElementsAre("a", "-", "c"));
    // A copied list has its own items but shares their texts, so the pointers are equal.
    EXPECT_EQ(OrvakValue_GetStr(copy.At(0)), source.Get()->items[0].data.text);

    OrvakValueListOwner moved;
    OrvakValueList_MoveFrom(moved.Get(), copy.Get());
    EXPECT_EQ(copy.Count(), 0u);
    EXPECT_EQ(copy.Get()->items, nullptr);
    EXPECT_THAT(Texts(*moved.Get()), ElementsAre("a", "-", "c"));

    // This plain struct starts with no set contents: InitCount must fill it without reading it,
    // and it has to be freed by hand. Its new items are null values, shown as "#".
    COrvakValueList fresh;
    ASSERT_TRUE(OrvakValueList_InitCount(&fresh, 3));
    EXPECT_THAT(Texts(fresh), ElementsAre("#", "#", "#"));
    OrvakValueList_Free(&fresh);
    EXPECT_EQ(fresh.capacity, 0u);
}

TEST(ExtensionValues, ANullPointerReadsAsNullAndTakesNothing) {
    EXPECT_EQ(OrvakValue_Type(nullptr), ORVAK_NULL);
    EXPECT_TRUE(OrvakValue_IsNull(nullptr));
    EXPECT_FALSE(OrvakValue_IsStr(nullptr));
    EXPECT_EQ(OrvakValue_GetStr(nullptr), nullptr);
    EXPECT_EQ(OrvakValue_GetRef(nullptr), 0u);
    EXPECT_TRUE(OrvakValue_Equals(nullptr, OrvakValue().Get()));

    OrvakValue_Init(nullptr);
    OrvakValue_SetNum(nullptr, 1);
    OrvakValue_Free(nullptr);
    EXPECT_FALSE(OrvakValue_InitStr(nullptr, "lamp"));
    EXPECT_STREQ(Orvak_LastError(), "missing argument");
    EXPECT_FALSE(OrvakValue_SetStr(nullptr, "lamp"));

    OrvakValue value = Text("lamp");
    // A missing source counts as a null value, so the target loses its text.
    OrvakValue_CopyFrom(value.Get(), nullptr);
    EXPECT_TRUE(OrvakValue_IsNull(value.Get()));
    value = Text("lamp");
    OrvakValue_MoveFrom(value.Get(), nullptr);
    EXPECT_TRUE(OrvakValue_IsNull(value.Get()));
}

TEST(ExtensionLists, RefuseMissingAndDamagedLists) {
    OrvakValueListOwner list = ListOf({"a", "b"});
    // One list claims two items but has no buffer, the other claims three in room for two. The
    // second borrows the buffer of the good list, so freeing it would destroy items that it does
    // not own.
    COrvakValueList damaged{nullptr, 2, 2};
    COrvakValueList overfull{list.At(0), 3, 2};
    for (COrvakValueList* bad : {static_cast<COrvakValueList*>(nullptr), &damaged, &overfull}) {
        EXPECT_FALSE(OrvakValueList_SetCount(bad, 1));
        EXPECT_FALSE(OrvakValueList_SetCapacity(bad, 8));
        EXPECT_FALSE(OrvakValueList_Add(bad, Text("x").Get()));
        EXPECT_FALSE(OrvakValueList_CopyFrom(list.Get(), bad));
        EXPECT_STREQ(Orvak_LastError(), bad ? "bad list" : "missing argument");
        EXPECT_EQ(OrvakValueList_RemoveAt(bad, 0, 1), 0u);
        // Moving from a refused list leaves the target alone, unlike moving from a null value
        // pointer, which clears it.
        OrvakValueList_MoveFrom(list.Get(), bad);
        OrvakValueList_Free(bad);
    }
    EXPECT_FALSE(OrvakValueList_InitCount(nullptr, 2));
    EXPECT_THAT(Texts(*list.Get()), ElementsAre("a", "b"));

    // A count given without items, and a count that would take the list past 32 bits.
    EXPECT_FALSE(list.Splice(0, 0, nullptr, 2));
    EXPECT_STREQ(Orvak_LastError(), "missing argument");
    // 2 items plus 4294967295 do not fit in 32 bits. The sum must be refused before the items are
    // read, as only two exist at that address.
    EXPECT_FALSE(list.Splice(0, 0, list.At(0), UINT32_MAX));
    EXPECT_STREQ(Orvak_LastError(), "Out of memory!");
    // A missing item is added as a null value and not refused.
    EXPECT_TRUE(OrvakValueList_Add(list.Get(), nullptr));
    EXPECT_THAT(Texts(*list.Get()), ElementsAre("a", "b", "#"));
}

}  // namespace
}  // namespace orvak::server
