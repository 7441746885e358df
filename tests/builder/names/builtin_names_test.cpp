#include <gtest/gtest.h>

#include "builder/database/world_database.h"
#include "builder/test_project.h"

namespace orvak::builder {
namespace {

TEST(BuiltinNames, SetTheWorldFlagsOfTheirOwner) {
    test::TestProject project;
    project.MustCompile("/obj/MouseEntered()\n/obj/proc/f()\n\treturn icon");
    EXPECT_FALSE(Database().flags.Has({WorldFlag::kUsesMouseEntered, WorldFlag::kNoIcons, WorldFlag::kUsesCpu}));
    EXPECT_FALSE(Database().settings.usesImport);

    project.MustCompile("/client/MouseMove()\n\tImport(world.cpu)");
    EXPECT_TRUE(Database().flags.HasAll({WorldFlag::kUsesMouseEntered, WorldFlag::kUsesCpu}));
    EXPECT_TRUE(Database().secondFlags.Has(SecondWorldFlag::kUsesMouseMove));
    EXPECT_TRUE(Database().settings.usesImport);
}

TEST(BuiltinNames, RaiseTheVersionsThatTheWorldNeeds) {
    test::TestProject project;
    project.MustCompile("/proc/f(list/L)\n\tL.RemoveAll(1)");
    EXPECT_EQ(Database().format.minServerVersion, 515u);
    EXPECT_LT(Database().format.minClientVersion, 513u);

    project.MustCompile("/proc/f(obj/O)\n\treturn O.render_source");
    EXPECT_LT(Database().format.minServerVersion, 515u);
    EXPECT_EQ(Database().format.minClientVersion, 513u);
}

}  // namespace
}  // namespace orvak::builder
