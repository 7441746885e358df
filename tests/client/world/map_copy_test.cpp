#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "client/recording_client.h"
#include "client/zalk_client_core.h"
#include "server/model/world/turfs.h"
#include "support/fresh_user.h"
#include "support/sockets.h"
#include "support/test_server.h"

// A guest's copy of the map, read from the world's own tables in the same process: every cell of the window has the
// turf appearance and the area that the world has there, after the login and after six steps east.

namespace orvak::test {
namespace {

constexpr int kMapWidth = 40;
constexpr int kMapHeight = 15;

/// Three kinds of turf, each with its own look, in two areas, in a pattern that no window repeats.
std::string MapText() {
    std::string text = R"("a" = (/turf/t0,/area/a0)
"b" = (/turf/t1,/area/a0)
"c" = (/turf/t2,/area/a1)
"d" = (/turf/t0,/area/a1)

(1,1,1) = {"
)";
    for (int row = 0; row < kMapHeight; ++row) {
        for (int column = 0; column < kMapWidth; ++column) text += "abcd"[(column * 7 + row * 3 + column / 5) % 4];
        text += "\n";
    }
    return text + "\"}\n";
}

constexpr const char* kWorld = R"(
#include "map.qxm"
/turf/t0
	icon_state = "zero"
/turf/t1
	icon_state = "one"
/turf/t2
	icon_state = "two"
/area/a0
/area/a1
	name = "far"
/world
	view = 4
/mob/Login()
	loc = locate(8, 7, 1)
	src << "in"
)";

/// Whether every cell of the client's window that lies on the map shows what the world has there.
testing::AssertionResult WindowMatchesWorld(client::ZalkClientCore& core) {
    client::ClientWorld& world = core.world;
    const client::ViewWindow& window = world.window;
    if (!world.windowPlaced || world.Grid().Width() == 0) return testing::AssertionFailure() << "no window";
    int compared = 0;
    for (int dx = 0; dx < world.Grid().Width(); ++dx) {
        for (int dy = 0; dy < world.Grid().Height(); ++dy) {
            const int x = window.originX + dx, y = window.originY + dy;
            if (x >= kMapWidth || y >= kMapHeight) continue;
            const server::MapCell* expected = server::GetTurfCellOfValue(server::GetTurfAt({x, y, window.z}));
            const client::MapCell* seen =
                world.GetMapCell(static_cast<uint16_t>(x), static_cast<uint16_t>(y), window.z);
            if (!expected || !seen) return testing::AssertionFailure() << "no cell at " << x << "," << y;
            if (seen->turf != expected->appearance || seen->area != expected->area) {
                return testing::AssertionFailure()
                       << "at " << x << "," << y << " the client has " << seen->turf << "/" << seen->area
                       << " and the world " << expected->appearance << "/" << expected->area;
            }
            ++compared;
        }
    }
    return testing::AssertionSuccess() << compared << " cells";
}

TEST(MapCopy, TheWindowShowsTheWorldsTurfsAndAreasAfterLoginAndAfterWalkingEast) {
    FreshUser user;
    TestServer server;
    server.folder.Write("game/map.qxm", MapText());
    server.Start(kWorld, {}, "0");
    ASSERT_NE(server.GetServerPort(), 0u) << server.log;

    RecordingClient front;
    client::ZalkClientCore& core = *front.Core();
    front.InitClient();
    front.GuestLogin();
    front.HandleLink("orvak://127.0.0.1:" + std::to_string(server.GetServerPort()));
    ASSERT_TRUE(PumpUntil([&] { return core.world.windowPlaced && !core.world.areaPassArmed; })) << front.debug;
    EXPECT_TRUE(WindowMatchesWorld(core));
    EXPECT_GE(core.world.Grid().Width() * core.world.Grid().Height(), 81);
    const uint16_t firstX = core.world.window.originX;

    for (int step = 0; step < 6; ++step) {
        const uint16_t before =
            core.world.GetMob(core.world.playerMob) ? core.world.GetMob(core.world.playerMob)->x : 0;
        ASSERT_TRUE(PumpUntil([&] { return front.GenMoveCommand(4); }));
        ASSERT_TRUE(PumpUntil([&] {
            const client::ClientMovable* mob = core.world.GetMob(core.world.playerMob);
            return mob && mob->x == before + 1 && !core.world.areaPassArmed;
        })) << front.debug
            << " mob " << core.world.playerMob << " at "
            << (core.world.GetMob(core.world.playerMob) ? core.world.GetMob(core.world.playerMob)->x : -1) << " before "
            << before << " state " << int(front.State());
    }
    EXPECT_GT(core.world.window.originX, firstX);
    EXPECT_TRUE(WindowMatchesWorld(core));
    front.CloseClient();
}

}  // namespace
}  // namespace orvak::test
