// What sending the map costs each tick: a thousand players, each a game client on its own loopback connection, in the
// crowd of crowd_benchmark.py, whose two thousand mobs step every tick while a few of the players jump across the map.
// Prints the rows of the map-sending profile, the time of a pass and of its map data, how many players heard of their
// map in a tick that sent maps (a player who sees nothing change hears nothing), and the memory that each player takes
// in this process, its end of the connection included.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "server/host/world_tick.h"
#include "server/model/world/world.h"
#include "server/players/commands/map_profile.h"
#include "support/scripted_client.h"
#include "support/test_server.h"

namespace orvak::test {
namespace {

constexpr int kPlayers = 1000;
constexpr int kTicks = 20;
/// Logins between two readings of what every player has been sent, so that no connection fills up meanwhile.
constexpr int kLoginsBetweenReadings = 50;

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

using Players = std::vector<std::unique_ptr<ScriptedClient>>;

/// Reads what every player has been sent, and counts those that heard of their map: the eye or the objs in view.
int ReadAll(const Players& players) {
    int updated = 0;
    for (const auto& player : players) {
        const std::vector<MessageType> types = player->TakeArrived();
        const auto isMap = [](MessageType type) {
            return type == MessageType::kEyeAndMobs || type == MessageType::kObjBatch;
        };
        if (std::ranges::any_of(types, isMap)) ++updated;
    }
    return updated;
}

void CrowdOverLoopback(benchmark::State& state) {
    const std::string threads = std::to_string(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        TestServer host;
        host.StartFile(CompileWorld(host.folder, kCrowd), {"-ip 127.0.0.1", "-map-threads", threads}, "0");
        server::ServerTick();
        const double before = HeapMegabytes();
        Players players;
        for (int index = 0; index < kPlayers; ++index) {
            players.push_back(std::make_unique<ScriptedClient>(host.GetServerPort()));
            if (!players.back()->LogIn(static_cast<uint16_t>(index + 1))) {
                state.SkipWithError("a player could not log in");
                return;
            }
            if (index % kLoginsBetweenReadings == 0) ReadAll(players);
        }
        // The first updates send whole windows; the figures are of the ticks after them.
        for (int tick = 0; tick < 3; ++tick) {
            server::ServerTick();
            ReadAll(players);
        }
        const double perPlayer = (HeapMegabytes() - before) * 1024 / kPlayers;

        server::SendMapsProfile& profile = server::world.extensions.Get<server::SendMapsProfile>();
        profile.ClearFigures();
        profile.isEnabled = true;
        // A tick that falls behind may leave the map for the next; those ticks count for nothing here.
        const auto passes = [&] { return profile.rows[static_cast<size_t>(server::MapRow::kSendMaps)].calls; };
        int fewestUpdated = kPlayers;
        int mostUpdated = 0;
        state.ResumeTiming();
        for (int tick = 0; tick < kTicks; ++tick) {
            const uint32_t passesBefore = passes();
            server::ServerTick();
            state.PauseTiming();
            const int updated = ReadAll(players);
            if (passes() != passesBefore) {
                fewestUpdated = std::min(fewestUpdated, updated);
                mostUpdated = std::max(mostUpdated, updated);
            }
            state.ResumeTiming();
        }
        state.PauseTiming();
        const auto rowMs = [&](server::MapRow row) {
            const server::SendMapsProfile::Row& entry = profile.rows[static_cast<size_t>(row)];
            return static_cast<double>(entry.value) / TimeLib::kTicksPerSecond * 1000 / std::max(passes(), 1u);
        };
        const size_t filled = std::ranges::count_if(profile.rows, [](const auto& row) { return row.calls > 0; });
        state.counters["SendMaps_ms_per_tick"] = rowMs(server::MapRow::kSendMaps);
        state.counters["MapData_ms_per_tick"] = rowMs(server::MapRow::kMapData);
        state.counters["KB_per_player"] = perPlayer;
        state.counters["fewest_updated_in_a_tick"] = fewestUpdated;
        state.counters["most_updated_in_a_tick"] = mostUpdated;
        state.counters["rows_filled"] = static_cast<double>(filled);
        state.counters["ticks_that_sent_maps"] = passes();
        PrintRows(profile, threads);
        players.clear();
        host.CloseServer();
        state.ResumeTiming();
    }
}
BENCHMARK(CrowdOverLoopback)->Arg(0)->Arg(4)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvak::test
