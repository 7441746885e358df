/*
 * Runs the extension API against a small test world and compares what the library sees with what
 * the world holds. Ext and World convert between the two kinds of value. An object handed to the
 * library is held by a temporary reference that AgeExtTemps drops on its second call, while
 * OrvakValue_IncRef adds counted references that last until they are given back or the object is
 * deleted. Calls from other threads are carried out by the world thread, so the fixture keeps its
 * task queue running while it waits for them.
 */
#include <gmock/gmock.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "api/orvak_extension.h"
#include "server/builtins/files/extension_values.h"
#include "server/host/extensions/extension_references.h"
#include "server/model/objects/deletion.h"
#include "server/model/objects/variables.h"
#include "server/model/tables/lists.h"
#include "server/model/values/ref_counts.h"
#include "server/model/values/strings.h"
#include "support/test_world.h"
#include "utils/scheduling/thread_manager.h"

namespace orvak::server {
namespace {

OrvakValue Ext(Value value) {
    OrvakValue converted;
    WorldValueToExt(value, converted.Get());
    return converted;
}

// The result is a plain Value that keeps nothing alive, so a test can watch an object disappear
// while still knowing its id.
Value World(const OrvakValue& value) {
    return ExtValueToWorld(value.Get());
}

class ExtensionWorld : public testing::Test, protected test::TestWorld {
protected:
    ExtensionWorld() { WorldTasks().Init(); }
    // A report from the world fails the test even when its own checks passed.
    void TearDown() override { EXPECT_EQ(reports, ""); }

