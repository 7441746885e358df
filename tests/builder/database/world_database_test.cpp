/*
 * Checks the tables of the world database: how ids are given out, when equal entries share one,
 * and which texts and globals reach the written result. Most tests fill a table directly and
 * compare the returned ids, so the order of the Add calls matters. The last one goes through the
 * compiler to see the limit on globals reported at a source line.
 */
#include "builder/database/world_database.h"

#include <gmock/gmock.h>

#include <string>

#include "builder/test_project.h"

namespace orvak::builder {
namespace {

using testing::ElementsAre;

TEST(WorldDatabase, NoTableHandsOutTheIdThatMeansNone) {
    WorldDatabase database;
    // Adds entries until kNoId - 1 has been given out; the next id must then be kNoId + 1. The
    // final serial of 1'000'000 lies beyond those used in the loop, since a repeated entry would
    // return its old id instead of a new one.
    const auto expectSkip = [](auto add) {
        uint32_t id = 0;
        for (uint32_t serial = 0; id < kNoId - 1; ++serial) id = add(serial);
        EXPECT_EQ(add(1'000'000), kNoId + 1);
    };
    EXPECT_FALSE(database.NeedsLargeWorld());
    expectSkip([&](uint32_t) { return database.procs.Reserve(); });
    EXPECT_TRUE(database.NeedsLargeWorld());
    expectSkip([&](uint32_t n) { return database.strings.Add(std::to_string(n)); });
    expectSkip([&](uint32_t n) { return database.idArrays.Add({n}); });
    expectSkip([&](uint32_t n) { return database.mapPops.Add({MakeRawValue(n, ValueTag::kObjType)}); });
    // The loop above added {7} as its eighth entry, so the same array gives id 7 again.
    EXPECT_EQ(database.idArrays.Add({7}), 7u);
    EXPECT_EQ(database.idArrays.Get(kNoId), nullptr);
}

TEST(WorldDatabase, NewIdsGoAroundThoseReservedEarlier) {
    WorldDatabase database;
    EXPECT_TRUE(database.procs.ReserveAt(1));
    EXPECT_FALSE(database.procs.ReserveAt(1));
    // Reserved but not yet filled, so there is no record to return.
    EXPECT_EQ(database.GetProc(1), nullptr);
    EXPECT_EQ(database.AddProc({.code = 5}), 0u);
    EXPECT_EQ(database.AddProc({.code = 6}), 2u);
    // Equal to the record added first, so it shares id 0.
    EXPECT_EQ(database.AddProc({.code = 5}), 0u);
}

TEST(WorldDatabase, OnlyTextsInUseAreWritten) {
    StringTable strings;
    EXPECT_EQ(strings.Add("male"), StringId{FixedName::kMale});
    const uint32_t sizeBefore = strings.StorageSize();
    const StringId text = strings.Add("passing");
    EXPECT_EQ(text, kFixedNameCount);
    // An unused text adds 1 to the storage, not its length.
    EXPECT_EQ(strings.StorageSize(), sizeBefore + 1);

    strings.MarkUsed(text);
    EXPECT_EQ(strings.WrittenText(text), "passing");
    strings.Release(text);
    EXPECT_EQ(strings.WrittenText(text), "");
    // Releasing did not give up the id, and kAlways keeps the text written through the next
    // Release.
    EXPECT_EQ(strings.Add("passing", Keep::kAlways), text);
    strings.Release(text);
    EXPECT_EQ(strings.WrittenText(text), "passing");
}

TEST(WorldDatabase, GlobalsNeverShareADefinition) {
    WorldDatabase database;
    EXPECT_EQ(database.AddVarDef({.name = FixedName::kX}), 0u);
    EXPECT_EQ(database.AddVarDef({.name = FixedName::kX}), 0u);
    EXPECT_EQ(database.AddVarDef({.name = FixedName::kX, .isGlobal = true}), 1u);
    EXPECT_EQ(database.AddVarDef({.name = FixedName::kX, .isGlobal = true}), 2u);
    database.AddVarDef({.name = FixedName::kVars, .isGlobal = true, .isConst = true});
    database.AddVarDef({.name = FixedName::kY, .isGlobal = true, .isConst = true});
    // The list holds pairs of a variable id and its flags: 1 for a plain global, 3 for a constant
    // one. The two globals named kX appear as 1 and 2, kY as 4, and the one named kVars, id 3, is
    // left out.
    EXPECT_THAT(database.BuildGlobalVarList(), ElementsAre(1, 1, 2, 1, 4, 3));
}

TEST(WorldDatabase, PopsIgnoreTheOrderOfEditsAndKeepTheLastOfTwo) {
    MapPopTable pops;
    const Value type = MakeRawValue(3, ValueTag::kObjType);
    const KeyedValue dir{FixedName::kDir, MakeNumberValue(4)};
    const KeyedValue layer{FixedName::kLayer, MakeNumberValue(7)};
    const MapPopId id = pops.Add({type, {layer, dir}});
    // Sorting the edits and letting the later dir replace the earlier one gives the same set as
    // the first pop.
    EXPECT_EQ(pops.Add({type, {{FixedName::kDir, MakeNumberValue(1)}, dir, layer}}), id);
    EXPECT_NE(pops.SetTemporary(*pops.Get(id)), id);
    // The temporary copy has its own id and must not be what a search for the plain pop finds.
    EXPECT_EQ(pops.Find({type, {dir, layer}}), id);
}

TEST(WorldDatabase, AConstructionIsFoundBeforeItsSourcePosition) {
    const Value list = MakeOperationMarker(Opcode::kList);
    const Value line = MakeOperationMarker(Opcode::kDbgLine);
    const Value file = MakeOperationMarker(Opcode::kDbgFile);
    EXPECT_EQ(ConstantListOpIndex(ConstantList{kNullValue, list}), 1u);
    // The file and line markers at the end are passed over, so the index is that of the kList
    // marker.
    EXPECT_EQ(ConstantListOpIndex(ConstantList{kNullValue, list, kNullValue, file, kNullValue, line}), 1u);
    EXPECT_FALSE(ReadConstruction(ConstantList{kNullValue, line}));
    EXPECT_FALSE(ReadConstruction({}));
}

TEST(WorldDatabase, AGlobalPastTheListsLimitIsRefusedWhereItIsDeclared) {
    const auto globals = [](size_t count) {
        std::string source;
        for (size_t n = 0; n < count; ++n) source += "var/global/g" + std::to_string(n) + "\n";
        return source;
    };
    test::TestProject project;
    project.MustCompile("");
    // The built-in library's own globals share the list.
    const size_t room = kMaxGlobalVars - project.Database().globalVarCount;
    project.MustCompile(globals(room));
    // Two words for each global.
    EXPECT_EQ(project.Database().GetIdArray(project.Database().globalVarList).size(), 2 * kMaxGlobalVars);

    EXPECT_FALSE(project.Compile(globals(room + 2)));
    EXPECT_EQ(project.output, "game.qxe:" + std::to_string(room + 1) + ":error: g" + std::to_string(room) +
                                  ": maximum number of global variables (32767) exceeded\n");
}

}  // namespace
}  // namespace orvak::builder
