/*
 * Checks how icons edited by a script end up in the world's resource table, and which of them get
 * a resource entry with a time of use. A shared helper runs a world that stores one icon twice,
 * and the tests then look at the two resources through the global world and Icons().
 */
#include "server/builtins/icons/icon_store.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "icons/formats/icon_files.h"
#include "server/model/world/world.h"
#include "support/pictures.h"
#include "support/test_server.h"
#include "utils/resources/rsc_table.h"

namespace orvak::server {
namespace {

using namespace orvak::test;

/// Runs a world that stores an icon made in code first as a recipe, then as pixels, the resource of which it gives.
void StoreAsRecipeThenPixels(TestServer& server, std::string_view settings, ResourceId& pixels) {
    server.folder.Write("game/start.png", AsText(*writePixels(IconType::kPng, Draw("RG/B."))));
    // The picture "RG/B." turned clockwise is "BR/.G", and the crop widens it to "BR./.G.".
    // DrawBox counts y from the bottom, so (3, 1) is the lower right pixel and gives "BR./.GW".
    // Repeating it changes no pixel but lengthens the list of operations, and the second store
    // then gives pixels.
    server.Start(std::string(settings) + R"(
/world/New()
	var/obj/holder = new
	var/icon/I = new('start.png')
	I.Turn(90)
	I.Crop(1, 1, 3, 2)
	holder.icon = I.icon
	for(var/i = 1 to 30)
		I.DrawBox("#fff", 3, 1)
	holder.icon = I.icon
	world.log << "done"
)");
    ASSERT_TRUE(server.RunUntilLogHas("done")) << server.log;
    const RscTable& resources = *world.resources;
    const ResourceId recipe = resources.MainCount();
    ASSERT_EQ(resources.GetCount(), recipe + 2);
    EXPECT_EQ(resources.GetFile(recipe)->type, RscType::kIconOperations);
    EXPECT_EQ(resources.GetFile(recipe + 1)->type, RscType::kIcon);
    // Handed back by reference, because the ASSERT macros need a function that returns void.
    pixels = recipe + 1;
}

TEST(IconStore, IconsMadeInCodeAreStoredAsRecipesOrPixelsThatOthersCanDecode) {
    TestServer server;
    ResourceId pixels = kNoId;
    ASSERT_NO_FATAL_FAILURE(StoreAsRecipeThenPixels(server, "", pixels));
    const ResourceId recipe = pixels - 1;
    RscTable& resources = *world.resources;
    EXPECT_EQ(Icons().IconSize(recipe), (PixelSize{3, 2}));
    EXPECT_EQ(ShowByPillow(*resources.ReadContents(Icons().GetConvertedResource(recipe))), "BR./.G.");
    EXPECT_EQ(Icons().GetConvertedResource(pixels), pixels);
    EXPECT_EQ(ShowByPillow(*resources.ReadContents(pixels)), "BR./.GW");
}

TEST(IconStore, NotesEachWriteOfAOneTileIconAsPixelsUntilTheWorldCloses) {
    const std::time_t before = std::time(nullptr);
    {
        TestServer server;
        ResourceId pixels = kNoId;
        ASSERT_NO_FATAL_FAILURE(StoreAsRecipeThenPixels(server, "", pixels));
        EXPECT_EQ(world.GetResourceEntry(pixels - 1), nullptr);
        ResourceEntry* entry = world.GetResourceEntry(pixels);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->resource, pixels);
        EXPECT_GE(entry->useTime, before);
        EXPECT_LE(entry->useTime, std::time(nullptr));

        // Set back to zero so that a new time can only come from the Store below, which finds the
        // same pixels and gives the same id.
        entry->useTime = 0;
        IconRecord same(pixels);
        same.EditPixels();
        ASSERT_EQ(Icons().Store(same), pixels);
        EXPECT_GE(world.GetResourceEntry(pixels)->useTime, before);
    }
    EXPECT_TRUE(world.resourceEntries.empty());
}

TEST(IconStore, LeavesIconsOfSeveralTilesUnnoted) {
    TestServer server;
    ResourceId pixels = kNoId;
    // With tiles of one pixel, the 3 by 2 icon covers six of them.
    ASSERT_NO_FATAL_FAILURE(
        StoreAsRecipeThenPixels(server, "/world\n\tmap_format = TILED_ICON_MAP\n\ticon_size = 1\n", pixels));
    EXPECT_TRUE(world.resourceEntries.empty());
}

}  // namespace
}  // namespace orvak::server
