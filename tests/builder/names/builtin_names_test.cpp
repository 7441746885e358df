/*
 * Compiles small sources and checks what the use of built-in names leaves in the world database:
 * flags, settings and the versions that the world needs. Two further tests go below the source
 * level. One looks up the vars of the shared table through `UseBuiltin`, and the other asks
 * `BuiltinVarDefault` for default values on given types. Where a test compiles twice, it does so
 * in one project and reads both results through one reference to its database, so what the first
 * compile set must not show after the second.
 */
#include <gtest/gtest.h>

#include <utility>

#include "builder/database/world_database.h"
#include "builder/driver/compilation.h"
#include "builder/names/builtin_names.h"
#include "builder/names/fixed_name_symbols.h"
#include "builder/syntax/syntax_tree.h"
#include "builder/test_project.h"
#include "world_format/records/builtin_vars.h"

namespace orvak::builder {
namespace {

TEST(BuiltinNames, SetTheWorldFlagsOfTheirOwner) {
    test::TestProject project;
    const WorldDatabase& database = project.GetCompilation().database;
    // `Has` asks for any flag of the set and `HasAll` for all of them. An `/obj` proc that shares
    // its name with a mouse event must not set the flag, and reading `icon` must leave `kNoIcons`
    // clear.
    project.MustCompile("/obj/MouseEntered()\n/obj/proc/f()\n\treturn icon");
    EXPECT_FALSE(database.flags.Has({WorldFlag::kUsesMouseEntered, WorldFlag::kNoIcons, WorldFlag::kUsesCpu}));
    EXPECT_FALSE(database.settings.usesImport);

    // One client event together with one call sets all four marks. `MouseMove` sets its own flag
    // in the second set and `kUsesMouseEntered` too, while `Import` and the `world.cpu` in its
    // argument each leave their own.
    project.MustCompile("/client/MouseMove()\n\tImport(world.cpu)");
    EXPECT_TRUE(database.flags.HasAll({WorldFlag::kUsesMouseEntered, WorldFlag::kUsesCpu}));
    EXPECT_TRUE(database.secondFlags.Has(SecondWorldFlag::kUsesMouseMove));
    EXPECT_TRUE(database.settings.usesImport);
}

TEST(BuiltinNames, RaiseTheVersionsThatTheWorldNeeds) {
    test::TestProject project;
    const WorldDatabase& database = project.GetCompilation().database;
    project.MustCompile("/proc/f(list/L)\n\tL.RemoveAll(1)");
    EXPECT_EQ(database.format.minServerVersion, 515u);
    EXPECT_LT(database.format.minClientVersion, 513u);

    // The server version must fall below 515 again here, which shows that a compile works out both
    // versions afresh instead of keeping the highest ever seen.
    project.MustCompile("/proc/f(obj/O)\n\treturn O.render_source");
    EXPECT_LT(database.format.minServerVersion, 515u);
    EXPECT_EQ(database.format.minClientVersion, 513u);
}

TEST(BuiltinNames, FindEveryVarOfTheSharedTableUnderItsOwner) {
    test::TestProject project;
    project.MustCompile("/obj/thing");
    const Generation compile = project.Parts();
    // The search in the loop reads the pair it finds without comparing with the end, so each owner
    // named by a var of the shared table needs a row here.
    constexpr std::pair<VarOwner, BuiltinOwner> kOwners[] = {
        {VarOwner::kDatum, BuiltinOwner::kDatum}, {VarOwner::kAtom, BuiltinOwner::kAtom},
        {VarOwner::kTurf, BuiltinOwner::kTurf},   {VarOwner::kMovable, BuiltinOwner::kMovable},
        {VarOwner::kMob, BuiltinOwner::kMob},     {VarOwner::kClient, BuiltinOwner::kClient},
        {VarOwner::kWorld, BuiltinOwner::kWorld}, {VarOwner::kSavefile, BuiltinOwner::kSavefile},
        {VarOwner::kList, BuiltinOwner::kList},
    };
    for (const BuiltinVar& var : BuiltinVars()) {
        if (var.traits.Has(VarTrait::kListedOnly)) continue;
        const char* text = kFixedNameTexts[var.name].data();
        // Symbols and fixed names must map onto each other both ways: the symbol made from a name
        // has to lead back to that same name.
        const Symbol symbol = SymbolOf(var.name);
        ASSERT_NE(symbol, Symbol::kNone) << text;
        EXPECT_EQ(FixedNameOf(symbol), var.name) << text;
        const BuiltinOwner owner =
            std::ranges::find(kOwners, var.owner, &std::pair<VarOwner, BuiltinOwner>::first)->second;
        const std::optional<AccessStep> step = UseBuiltin(compile, owner, symbol, NameKind::kVar);
        ASSERT_TRUE(step) << text;
        EXPECT_EQ(step->id, var.name) << text;
        EXPECT_EQ(step->flags.Has(VarFlag::kConst), var.traits.Has(VarTrait::kReadOnly)) << text;
        EXPECT_EQ(step->flags.Has(VarFlag::kList), var.traits.Has(VarTrait::kHoldsList)) << text;
        // All the lookups work on one database, so its version may already be higher because of an
        // earlier var. That is why this asks for at least the version of this var and not for an
        // equal one.
        EXPECT_GE(compile.database.format.minServerVersion, var.serverNeeds) << text;
    }
    // An image has the vars of a movable, but not those of movables alone.
    EXPECT_TRUE(UseBuiltin(compile, BuiltinOwner::kImage, Symbol::kVisContents, NameKind::kVar));
    EXPECT_FALSE(UseBuiltin(compile, BuiltinOwner::kImage, Symbol::kVisLocs, NameKind::kVar));
}

TEST(BuiltinNames, DefaultByNameAndByTheTypesOnTheWayUp) {
    test::TestProject project;
    project.MustCompile("");
    SyntaxTree& tree = project.GetCompilation().tree;
    const SyntaxNode& root = tree.root;
    // A case with `std::nullopt` expects that there is no default for the name on that type. The
    // same name may differ by type: `kLayer` is 3 on obj, 5 on image and 2 on turf, and has none
    // on datum.
    const struct {
        const SyntaxNode* type;
        Symbol name;
        std::optional<Value> value;
    } cases[] = {
        {tree.types.obj, Symbol::kLayer, MakeNumberValue(3)},
        {tree.types.image, Symbol::kLayer, MakeNumberValue(5)},
        {tree.types.turf, Symbol::kLayer, MakeNumberValue(2)},
        {tree.types.area, Symbol::kLuminosity, MakeNumberValue(1)},
        {tree.types.mob, Symbol::kDensity, MakeNumberValue(1)},
        {tree.types.world, Symbol::kFps, MakeNumberValue(10)},
        {tree.types.client, Symbol::kFps, MakeNumberValue(0)},
        {tree.types.atom, Symbol::kPlane, MakeNumberValue(-32767)},
        {tree.types.atom, Symbol::kGender, Value{ValueTag::kString, FixedName::kNeuter}},
        {tree.types.atom, Symbol::kIconState, kEmptyTextValue},
        {tree.types.datum, Symbol::kLayer, std::nullopt},
        {&root, Symbol::kTickLag, std::nullopt},
        {tree.types.atom, Symbol::kName, std::nullopt},
    };
    for (const auto& [type, name, value] : cases) {
        ASSERT_NE(type, nullptr);
        const std::optional<Value> found = BuiltinVarDefault(tree, *type, name);
        // This has to be an assertion that stops the test, since `found` is dereferenced below on
        // the strength of `value` alone.
        ASSERT_EQ(found.has_value(), value.has_value()) << ToUnderlying(name);
        if (value) {
            EXPECT_TRUE(found->tag == value->tag && found->datum == value->datum) << ToUnderlying(name);
        }
    }
}

}  // namespace
}  // namespace orvak::builder
