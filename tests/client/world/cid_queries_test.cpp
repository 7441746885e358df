#include <gtest/gtest.h>

#include "client/world/cid_queries.h"

namespace orvak::client {
namespace {

TEST(CidQueries, ReferenceTextsReadBackForTheTagsAPlayerMayType) {
    EXPECT_EQ(RefTextToCid("[0x2000005]"), MakeObjCid(5));
    EXPECT_EQ(RefTextToCid("[0x3000007] and more"), MakeMobCid(7));
    EXPECT_EQ(RefTextToCid("[0x5000005]"), std::nullopt);
    EXPECT_EQ(RefTextToCid("[0x2000005"), std::nullopt);
    EXPECT_EQ(RefTextToCid("0x2000005]"), std::nullopt);

    ClientWorld world;
    EXPECT_EQ(CidToRef(world, MakeObjCid(5)), "[0x2000005]");
    EXPECT_EQ(CidToRef(world, MakeObjCid(0x1000001)), "[0x201000001]");
    EXPECT_EQ(CidToRef(world, MakeMobCid(kNoClientId)), "null");
}

TEST(CidQueries, TurfsByCoordinatesAndByIndexAreEqualWhenTheyNameOneTile) {
    ClientWorld world;
    world.mapWidth = 10;
    world.mapHeight = 4;
    world.MoveViewWindow(0, 0, 0);
    EXPECT_TRUE(CidsEqual(world, MakeTurfCid(3, 2), MakeTurfIndexCid(2 * 10 + 3)));
    EXPECT_FALSE(CidsEqual(world, MakeTurfCid(3, 2), MakeMobCid(23)));
    EXPECT_EQ(MakeTurfCidForCoords(world, 3, 2, 1), MakeTurfIndexCid((1 * 4 + 2) * 10 + 3));
    EXPECT_EQ(CidToRef(world, MakeTurfCid(3, 2)), "[0x1000017]");
}

TEST(CidQueries, NamesComeFromTheAppearanceOrItsFallbackWhileItIsAPlaceholder) {
    ClientWorld world;
    ClientAppearance* rat = world.Appearances().Create(1, 0);
    rat->name = "rat";
    rat->states = {};
    world.SetMovableAppearance(MovableKind::kMob, 4, 0, 1);
    world.tick = 1;
    world.SetMovableAppearance(MovableKind::kMob, 4, 0, 2);
    EXPECT_EQ(ClientGetCidName(world, MakeMobCid(4)), "rat");
    EXPECT_TRUE(IsMobUndefined(world, 4));
    EXPECT_FALSE(IsMobUndefined(world, kNoClientId));
}

}  // namespace
}  // namespace orvak::client
