/*
 * Checks the table of built-in vars from three sides: its rows, the name lists that scripts see,
 * and the lookups by name or owner. The rows must agree with each other, because some lookups name
 * no owner. Lists and storing also depend on the world's version, so the tests ask on both sides
 * of the versions where an answer changes. A change to the table will usually need matching counts
 * or orders here.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>

#include "world_format/records/builtin_vars.h"

namespace orvak {
namespace {

using namespace fixed_names;

// A name may appear under several owners but just once under each. BuiltinVarStoring gets a name
// without an owner, so rows that share a name must not disagree on storage.
TEST(BuiltinVars, GiveEachNameOneDefaultAndOneStorage) {
    std::map<StringId, VarDefault> defaults;
    std::map<StringId, VarStorage> storages;
    std::set<std::pair<VarOwner, StringId>> seen;
    for (const BuiltinVar& var : BuiltinVars()) {
        EXPECT_TRUE(seen.insert({var.owner, var.name}).second) << kFixedNameTexts[var.name] << " twice";
        // try_emplace leaves an existing entry alone and reports false, so the first row with a
        // known default sets the value that later rows must match. Rows whose default is unknown
        // are passed over.
        if (var.initial.IsKnown() && !defaults.try_emplace(var.name, var.initial).second) {
            EXPECT_EQ(defaults[var.name], var.initial) << kFixedNameTexts[var.name];
        }
        // A storage equal to VarStorage{} states nothing and cannot conflict.
        if (var.storage != VarStorage{} && !storages.try_emplace(var.name, var.storage).second) {
            EXPECT_EQ(storages[var.name], var.storage) << kFixedNameTexts[var.name];
        }
    }
}

// The number of names that each list shows, from the version given on: a list's names are ordered by the version
// that first showed them, so a world sees the first of them.
TEST(BuiltinVars, ShowEachListCutToTheWorldsVersion) {
    const struct {
        VarList list;
        std::vector<std::pair<uint32_t, size_t>> counts;
    } cases[] = {
        {VarList::kAtom,
         {{513, 48},
          {512, 46},
          {511, 45},
          {509, 44},
          {508, 42},
          {501, 39},
          {500, 38},
          {494, 35},
          {482, 32},
          {455, 31},
          {318, 30},
          {311, 25},
          {0, 22}}},
        {VarList::kTurf, {{513, 7}, {512, 6}, {0, 4}}},
        {VarList::kObj, {{514, 21}, {513, 20}, {512, 19}, {490, 17}, {318, 7}, {0, 6}}},
        {VarList::kMob, {{514, 29}, {513, 28}, {512, 27}, {490, 25}, {448, 15}, {318, 13}, {311, 12}, {0, 9}}},
        {VarList::kClient, {{512, 47}, {511, 46}, {509, 43}, {490, 37}, {487, 36}, {480, 35}, {0, 18}}},
        {VarList::kImage, {{512, 9}, {490, 8}, {318, 7}, {0, 6}}},
        {VarList::kWorld,
         {{512, 38}, {510, 37}, {502, 36}, {490, 35}, {455, 34}, {432, 32}, {400, 31}, {341, 30}, {0, 29}}},
        {VarList::kDatum, {{0, 4}}},
        {VarList::kSavefile, {{0, 4}}},
        {VarList::kList, {{0, 1}}},
    };
    for (const auto& [list, counts] : cases) {
        for (const auto& [version, count] : counts) {
            EXPECT_EQ(ListedVarNames(list, version).size(), count) << ToUnderlying(list) << " at " << version;
            if (version > 0) {
                // The version just before must show fewer names, which proves that the list grows
                // exactly here. Turfs, for example, have 7 names at 513 and must have fewer than 7
                // at 512.
                EXPECT_LT(ListedVarNames(list, version - 1).size(), count) << ToUnderlying(list);
            }
        }
        // Nothing may be added after the newest version given, so a new var needs its own entry in
        // the table above.
        EXPECT_EQ(ListedVarNames(list, 600), ListedVarNames(list, counts.front().first)) << ToUnderlying(list);
    }
}

TEST(BuiltinVars, KeepTheOrderThatScriptsSee) {
    using Names = std::vector<StringId>;
    // Each list has its own order: a datum starts with kTag, but an atom starts with kType and has
    // kTag third.
    EXPECT_EQ(ListedVarNames(VarList::kDatum, 0), (Names{kTag, kType, kParentType, kVars}));
    EXPECT_EQ(ListedVarNames(VarList::kSavefile, 0), (Names{kCd, kName, kEof, kDir}));
    EXPECT_EQ(ListedVarNames(VarList::kObj, 318),
              (Names{kAnimateMovement, kLoc, kX, kY, kZ, kScreenLoc, kPixelStepSize}));
    // A mob shows its own vars among those of movables, and two of those only from 448 on.
    EXPECT_EQ(ListedVarNames(VarList::kMob, 448),
              (Names{kLoc, kX, kY, kZ, kSight, kClient, kGroup, kCkey, kKey, kSeeInDark, kSeeInvisible, kSeeInfrared,
                     kPixelStepSize, kAnimateMovement, kScreenLoc}));
    const Names atoms = ListedVarNames(VarList::kAtom, 311);
    EXPECT_EQ(Names(atoms.begin(), atoms.begin() + 3), (Names{kType, kParentType, kTag}));
    EXPECT_EQ(Names(atoms.end() - 3, atoms.end()), (Names{kVerbs, kVars, kContents}));
}

TEST(BuiltinVars, StoreByNameAndVersion) {
    // Pairs of neighbouring versions mark a change: kPixelStepSize is saved up to 489 and
    // temporary from 490 on, while kAppearance has no answer before 508.
    const struct {
        StringId name;
        uint32_t version;
        std::optional<VarStoring> storing;
    } cases[] = {
        {kType, 0, VarStoring::kTypeWide},
        {kName, 0, VarStoring::kSaved},
        {kCd, 0, VarStoring::kSaved},
        {kLoc, 0, VarStoring::kTemporary},
        {kPixelStepSize, 489, VarStoring::kSaved},
        {kPixelStepSize, 490, VarStoring::kTemporary},
        {kAppearance, 507, std::nullopt},
        {kAppearance, 508, VarStoring::kTemporary},
        {kPixelW, 510, std::nullopt},
        {kPixelW, 511, VarStoring::kSaved},
        {kParticles, 514, VarStoring::kTemporary},
        {kMouseOpacity, 515, std::nullopt},
        {kNew, 515, std::nullopt},
    };
    for (const auto& [name, version, storing] : cases) {
        EXPECT_EQ(BuiltinVarStoring(name, version), storing) << kFixedNameTexts[name] << " at " << version;
    }
}

TEST(BuiltinVars, AreFoundByOwnerButListedOnlyRowsAreNot) {
    // ASSERT stops the test here on a null result, because the next line follows the pointer.
    ASSERT_NE(FindBuiltinVar(VarOwner::kAtom, kX), nullptr);
    EXPECT_TRUE(FindBuiltinVar(VarOwner::kAtom, kX)->traits.Has(VarTrait::kReadOnly));
    // The same name can have different traits under another owner: kX is read-only on an atom but
    // not on a movable.
    EXPECT_FALSE(FindBuiltinVar(VarOwner::kMovable, kX)->traits.Has(VarTrait::kReadOnly));
    EXPECT_EQ(FindBuiltinVar(VarOwner::kAtom, kType), nullptr);
    EXPECT_EQ(FindBuiltinVar(VarOwner::kAtom, kVisibility), nullptr);
    EXPECT_NE(FindBuiltinVar(VarOwner::kMovable, kVisLocs), nullptr);
    // The image flag narrows the search: kVisLocs disappears for images, while kVisContents is
    // still found.
    EXPECT_EQ(FindBuiltinVar(VarOwner::kMovable, kVisLocs, /*isImage=*/true), nullptr);
    EXPECT_NE(FindBuiltinVar(VarOwner::kMovable, kVisContents, /*isImage=*/true), nullptr);
}

}  // namespace
}  // namespace orvak
