#include "server/builtins/icons/icon_store.h"

#include <gtest/gtest.h>

#include "icons/formats/icon_files.h"
#include "server/model/world.h"
#include "support/pictures.h"
#include "support/test_server.h"
#include "utils/resources/rsc_table.h"

namespace orvak::server {
namespace {

using namespace orvak::test;

TEST(IconStore, IconsMadeInCodeAreStoredAsRecipesOrPixelsThatOthersCanDecode) {
    TestServer server;
    server.folder.Write("game/start.png", AsText(*writePixels(IconType::kPng, Draw("RG/B."))));
    server.Start(R"(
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

    RscTable& resources = *world.resources;
    const ResourceId recipe = resources.MainCount();
    const ResourceId pixels = recipe + 1;
    ASSERT_EQ(resources.GetCount(), pixels + 1);
    EXPECT_EQ(resources.GetFile(recipe)->type, RscType::kIconOperations);
    EXPECT_EQ(Icons().IconSize(recipe), (PixelSize{3, 2}));
    EXPECT_EQ(ShowByPillow(*resources.ReadContents(Icons().GetConvertedResource(recipe))), "BR./.G.");
    EXPECT_EQ(Icons().GetConvertedResource(pixels), pixels);
    EXPECT_EQ(ShowByPillow(*resources.ReadContents(pixels)), "BR./.GW");
}

}  // namespace
}  // namespace orvak::server
