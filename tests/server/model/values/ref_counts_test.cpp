/*
 * Tests how references keep the records of a world alive and what the last release does, with a
 * fresh small world for each test. An OwnedValue holds a reference while it lives and a plain
 * Value holds none, so a Value taken from a temporary owner shows whether the record outlives its
 * last holder. Misuse of the counts arrives as text in reports.
 */
#include <gmock/gmock.h>

#include "server/model/objects/mob_links.h"
#include "server/model/objects/variables.h"
#include "server/model/tables/lists.h"
#include "server/model/tables/small_records.h"
#include "server/model/values/strings.h"
#include "support/test_world.h"

namespace orvak::server {
namespace {

using test::TestWorld;

class RefCounts : public testing::Test, protected TestWorld {};

TEST_F(RefCounts, LastReleaseDeletesAllButAreasAndMobsWithKeys) {
    for (const TypeId type : {datum, obj, mob, image}) {
        // The temporary owner dies at the end of this statement, so gone names a record whose last
        // reference has just been released.
        const Value gone = New(type).Get();
        EXPECT_FALSE(ValueRefExists(gone)) << type;
    }
    const Value lasting = New(area).Get();
    EXPECT_TRUE(ValueRefExists(lasting));

    OwnedValue player = New(mob);
    const MobId id = player->datum;
    SetMobKeyText(id, InternString("Ann Lee"));
    // The key keeps the mob after its only owner lets go; it is found under annlee, the form of
    // Ann Lee without capitals and space.
    player = {};
    EXPECT_EQ(FindMobByCkey(InternString("annlee")), id);
    EXPECT_EQ(reports, "");
}

TEST_F(RefCounts, NothingIsDeletedOrReportedWithoutAWorld) {
    world.isLoaded = false;
    const Value kept = New(obj).Get();
    ValueIncRef({ValueTag::kList, 99});
    EXPECT_TRUE(ValueRefExists(kept));
    EXPECT_EQ(reports, "");
}

TEST_F(RefCounts, FaultsAreReported) {
    // The report writes the tag in hexadecimal, so 30 appears as 1e. The release of pointer 5
    // below adds no line: six calls give five reports.
    ValueDecRef({TagFromByte(30), 7});
    ValueIncRef({ValueTag::kObjContents, 5});
    ValueDecRef({ValueTag::kPointer, 5});
    ValueDecRef({ValueTag::kList, kTempList});
    ValueIncRef({ValueTag::kSavefile, 9});
    ValueDecRef({ValueTag::kSavefile, 8});
    EXPECT_EQ(reports,
              "BUG: Bad ref (1e:7) in DecRefCount\nBUG: Bad ref (2:5) in IncRefCount\nBUG: Temp list dropped!\n"
              "BUG: Bad savefile in IncRefCount(9)\nBUG: Bad savefile in DecRefCount(8)\n");
    EXPECT_NE(GetListRecord(kTempList), nullptr);
}

TEST_F(RefCounts, APermanentTextOutlivesReleasesWithoutReferences) {
    // Code may hold a constant text without a reference of its own, so its releases can outnumber its references.
    const StringId text = InternPermanentString("kept");
    const Value value = MakeStringValue(text);
    // A low count makes the releases run past it: three use up the 3, the count starts again from
    // kPermanentStringCount, and two more leave it 2 below that.
    world.strings.Find(text)->refCount = 3;
    for (int release = 0; release < 5; ++release) ValueDecRef(value);
    EXPECT_EQ(world.strings.Find(text)->refCount, kPermanentStringCount - 2);
    EXPECT_EQ(GetRefCount(value), 0u);
    EXPECT_EQ(GetStringEntry(text).View(), "kept");
    EXPECT_EQ(reports, "");
}

TEST_F(RefCounts, ALongChainIsFreedWithoutDeepRecursion) {
    const StringId next = DeclareVar(datum, "following");
    OwnedValue head;
    for (int length = 0; length < 100000; ++length) {
        const OwnedValue link = New(datum);
        SetObjVar(link.Get(), next, head.Get());
        head = NewList({{link.Get()}});
    }
    // Each list holds a datum that holds the list before it, so this one release frees 200000
    // records. A nested call for each of them could overflow the stack.
    head = {};
    EXPECT_EQ(world.datums.LiveCount(), 0u);
    // The list that remains is the temp list of the world.
    EXPECT_EQ(world.lists.LiveCount(), 1u);
}

TEST_F(RefCounts, APointerHoldsItsTarget) {
    // The list's temporary owner is gone after this statement, so only the pointer keeps the list.
    OwnedValue pointer(NewPointerRecord(PointerKind::kListItem, NewList().Get(), MakeNumberValue(1)));
    EXPECT_EQ(world.lists.LiveCount(), 2u);
    pointer = {};
    EXPECT_EQ(world.lists.LiveCount(), 1u);
    EXPECT_EQ(world.pointers.LiveCount(), 0u);
}

TEST_F(RefCounts, ASavefileBufferHoldsItsFileWhileItIsReferenced) {
    struct File final : SavefileRecord {
        StringId Name() const override { return kNoId; }
        void OnLastRelease() noexcept override { isReleased = true; }
        bool isReleased = false;
    } file;
    file.refCount = 0;
    world.savefiles.Attach(3, file);
    {
        const OwnedValue buffer(AllocateSavefileBuf(3, InternString("/entry")));
        // The same file and path give the same buffer, and dropping this second owner leaves the
        // file held once.
        EXPECT_EQ(OwnedValue(AllocateSavefileBuf(3, InternString("/entry"))).Get(), buffer.Get());
        EXPECT_FALSE(file.isReleased);
        EXPECT_EQ(GetRefCount({ValueTag::kSavefile, 3}), 1u);
    }
    EXPECT_TRUE(file.isReleased);
    EXPECT_EQ(FindStringId("/entry"), kNoId);
    // The file is a local variable, so the world has to let go of it before the function returns.
    world.savefiles.Detach(3);
}

}  // namespace
}  // namespace orvak::server
