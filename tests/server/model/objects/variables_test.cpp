/*
 * Checks how variables are stored and found: defaults come from the type, an object's own values
 * from its slots, and shared variables from one common place. Each test declares its variables on
 * a type first and then works on objects of that type or of one derived from it. Watchers and the
 * list of names for each world version build on the same declarations.
 */
#include "server/model/objects/variables.h"

#include <gmock/gmock.h>

#include <string>

#include "server/model/objects/var_watchers.h"
#include "server/model/values/strings.h"
#include "server/model/world/turfs.h"
#include "support/test_world.h"

namespace orvak::server {
namespace {

constexpr auto Number = MakeNumberValue;

class Variables : public testing::Test, protected test::TestWorld {};

TEST_F(Variables, StartFromTheTypeAndTakeRoomOnlyOnceWritten) {
    const TypeId child = AddType("/datum/child", datum);
    const StringId first = DeclareVar(datum, "first", Number(1));
    const StringId second = DeclareVar(datum, "second", Number(2));
    DeclareVar(datum, "never", Number(3));
    // The override changes the default for child alone; the parent type still gives 2 below.
    OverrideVar(child, "second", Number(20));
    const OwnedValue early = New(child);
    const OwnedValue late = New(child);

    SetObjVar(early.Get(), first, Number(10));
    SetObjVar(late.Get(), second, Number(21));
    EXPECT_EQ(GetVarValue(early.Get(), first), Number(10));
    EXPECT_EQ(GetVarValue(early.Get(), second), Number(20));
    EXPECT_EQ(GetVarValue(late.Get(), first), Number(1));
    EXPECT_EQ(GetVarValue(late.Get(), second), Number(21));
    // The initial value stays at the type's 20 after the object's own has become 21.
    EXPECT_EQ(GetInitialVarValue(late.Get(), second).Get(), Number(20));
    EXPECT_EQ(GetVarValue(New(datum).Get(), second), Number(2));
    // Of three declared variables two have been written, one through each object. late has room
    // for both, though it wrote just one itself, and none for the third.
    EXPECT_EQ(GetObject(late.Get())->slotCount, 2u);
}

TEST_F(Variables, SharedOnesHaveOneValue) {
    const StringId shared = DeclareVar(atom, "shared", Number(1), VarFlag::kGlobal);
    // The obj is gone after this line, yet the value stays, and a turf reads it because both types
    // derive from atom.
    EXPECT_TRUE(SetObjVar(New(obj).Get(), shared, Number(5)));
    EXPECT_EQ(GetVarValue(Turf(0, 0), shared), Number(5));
}

TEST_F(Variables, OfATurfGoWithItsType) {
    const TypeId floor = AddType("/turf/floor", turf);
    const StringId owner = DeclareVar(floor, "owner");
    SetTurfType(kNullValue, floor, Turf(1, 1));
    // The turf's variable holds the only reference to this datum, so the live count tells whether
    // the variable was cleared.
    SetObjVar(Turf(1, 1), owner, New(datum).Get());
    EXPECT_EQ(world.datums.LiveCount(), 1u);

    // Setting the type a turf already has still resets its variables.
    SetTurfType(kNullValue, floor, Turf(1, 1));
    EXPECT_EQ(GetVarValue(Turf(1, 1), owner), kNullValue);
    EXPECT_EQ(world.datums.LiveCount(), 0u);
}

TEST_F(Variables, AreWatched) {
    // Static, so that lambdas without captures can reach it. It is cleared first because it
    // outlives one run of the test.
    static std::string heard;
    heard.clear();
    const StringId watched = DeclareVar(datum, "watched");
    const StringId other = DeclareVar(datum, "other");
    OwnedValue thing = New(datum);
    AddVarWatcher(*GetObject(thing.Get()), {.var = watched, .onChange = [](Value, StringId) { heard += "one "; }});
    // Without a var this watcher hears each change, and its onRemoval runs when the object goes.
    AddVarWatcher(*GetObject(thing.Get()), {.onChange = [](Value, StringId) { heard += "any "; },
                                            .onRemoval = [](Value, StringId) { heard += "gone"; }});

    SetObjVar(thing.Get(), watched, Number(1));
    SetObjVar(thing.Get(), other, Number(1));
    // Just the watcher for this variable is removed. The next write adds one "any", giving three
    // of them in all.
    RemoveWatchers(*GetObject(thing.Get()), {.var = watched});
    SetObjVar(thing.Get(), watched, Number(2));
    // Dropping the last reference destroys the datum, which adds "gone".
    thing = {};
    EXPECT_EQ(heard, "one any any any gone");
}

TEST_F(Variables, AreListedByVersion) {
    // These two account for the 2 in the mob counts, so a kTmp variable is listed too.
    const StringId own = DeclareVar(mob, "own");
    const StringId temporary = DeclareVar(mob, "temporary", kNullValue, VarFlag::kTmp);
    const OwnedValue someMob = New(mob);
    const OwnedValue someObj = New(obj);
    const struct {
        Value object;
        uint32_t version;
        size_t count;
    } cases[] = {
        {someMob.Get(), 515, 2 + 48 + 29},     {someMob.Get(), 447, 2 + 30 + 13}, {someMob.Get(), 310, 2 + 22 + 9},
        {someObj.Get(), 512, 19 + 46},         {Turf(0, 0), 509, 4 + 44},         {kWorldValue, 502, 36},
        {{ValueTag::kClient, 0}, 509, 43 + 4},
    };
    for (const auto& [object, version, count] : cases) {
        // The version decides which built-in names exist, so it has to be set before the names are
        // collected. For the same mob, 515 gives 79 names, 447 gives 45 and 310 gives 33. The last
        // case leaves 509 in place for the checks after the loop.
        world.header.format.worldVersion = version;
        EXPECT_EQ(CollectVarNames(object).size(), count) << version;
    }
    EXPECT_EQ(CollectVarNames(someMob.Get()).front(), own);

    EXPECT_TRUE(IsPlainTypeVar(someMob.Get(), own));
    EXPECT_TRUE(IsPlainTypeVar(someMob.Get(), FixedName::kName));
    // Declared and built-in names can both fail to be plain: here a kTmp variable, the location, a
    // step size and the filters.
    for (const StringId name :
         std::initializer_list<StringId>{temporary, FixedName::kLoc, FixedName::kPixelStepSize, FixedName::kFilters}) {
        EXPECT_FALSE(IsPlainTypeVar(someMob.Get(), name)) << StringText(name);
    }
}

}  // namespace
}  // namespace orvak::server
