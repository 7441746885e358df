#include <gmock/gmock.h>

#include <algorithm>
#include <vector>

#include "client_fixture.h"

// The client's tick: the world's clock that animations run by.

namespace orvak::test {
namespace {

using namespace std::chrono_literals;

using ClientTick = ClientTest;

TEST_F(ClientTick, TheWorldsClockIsTheTimeThatPassedHoweverOftenTheFrontEndTicks) {
    front.TickClient();
    const float start = Core().world.time;
    for (int i = 0; i < 50; ++i) front.TickClient();
    EXPECT_FLOAT_EQ(Core().world.time, start) << "no time passed";

    manual.Advance(2500ms);
    for (int i = 0; i < 50; ++i) front.TickClient();
    EXPECT_NEAR(Core().world.time - start, 25.0f, 0.01f) << "in tenths of a second";

    // A cleared client starts its clock again.
    front.ClearClient();
    manual.Advance(300ms);
    front.TickClient();
    EXPECT_NEAR(Core().world.time, 3.0f, 0.01f);
}

// Each tick draws what the ticks before it changed, and then moves the missiles: a missile launched before the first
// tick is drawn at its start then, each of its four steps at the tick after it, and the tick after the fourth shows it
// landed.
TEST_F(ClientTick, AMissilesStepIsDrawnAtTheNextTick) {
    client::ClientWorld& world = Core().world;
    world.mapWidth = world.mapHeight = 20;
    world.ResizeWindowStorage(15, 15, false);
    world.MoveViewWindow(0, 0, 0);
    front.TickClient();
    front.events.clear();
    ASSERT_NE(world.CreateMissile(1, 2, 2, Cid::Null(), 5, 2), nullptr);
    std::vector<size_t> drawnAt;
    for (size_t tick = 1; tick <= 6; ++tick) {
        front.TickClient();
        if (std::ranges::count(front.events, "redraw") != 0) drawnAt.push_back(tick);
        front.events.clear();
    }
    EXPECT_EQ(world.MissileCount(), 0u);
    EXPECT_THAT(drawnAt, testing::ElementsAre(1, 2, 3, 4, 5));
}

}  // namespace
}  // namespace orvak::test
