// What sending the map to browsers costs each tick: two hundred browsers on loopback WebSockets, logged in through the
// stand-in hub by the scripted browser of the tests, each in a crowd of which it sees about five hundred mobs that step
// every tick. Prints the rows of the map-sending profile, and the longest time that one tick spent on the browsers.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <string>

#include "server/host/hub/server_hub_link.h"
#include "server/model/world/world.h"
#include "server/players/clients/client_table.h"
#include "server/players/commands/map_profile.h"
#include "support/project_paths.h"
#include "support/shell.h"
#include "support/sockets.h"
#include "support/stand_in_hub.h"
#include "support/test_server.h"
#include "utils/strings/format.h"

namespace orvak::test {
namespace {

using namespace std::chrono_literals;

constexpr int kBrowsers = 200;
constexpr int kTicks = 50;
constexpr char kCertificatePrefix[] = "CROWDCERT";

// 2000 mobs on 100 by 100 tiles, one for every five; a view of 51 by 51 tiles holds about 500 of them.
constexpr std::string_view kCrowd = R"(
/world
	maxx = 100
	maxy = 100
	view = 25
	loop_checks = 0

var/list/crowd = list()

/world/New()
	while(crowd.len < 2000)
		crowd += new /mob(locate(rand(1, 100), rand(1, 100), 1))
	spawn()
		while(1)
			for(var/mob/walker in crowd) step_rand(walker)
			sleep(1)

/mob/Login()
	..()
	loc = locate(rand(26, 75), rand(26, 75), 1)
)";

double Milliseconds(uint64_t ticks) {
    return static_cast<double>(ticks) / TimeLib::kTicksPerSecond * 1000;
}

size_t LoggedInBrowsers() {
    size_t count = 0;
    server::ForEachClient([&count](const server::ServerClient& client) {
        if (client.IsLoggedIn() && client.kindBits.Has(server::ConnectionKind::kWeb)) ++count;
    });
    return count;
}

void PrintRows(const server::SendMapsProfile& profile) {
    std::printf("\nworld.Profile(\"sendmaps\") over %d ticks, %d browsers:\n", kTicks, kBrowsers);
    for (const server::SendMapsProfile::Row& row : profile.rows) {
        const double value = row.isCount ? static_cast<double>(row.value) : Milliseconds(row.value);
        std::printf("  %-80s %12.3f %s %8u calls\n", row.fullName.c_str(), value, row.isCount ? "  " : "ms", row.calls);
    }
}

void CrowdOfBrowsers(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        // The server's settings live in its own folder, where the hub is named afterwards.
        TestServer host;
        StandInHub hub;
        hub.PointSettingsHere();
        for (int index = 0; index < kBrowsers; ++index) {
            hub.AddCertificate(StrFormat("%s%d", kCertificatePrefix, index), StrFormat("Walker%d", index));
        }
        host.Start(kCrowd, {"-ip 127.0.0.1", "-webclient"}, "0");
        const std::string command =
            StrFormat("python3 %s %u crowd %d %s 2>&1", SourcePath("tests/support/scripts/browser_client.py").c_str(),
                      host.GetServerPort(), kBrowsers, kCertificatePrefix);
        std::future<ShellResult> browsers = std::async(std::launch::async, RunShell, command);
        for (int wait = 0; wait < 5 && LoggedInBrowsers() < kBrowsers; ++wait) {
            (void)PumpUntil([] { return LoggedInBrowsers() == kBrowsers; });
        }
        // The first updates send whole views; the figures are of the ticks after them.
        const float settled = server::world.time + 5;
        (void)PumpUntil([settled] { return server::world.time >= settled; });

        server::SendMapsProfile& profile = server::world.extensions.Get<server::SendMapsProfile>();
        const auto rowValue = [&profile](server::MapRow row) { return profile.rows[static_cast<size_t>(row)].value; };
        profile.ClearFigures();
        profile.isEnabled = true;
        const size_t loggedIn = LoggedInBrowsers();
        state.ResumeTiming();
        float lastTick = server::world.time;
        uint64_t lastBrowsers = 0;
        uint64_t lastWhole = 0;
        uint64_t longestBrowsers = 0;
        uint64_t longestWhole = 0;
        const float end = lastTick + kTicks;
        (void)PumpUntil([&] {
            if (server::world.time != lastTick) {
                lastTick = server::world.time;
                longestBrowsers = std::max(longestBrowsers, rowValue(server::MapRow::kWebClients) - lastBrowsers);
                longestWhole = std::max(longestWhole, rowValue(server::MapRow::kSendMaps) - lastWhole);
                lastBrowsers = rowValue(server::MapRow::kWebClients);
                lastWhole = rowValue(server::MapRow::kSendMaps);
            }
            return server::world.time >= end;
        });
        state.PauseTiming();
        state.counters["browsers"] = static_cast<double>(loggedIn);
        state.counters["browsers_ms_per_tick"] = Milliseconds(rowValue(server::MapRow::kWebClients)) / kTicks;
        state.counters["longest_browsers_ms"] = Milliseconds(longestBrowsers);
        state.counters["longest_SendMaps_ms"] = Milliseconds(longestWhole);
        PrintRows(profile);
        host.CloseServer();
        server::EndServerHubLink();
        (void)PumpUntil([&browsers] { return browsers.wait_for(0s) == std::future_status::ready; });
        std::printf("scripted browsers: %s", browsers.get().output.c_str());
        state.ResumeTiming();
    }
}
BENCHMARK(CrowdOfBrowsers)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvak::test
