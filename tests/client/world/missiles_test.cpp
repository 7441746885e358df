/*
 * Flies missiles over a 20 by 20 map and checks their direction, their position after each
 * StepMissiles call and the tick on which they are removed.
 */
#include <gtest/gtest.h>

#include "client/world/client_world.h"

namespace orvak::client {
namespace {

struct Flight : testing::Test {
    Flight() {
        world.mapWidth = world.mapHeight = 20;
        world.ResizeWindowStorage(15, 15, false);
        world.MoveViewWindow(0, 0, 0);
    }
    ClientWorld world;
};

TEST_F(Flight, AMissileFliesATileATickAndGoesWhenItArrives) {
    ClientMissile* missile = world.CreateMissile(1, 2, 2, Cid::Null(), 5, 2);
    ASSERT_NE(missile, nullptr);
    EXPECT_EQ(missile->dir, 4);
    // Three tiles take three ticks, from x = 2 to 5. The missile is still listed on the tick it
    // arrives and goes on the next one.
    for (int tick = 0; tick < 3; ++tick) world.StepMissiles();
    ASSERT_EQ(world.MissileCount(), 1u);
    EXPECT_FLOAT_EQ(world.Missiles()[0]->x, 5);
    world.StepMissiles();
    EXPECT_EQ(world.MissileCount(), 0u);
}

TEST_F(Flight, AMissileFlyingDiagonallyFacesTheCardinalDirectionThatAFourDirectionIconShows) {
    ASSERT_NE(world.CreateMissile(1, 2, 2, Cid::Null(), 5, 5), nullptr);
    world.StepMissiles();
    EXPECT_EQ(world.Missiles()[0]->dir, 5);
    EXPECT_EQ(world.Missiles()[0]->derivedDir, 4);
}

TEST_F(Flight, AMissileWhoseTargetIsGoneFliesToWhereItLastStood) {
    ClientMovable& rat = *world.CreateMovable(MovableKind::kMob, 3, 0);
    world.MoveMovable(rat, 2, 6, 0);
    // The tile given is the missile's own start, so direction 1 can only come from the mob's place
    // at (2, 6). One step with the mob and three without it cover the four tiles.
    world.CreateMissile(1, 2, 2, MakeMobCid(3), 2, 2);
    EXPECT_EQ(world.Missiles()[0]->dir, 1);
    world.StepMissiles();
    world.DeleteMovable(MovableKind::kMob, 3);
    for (int tick = 0; tick < 3; ++tick) world.StepMissiles();
    ASSERT_EQ(world.MissileCount(), 1u);
    EXPECT_FLOAT_EQ(world.Missiles()[0]->y, 6);
    world.StepMissiles();
    EXPECT_EQ(world.MissileCount(), 0u);
}

}  // namespace
}  // namespace orvak::client
