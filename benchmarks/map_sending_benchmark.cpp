// What sending the map costs each tick: a thousand players in the crowd of crowd_benchmark.py, whose two thousand
// mobs step every tick while a few of the players jump across the map. Prints the rows of the map-sending profile and
// the memory that each player takes.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "server/host/world_tick.h"
#include "server/model/world.h"
#include "server/players/map/map_profile.h"
#include "support/stand_in_player.h"
#include "support/test_server.h"
#include "utils/strings/text_functions.h"

namespace orvak::test {
namespace {

constexpr int kPlayers = 1000;
constexpr int kTicks = 20;

constexpr std::string_view kCrowd = R"(
/world
	maxx = 255
	maxy = 255
	loop_checks = 0

/turf/wall
	density = 1
	opacity = 1

var/list/crowd = list()

/world/New()
	for(var/turf/tile in world)
		if((tile.x % 12 == 0 && tile.y % 6) || (tile.y % 12 == 0 && tile.x % 6)) new /turf/wall(tile)
	while(crowd.len < 2000)
		var/turf/tile = locate(rand(1, 255), rand(1, 255), 1)
		if(!tile.density) crowd += new /mob(tile)
	spawn()
		while(1)
			for(var/mob/walker in crowd) step_rand(walker)
			for(var/client/player) if(prob(2)) player.mob.loc = locate(rand(1, 255), rand(1, 255), 1)
			sleep(1)

/mob/Login()
	..()
	while(!loc || loc.density) loc = locate(rand(1, 255), rand(1, 255), 1)
)";

double HeapMegabytes() {
    const struct mallinfo2 heap = mallinfo2();
    return static_cast<double>(heap.uordblks + heap.hblkhd) / (1024 * 1024);
}

void PrintRows(const server::SendMapsProfile& profile, std::string_view threads) {
    std::printf("\nworld.Profile(\"sendmaps\") with -map-threads %s, over %d ticks:\n", std::string(threads).c_str(),
                kTicks);
    for (const server::SendMapsProfile::Row& row : profile.rows) {
        const double value = row.isCount ? static_cast<double>(row.value)
                                         : static_cast<double>(row.value) / TimeLib::kTicksPerSecond * 1000;
        std::printf("  %-80s %12.3f %s %8u calls\n", row.fullName.c_str(), value, row.isCount ? "  " : "ms", row.calls);
    }
}

void CrowdOfPlayers(benchmark::State& state) {
    const std::string threads = std::to_string(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        TestServer host;
        host.Start(kCrowd, {"-map-threads", threads});
        server::ServerTick();
        const double before = HeapMegabytes();
        std::vector<std::unique_ptr<StandInPlayer>> players;
        for (int index = 0; index < kPlayers; ++index) {
            players.push_back(std::make_unique<StandInPlayer>());
            players.back()->LogIn(StrCat("player", std::to_string(index)));
        }
        // The first updates send whole windows; the figures are of the ticks after them.
        for (int tick = 0; tick < 3; ++tick) server::ServerTick();
        for (const auto& player : players) player->messages.clear();
        const double perPlayer = (HeapMegabytes() - before) * 1024 / kPlayers;

        server::SendMapsProfile& profile = server::world.extensions.Get<server::SendMapsProfile>();
        profile.ClearFigures();
        profile.isEnabled = true;
        uint64_t messages = 0;
        state.ResumeTiming();
        for (int tick = 0; tick < kTicks; ++tick) {
            server::ServerTick();
            state.PauseTiming();
            for (const auto& player : players) {
                messages += player->messages.size();
                player->messages.clear();
            }
            state.ResumeTiming();
        }
        state.PauseTiming();
        const auto rowMs = [&](server::MapRow row) {
            const server::SendMapsProfile::Row& entry = profile.rows[static_cast<size_t>(row)];
            return static_cast<double>(entry.value) / TimeLib::kTicksPerSecond * 1000 / std::max(kTicks, 1);
        };
        state.counters["SendMaps_ms_per_tick"] = rowMs(server::MapRow::kSendMaps);
        state.counters["MapData_ms_per_tick"] = rowMs(server::MapRow::kMapData);
        state.counters["KB_per_player"] = perPlayer;
        state.counters["messages_per_tick"] = static_cast<double>(messages) / kTicks;
        PrintRows(profile, threads);
        players.clear();
        host.CloseServer();
        state.ResumeTiming();
    }
}
BENCHMARK(CrowdOfPlayers)->Arg(0)->Arg(4)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvak::test
