/*
 * Checks how images, known by their ids, are kept in one list for each atom and move between
 * lists. ShowImage makes or changes an image; one whose atom does not exist is parked until
 * AttachParkedImages finds the atom. For a world at version 515 this happens at once, while at 509
 * changes and deletions wait for RunImageSync.
 */
#include <gtest/gtest.h>

#include <vector>

#include "client/world/client_world.h"
#include "support/debug_recorder.h"

namespace orvak::client {
namespace {

/// A world of a server that shows its images at once.
struct CurrentWorld : ClientWorld {
    CurrentWorld() { server.version = 515; }
};

TEST(Images, AnImageOfAnUnknownAtomWaitsAndJoinsItsListInTheOrderOfCreation) {
    CurrentWorld world;
    world.ShowImage(7, 1, MakeMobCid(3), true);
    world.ShowImage(4, 1, MakeMobCid(3), true);
    // The parked list runs from the newest image to the oldest, the reverse of an atom's own list.
    EXPECT_EQ(world.ImagesOn(world.ParkedImages()), (std::vector<uint32_t>{4, 7}));

    world.CreateMovable(MovableKind::kMob, 3, 0);
    world.ShowImage(9, 2, MakeMobCid(3), true);
    world.AttachParkedImages();
    // Image 9 was on the mob first, yet comes last: the order follows creation, not ids or the
    // time of joining.
    EXPECT_EQ(world.ImagesOn(world.GetMob(3)->imageHead), (std::vector<uint32_t>{7, 4, 9}));
    EXPECT_EQ(world.ParkedImages(), kNoClientId);
    EXPECT_EQ(world.GetImage(4)->location, MakeMobCid(3));
}

TEST(Images, ImagesOfADeletedAtomWaitForItAndDeletedImagesLeaveTheirList) {
    CurrentWorld world;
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
    // With false as its last argument ShowImage only changes images that exist, so the unknown id
    // 3 gives null.
    EXPECT_EQ(world.ShowImage(3, 5, MakeObjCid(2), false), nullptr);
}

TEST(Images, AnImageOnATurfByItsPlaceKeepsItsTileWhenTheMapGrows) {
    CurrentWorld world;
    world.SetMapSize(10, 10);
    world.ShowImage(1, 5, MakeTurfIndexCid(2 * 10 + 3), true);
    world.ShowImage(2, 5, MakeTurfIndexCid(9), true);
    world.SetMapSize(20, 10);
    // Index 23 is tile (3, 2) at width 10. At width 20 the same tile has index 43, so the stored
    // index has to be worked out again.
    EXPECT_EQ(world.GetImage(1)->pendingLocation, MakeTurfIndexCid(2 * 20 + 3));
    world.SetMapSize(5, 10);
    // Index 9 is column 9 of row 0, which a map 5 wide no longer has, so the place is cleared
    // instead of wrapping into another row.
    EXPECT_EQ(world.GetImage(2)->pendingLocation, Cid::Null());
}

TEST(Images, AnOlderWorldsImageChangesWaitForTheSync) {
    ClientWorld world;
    world.server.version = 509;
    world.CreateMovable(MovableKind::kMob, 3, 0);
    world.CreateMovable(MovableKind::kObj, 2, 0);
    ClientImage* image = world.ShowImage(1, 5, MakeMobCid(3), true);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(world.GetMob(3)->imageHead, kNoClientId);
    // The mob is known, so the image is not parked either; until the sync it is on no list at all.
    EXPECT_EQ(world.ParkedImages(), kNoClientId);
    world.RunImageSync();
    EXPECT_EQ(world.ImagesOn(world.GetMob(3)->imageHead), std::vector<uint32_t>{1});
    EXPECT_EQ(image->appearance, 5u);

    // A change of look, of contents and of atom: all at the next sync, and not before.
    world.ShowImage(1, 6, MakeObjCid(2), false);
    world.SetImageContents(*image, {{2, 7}});
    EXPECT_EQ(image->appearance, 5u);
    EXPECT_TRUE(image->visContents.empty());
    EXPECT_EQ(world.ImagesOn(world.GetMob(3)->imageHead), std::vector<uint32_t>{1});
    world.RunImageSync();
    EXPECT_EQ(image->appearance, 6u);
    EXPECT_EQ(image->visContents.size(), 1u);
    EXPECT_EQ(world.GetMob(3)->imageHead, kNoClientId);
    EXPECT_EQ(world.ImagesOn(world.GetObj(2)->imageHead), std::vector<uint32_t>{1});

    world.DeleteImage(1);
    // Deletion is queued as well, so the image can still be found until the sync, which also takes
    // it off the obj's list.
    EXPECT_NE(world.GetImage(1), nullptr);
    world.RunImageSync();
    EXPECT_EQ(world.GetImage(1), nullptr);
    EXPECT_EQ(world.GetObj(2)->imageHead, kNoClientId);
}

TEST(Images, ABrokenSyncQueueIsReportedAndEveryWaitingImageSyncedAllTheSame) {
    test::DebugRecorder bugs;
    ClientWorld world;
    world.server.version = 509;
    world.CreateMovable(MovableKind::kMob, 3, 0);
    world.ShowImage(3, 5, MakeMobCid(3), true);
    world.ShowImage(4, 5, MakeMobCid(3), true);
    world.ShowImage(2, 5, MakeMobCid(3), true);
    // Erasing the image directly, without DeleteImage, leaves its id in the sync queue with
    // nothing behind it.
    world.Images().Erase(2);
    world.RunImageSync();
    EXPECT_EQ(bugs.Take(), "BUG: Image sync broken\n");
    EXPECT_EQ(world.ImagesOn(world.GetMob(3)->imageHead), (std::vector<uint32_t>{3, 4}));
    // A second sync is silent, so the broken queue was reset and is not reported again.
    world.RunImageSync();
    EXPECT_EQ(bugs.Take(), "");
}

}  // namespace
}  // namespace orvak::client