    /// Lets the world thread run what other threads queue until `call` has returned on one of them.
    template <typename Call>
    void CallFromAnotherThread(Call call) {
        // Both threads use this flag, one to set it and the other to poll it, so it has to be
        // atomic.
        std::atomic<bool> isDone = false;
        std::thread caller([&] {
            call();
            isDone = true;
        });
        while (!isDone) WorldTasks().ProcessCallbacks();
        caller.join();
        // The caller does not wait for queued writes, so one may arrive after the last round of
        // the loop. This round runs it before the test looks at the world.
        WorldTasks().ProcessCallbacks();
    }
};

TEST_F(ExtensionWorld, OtherThreadsWaitForReadsAndQueueWrites) {
    const StringId count = DeclareVar(obj, "count", MakeNumberValue(41));
    const OwnedValue counter = New(obj);
    const OrvakValue source = Ext(counter.Get());

    OrvakValue read, called;
    bool isRead = false, isWritten = false, isCalled = false;
    CallFromAnotherThread([&] {
        // The read has to be complete when it returns, since the next lines add 1 to its result:
        // 41 becomes 42.
        isRead = Orvak_ReadVar(source.Get(), "count", read.Get());
        OrvakValue next;
        OrvakValue_InitNum(next.Get(), OrvakValue_GetNum(read.Get()) + 1);
        isWritten = Orvak_WriteVar(source.Get(), "count", next.Get());
        isCalled = Orvak_CallProc(source.Get(), "Nothing", nullptr, 0, called.Get());
        OrvakValue_IncRef(source.Get());
    });
    // The plain bools can be read here because the other thread has been joined.
    EXPECT_TRUE(isRead && isWritten && isCalled);
    EXPECT_EQ(OrvakValue_GetNum(read.Get()), 41.0f);
    EXPECT_EQ(GetVarValue(counter.Get(), count), MakeNumberValue(42));
    EXPECT_TRUE(OrvakValue_IsNull(called.Get()));
    EXPECT_EQ(ExtRefCount(counter.Get()), 1u);

    // A failure on the world thread is the waiting thread's.
    bool isReadAgain = true;
    std::string error;
    // The message is copied inside the call because the last error belongs to the thread that
    // asked. The flag starts as true, so only a call that really failed can clear it.
    CallFromAnotherThread([&] {
        isReadAgain = Orvak_ReadVar(source.Get(), "no such var", read.Get());
        error = Orvak_LastError();
    });
    EXPECT_FALSE(isReadAgain);
    EXPECT_EQ(error, "bad var name");
}

TEST_F(ExtensionWorld, TemporariesLastUntilTheEndOfTheNextTick) {
    const StringId held = DeclareVar(datum, "held");
    OrvakValue made;
    ASSERT_TRUE(Orvak_CreateList(made.Get()));
    const Value list = World(made);
    ASSERT_TRUE(list.Is(ValueTag::kList));
    // Nothing but the temporary reference holds the list: it survives this first call and is freed
    // by the second.
    AgeExtTemps();
    EXPECT_NE(GetListRecord(list.datum), nullptr);
    AgeExtTemps();
    EXPECT_EQ(GetListRecord(list.datum), nullptr);

    // Handed out again, it lasts a tick longer.
    const OwnedValue holder = New(datum);
    ASSERT_TRUE(Orvak_CreateList(made.Get()));
    const Value second = World(made);
    SetObjVar(holder.Get(), held, second);
    AgeExtTemps();
    OrvakValue again;
    // Reading the var hands the list out again and restarts its two calls. The var is then
    // cleared, so the next AgeExtTemps, which would have been the second since creation, leaves
    // the list in place and the one after frees it.
    ASSERT_TRUE(Orvak_ReadVar(Ext(holder.Get()).Get(), "held", again.Get()));
    SetObjVar(holder.Get(), held, kNullValue);
    AgeExtTemps();
    EXPECT_TRUE(IsExtTemp(second));
    AgeExtTemps();
    EXPECT_FALSE(IsExtTemp(second));
    EXPECT_EQ(GetListRecord(second.datum), nullptr);
}

TEST_F(ExtensionWorld, CountedReferencesKeepObjectsAlive) {
    OrvakValue made;
    ASSERT_TRUE(Orvak_CreateList(made.Get()));
    const Value list = World(made);
    // Three added and one given back leave two counted references; the temporary one makes three
    // in all.
    for (int count = 0; count < 3; ++count) OrvakValue_IncRef(made.Get());
    OrvakValue_DecRef(made.Get());
    EXPECT_EQ(ExtRefCount(list), 2u);
    EXPECT_EQ(GetRefCount(list), 3u);  // and the temporary's

    AgeExtTemps();
    AgeExtTemps();
    // The temporary reference has aged out, so only the two counted ones remain, and giving those
    // back frees the list.
    EXPECT_EQ(GetRefCount(list), 2u);
    OrvakValue_DecRef(made.Get());
    OrvakValue_DecRef(made.Get());
    EXPECT_EQ(GetListRecord(list.datum), nullptr);
    // No reference is left at this point, so this call has nothing to give back.
    OrvakValue_DecRef(made.Get());

    // A temporary that is dropped goes at once, and only once.
    ASSERT_TRUE(Orvak_CreateList(made.Get()));
    const Value other = World(made);
    const OwnedValue held(other);
    // The list starts with two references, the temporary one and that of `held`. The first call
    // drops the temporary one; the second must not take the one that belongs to `held`, so the
    // count ends at 1.
    OrvakValue_DecRef(made.Get());
    OrvakValue_DecRef(made.Get());
    EXPECT_EQ(GetRefCount(other), 1u);

    // None of these has a count to keep.
    for (const Value uncounted : {kNullValue, Turf(1, 1), Text("x"), MakeNumberValue(1)}) {
        OrvakValue_IncRef(Ext(uncounted).Get());
        EXPECT_EQ(ExtRefCount(uncounted), 0u);
    }
}

TEST_F(ExtensionWorld, ADeletionErasesTheLibrarysReferences) {
    RootedValue lamp(New(obj));
    // A plain copy, used to ask for the count after the object has been deleted.
    const Value object = lamp.Get();
    OrvakValue value = Ext(object);
    OrvakValue_IncRef(value.Get());
    OrvakValue_IncRef(value.Get());
    EXPECT_TRUE(Orvak_TestRef(value.Get()));

    // Deletion does not wait for counted references: the two taken above are erased with the
    // object.
    DeleteObject(kNullValue, lamp.Get());
    EXPECT_EQ(ExtRefCount(object), 0u);
    // For a reference that is no longer valid, Orvak_TestRef returns false and also sets the value
    // to null.
    EXPECT_FALSE(Orvak_TestRef(value.Get()));
    EXPECT_TRUE(OrvakValue_IsNull(value.Get()));
}

TEST_F(ExtensionWorld, PlacesCountFromOne) {
    const OwnedValue mob = New(this->mob, Turf(2, 3));
    const OwnedValue bag = New(obj, mob.Get());
    const OwnedValue nowhere = New(obj);

    COrvakXYZ place{};
    // The bag has no place of its own, so it gets that of the turf under the mob that carries it.
    // Turf(2, 3) counts from zero and becomes 3, 4 on level 1.
    ASSERT_TRUE(Orvak_XYZ(Ext(bag.Get()).Get(), &place));
    EXPECT_EQ(std::tuple(place.x, place.y, place.z), std::tuple(3, 4, 1));
    // An object that is nowhere is no failure and gives zeros, while a value that is not an atom
    // is refused.
    ASSERT_TRUE(Orvak_XYZ(Ext(nowhere.Get()).Get(), &place));
    EXPECT_EQ(std::tuple(place.x, place.y, place.z), std::tuple(0, 0, 0));
    EXPECT_FALSE(Orvak_XYZ(Ext(NewList().Get()).Get(), &place));
    EXPECT_STREQ(Orvak_LastError(), "not an atom");

    OrvakValue turf;
    const COrvakXYZ inside{3, 4, 1}, level0{3, 4, 0}, outside{11, 1, 1};
    ASSERT_TRUE(Orvak_LocateXYZ(&inside, turf.Get()));
    EXPECT_EQ(World(turf), Turf(2, 3));
    for (const COrvakXYZ* none : {&level0, &outside}) {
        // A place off the map is a valid question whose answer is null, so the call still
        // succeeds.
        ASSERT_TRUE(Orvak_LocateXYZ(none, turf.Get()));
        EXPECT_TRUE(OrvakValue_IsNull(turf.Get()));
    }

    COrvakValueList block;
    OrvakValueList_Init(&block);
    const COrvakXYZ corner{2, 2, 1};
    // The corners may come in any order: x from 2 to 3 and y from 2 to 4 give 2 times 3, or 6
    // turfs, starting at the lowest corner.
    ASSERT_TRUE(Orvak_Block(&inside, &corner, &block));
    EXPECT_EQ(block.count, 6u);
    EXPECT_EQ(World(OrvakValue(&block.items[0])), Turf(1, 1));
    OrvakValueList_Free(&block);
}

TEST_F(ExtensionWorld, AnswersWithoutTheWorld) {
    uint32_t build = 0;
    // A part of the version that is not wanted may be left out with a null pointer.
    Orvak_GetVersion(nullptr, &build);
    EXPECT_EQ(build, 1613u);

    // Asking for the id of an unknown text must not add it to the string table, which the next
    // line checks.
    EXPECT_EQ(Orvak_GetStrId("never interned"), 0xFFFFu);
    EXPECT_EQ(FindStringId("never interned"), kNoId);
    OrvakValue result;
    // A proc name that the world has never seen is no error: the call succeeds and gives null.
    EXPECT_TRUE(Orvak_CallProc(Ext(kWorldValue).Get(), "never interned", nullptr, 0, result.Get()));
    EXPECT_TRUE(OrvakValue_IsNull(result.Get()));

    struct Case {
        OrvakValue value;
        float length;
    };
    OrvakValue nullText, accented, broken;
    ASSERT_TRUE(OrvakValue_InitStr(nullText.Get(), "abc"));
    ASSERT_TRUE(OrvakValue_InitStr(accented.Get(), "\xC3\xA9"));
    ASSERT_TRUE(OrvakValue_InitStr(broken.Get(), "\xFF"));
    // Length counts bytes as the world would hold the text: "é" is 2, and the lone 0xFF is 3, the
    // size of the UTF-8 replacement character. Null and numbers have length 0.
    const Case lengths[] = {{nullText, 3}, {accented, 2}, {broken, 3}, {OrvakValue(), 0}, {Ext(MakeNumberValue(7)), 0}};
    for (const Case& test : lengths) {
        ASSERT_TRUE(Orvak_Length(test.value.Get(), result.Get()));
        EXPECT_EQ(OrvakValue_GetNum(result.Get()), test.length);
    }

    for (const Value local : {Turf(1, 1), Text("x"), MakeNumberValue(1)}) {
        ASSERT_TRUE(Orvak_Refcount(Ext(local).Get(), result.Get()));
        EXPECT_EQ(OrvakValue_GetNum(result.Get()), 0.0f);
    }
    ASSERT_TRUE(Orvak_ToString(accented.Get(), result.Get()));
    // A value that already is a text is shared and not copied, so the pointers match.
    EXPECT_EQ(OrvakValue_GetStr(result.Get()), OrvakValue_GetStr(accented.Get()));
    ASSERT_TRUE(Orvak_ToString(Ext(MakeNumberValue(2.5f)).Get(), result.Get()));
    EXPECT_STREQ(OrvakValue_GetStr(result.Get()), "2.5");

    COrvakValueList items;
    // The list starts with two items to show that a failed read still empties it, so old items
    // cannot be taken for a result.
    ASSERT_TRUE(OrvakValueList_InitCount(&items, 2));
    EXPECT_FALSE(Orvak_ReadList(Ext(MakeNumberValue(1)).Get(), &items));
    EXPECT_STREQ(Orvak_LastError(), "bad list");
    EXPECT_EQ(items.count, 0u);
}

TEST_F(ExtensionWorld, ListsAreReadAndWrittenWhole) {
    const OwnedValue list = NewList(std::vector<Value>{Text("a"), MakeNumberValue(2), Text("c")});
    COrvakValueList items;
    OrvakValueList_Init(&items);
    ASSERT_TRUE(Orvak_ReadList(Ext(list.Get()).Get(), &items));
    ASSERT_EQ(items.count, 3u);
    EXPECT_STREQ(OrvakValue_GetStr(&items.items[2]), "c");

    // This changes only the library's copy. Writing it back replaces the whole world list, which
    // shrinks from three items to two.
    ASSERT_TRUE(OrvakValueList_RemoveAt(&items, 0, 1));
    ASSERT_TRUE(Orvak_WriteList(Ext(list.Get()).Get(), &items));
    EXPECT_EQ(GetList(list.Get())->length, 2u);
    EXPECT_EQ(GetList(list.Get())->items[1], Text("c"));

    OrvakValue index, item;
    // Script indexes count from one, so 2 finds the item at position 1 of the record.
    OrvakValue_InitNum(index.Get(), 2);
    ASSERT_TRUE(Orvak_ReadListIndex(Ext(list.Get()).Get(), index.Get(), item.Get()));
    EXPECT_STREQ(OrvakValue_GetStr(item.Get()), "c");
    OrvakValueList_Free(&items);
}

TEST_F(ExtensionWorld, MissingPlacesForResultsFailBeforeTheWorldIsAsked) {
    const OwnedValue lamp = New(obj);
    const OrvakValue source = Ext(lamp.Get());
    const COrvakXYZ place{1, 1, 1};
    const std::string missing = "missing argument", badName = "bad var name";
    struct Case {
        const char* what;
        std::function<bool()> call;
        // A reference, so the two message strings must outlive the table of cases.
        const std::string& error;
    };
    // The source is an object and not a list, yet ReadList and WriteList complain about the
    // missing argument: the pointers are checked before the source is looked at. New and CallProc
    // fail because they are given a count of arguments without an array.
    const Case cases[] = {
        {"ReadVar", [&] { return Orvak_ReadVar(source.Get(), "name", nullptr); }, missing},
        {"ReadVar without a name", [&] { return Orvak_ReadVar(source.Get(), nullptr, OrvakValue().Get()); }, badName},
        {"WriteVar without a name", [&] { return Orvak_WriteVar(source.Get(), nullptr, nullptr); }, badName},
        {"CreateList", [&] { return Orvak_CreateList(nullptr); }, missing},
        {"ReadList", [&] { return Orvak_ReadList(source.Get(), nullptr); }, missing},
        {"WriteList", [&] { return Orvak_WriteList(source.Get(), nullptr); }, missing},
        {"New", [&] { return Orvak_New(source.Get(), nullptr, 2, OrvakValue().Get()); }, missing},
        {"NewArglist", [&] { return Orvak_NewArglist(source.Get(), nullptr, OrvakValue().Get()); }, missing},
        {"CallProc", [&] { return Orvak_CallProc(source.Get(), "New", nullptr, 1, nullptr); }, missing},
        {"LocateXYZ", [&] { return Orvak_LocateXYZ(nullptr, OrvakValue().Get()); }, missing},
        {"Block", [&] { return Orvak_Block(&place, nullptr, nullptr); }, missing},
        {"XYZ", [&] { return Orvak_XYZ(source.Get(), nullptr); }, missing},
        {"ToString", [&] { return Orvak_ToString(source.Get(), nullptr); }, missing},
    };
    for (const Case& test : cases) {
        // Starts as true, so a call that never ran could not pass for a refusal.
        bool isDone = true;
        std::string error;
        // The last error is the calling thread's.
        CallFromAnotherThread([&] {
            isDone = test.call();
            error = Orvak_LastError();
        });
        EXPECT_FALSE(isDone) << test.what;
        EXPECT_EQ(error, test.error) << test.what;
    }
    // A null text gives the same answer as a text that was never interned.
    EXPECT_EQ(Orvak_GetStrId(nullptr), 0xFFFFu);

    // Values read through null pointers are null, and a proc's result may be left out.
    EXPECT_TRUE(Orvak_CallProc(source.Get(), nullptr, nullptr, 0, nullptr));
    OrvakValue result;
    ASSERT_TRUE(Orvak_Length(nullptr, result.Get()));
    EXPECT_EQ(OrvakValue_GetNum(result.Get()), 0.0f);
}

}  // namespace
}  // namespace orvak::server
