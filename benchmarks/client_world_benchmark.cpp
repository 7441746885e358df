// What the client spends on the two messages that every tick of a busy world brings: a whole window of cells (message
// 18, 31 by 31 tiles of a 200 by 200 map) and a batch of 250 mobs that each step one tile (message 7). Each should
// take well under a millisecond.

#include <benchmark/benchmark.h>

#include <vector>

#include "client/recording_client.h"
#include "client/zalk_client_core.h"
#include "net/protocol/map_messages.h"

namespace orvak::client {
namespace {

using namespace to_client;

constexpr PeerVersion kWorld{515, 1613};
constexpr uint16_t kMapSide = 200;
constexpr uint16_t kWindowSide = 31;
constexpr size_t kMovers = 250;

/// A client that knows the map's size and holds a window of it.
struct ClientInView {
    ClientInView() {
        ClientWorld& world = front.Core()->world;
        world.server = {.version = kWorld.version, .build = kWorld.build, .worldVersion = 515, .wideIds = true};
        Receive(to_client::MapGeometry{.map = {kMapSide, kMapSide},
                                       .buffer = {kWindowSide, kWindowSide},
                                       .padded = {kWindowSide, kWindowSide},
                                       .view = {kWindowSide, kWindowSide}});
    }
    template <typename Fields>
    NetMsg Encode(Fields fields) {
        return NetMsg(EncodeMessage(std::move(fields), WireFormat{.wideRecordIds = true}));
    }
    template <typename Fields>
    void Receive(Fields fields) {
        front.Core()->dispatcher.Dispatch(Encode(std::move(fields)));
    }

    test::RecordingClient front;
};

void WholeWindow(benchmark::State& state) {
    ClientInView client;
    // Turfs of a few kinds in short runs, as a map of floors and walls gives them.
    std::vector<uint32_t> turfs(size_t{kWindowSide} * kWindowSide);
    for (size_t cell = 0; cell < turfs.size(); ++cell) turfs[cell] = (cell / 3 + cell / 7) % 12;
    const NetMsg here = client.Encode(MapWindow{.corner = {40, 40, 0}, .turfs = turfs});
    const NetMsg there = client.Encode(MapWindow{.corner = {41, 40, 0}, .turfs = turfs});
    bool east = false;
    for (auto _ : state) {
        client.front.Core()->dispatcher.Dispatch((east = !east) ? there : here);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(turfs.size()));
}
BENCHMARK(WholeWindow)->Unit(benchmark::kMicrosecond);

void MovingMobs(benchmark::State& state) {
    ClientInView client;
    client.Receive(MapWindow{.corner = {40, 40, 0}, .turfs = std::vector<uint32_t>(kWindowSide * kWindowSide, 1)});
    EyeAndMobs steps[2];
    for (int side = 0; side < 2; ++side) {
        steps[side].peer = kWorld;
        steps[side].fields = {EyeField::kFresh, EyeField::kX, EyeField::kY};
        steps[side].centreX = steps[side].centreY = 55;
        for (uint32_t mob = 0; mob < kMovers; ++mob) {
            const auto x = static_cast<uint16_t>(41 + mob % 29 + side);
            const auto y = static_cast<uint16_t>(41 + mob / 29);
            steps[side].mobs.moved.push_back({{mob, 1}, x, y, 0});
            steps[side].mobs.turned.push_back({{mob, 1}, static_cast<uint8_t>(side ? 4 : 8)});
        }
    }
    // The first batch makes the mobs; each later one moves them all a tile.
    client.Receive(steps[0]);
    const NetMsg there = client.Encode(steps[1]);
    const NetMsg back = client.Encode(steps[0]);
    bool east = false;
    for (auto _ : state) {
        client.front.Core()->dispatcher.Dispatch((east = !east) ? there : back);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kMovers));
}
BENCHMARK(MovingMobs)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orvak::client
