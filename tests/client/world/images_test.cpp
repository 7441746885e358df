#include <gtest/gtest.h>

#include <vector>

#include "client/world/client_world.h"

namespace orvak::client {
namespace {

TEST(Images, AnImageOfAnUnknownAtomWaitsAndJoinsItsListInTheOrderOfCreation) {
    ClientWorld world;
    world.ShowImage(7, 1, MakeMobCid(3), true);
    world.ShowImage(4, 1, MakeMobCid(3), true);
    EXPECT_EQ(world.ImagesOn(world.ParkedImages()), (std::vector<uint32_t>{4, 7}));

    world.CreateMovable(MovableKind::kMob, 3, 0);
    world.ShowImage(9, 2, MakeMobCid(3), true);
    world.AttachParkedImages();
    EXPECT_EQ(world.ImagesOn(world.GetMob(3)->imageHead), (std::vector<uint32_t>{7, 4, 9}));
    EXPECT_EQ(world.ParkedImages(), kNoClientId);
    EXPECT_EQ(world.GetImage(4)->location, MakeMobCid(3));
}

TEST(Images, ImagesOfADeletedAtomWaitForItAndDeletedImagesLeaveTheirList) {
    ClientWorld world;
    world.CreateMovable(MovableKind::kObj, 2, 0);
    world.ShowImage(1, 5, MakeObjCid(2), true);
    world.ShowImage(2, 5, MakeObjCid(2), true);
    world.DeleteImage(1);
    EXPECT_EQ(world.ImagesOn(world.GetObj(2)->imageHead), std::vector<uint32_t>{2});

    world.DeleteMovable(MovableKind::kObj, 2);
    EXPECT_EQ(world.ImagesOn(world.ParkedImages()), std::vector<uint32_t>{2});
    world.CreateMovable(MovableKind::kObj, 2, 0);
    world.AttachParkedImages();
    EXPECT_EQ(world.ImagesOn(world.GetObj(2)->imageHead), std::vector<uint32_t>{2});
    EXPECT_EQ(world.ShowImage(3, 5, MakeObjCid(2), false), nullptr);
}

TEST(Images, AnImageOnATurfByItsPlaceKeepsItsTileWhenTheMapGrows) {
    ClientWorld world;
    world.SetMapSize(10, 10);
    world.ShowImage(1, 5, MakeTurfIndexCid(2 * 10 + 3), true);
    world.ShowImage(2, 5, MakeTurfIndexCid(9), true);
    world.SetMapSize(20, 10);
    EXPECT_EQ(world.GetImage(1)->pendingLocation, MakeTurfIndexCid(2 * 20 + 3));
    world.SetMapSize(5, 10);
    EXPECT_EQ(world.GetImage(2)->pendingLocation, Cid::Null());
}

}  // namespace
}  // namespace orvak::client
