#include <gmock/gmock.h>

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

}  // namespace
}  // namespace orvak::test
