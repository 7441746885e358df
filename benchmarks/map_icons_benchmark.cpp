// What the client spends on a frame's display list: a 31 by 31 view with 20 icons a tile (a turf with four overlays
// and three objs with four each), 19,220 entries in all, built and sorted in well under 8 ms; an unchanged second
// build in well under a millisecond. Drawing is the front end's, and is timed apart.

#include <benchmark/benchmark.h>

#include "client/display/list/map_display.h"
#include "client/world/client_world.h"
#include "icons/model/icon.h"

namespace orvak::client {
namespace {

constexpr uint16_t kViewSide = 31;
constexpr uint16_t kCorner = 35;  ///< The map tile of the view's lower left corner.
constexpr uint32_t kObjsPerTile = 3;
constexpr uint32_t kOverlaysEach = 4;
constexpr uint32_t kEntries = kViewSide * kViewSide * (1 + kObjsPerTile) * (1 + kOverlaysEach);

constexpr uint32_t kAreaLook = 1, kTurfLook = 2, kObjLook = 3, kPlayerLook = 4, kFirstOverlay = 10;
constexpr uint32_t kIcon = 7;

/// The one icon of the world, loaded, with the tables that a load builds.
struct OneIcon final : IconResources {
    std::optional<IconResourceInfo> FindIcon(uint32_t id) const override {
        if (id != kIcon) return std::nullopt;
        return IconResourceInfo{.loaded = true, .tables = tables, .width = 32, .height = 32};
    }
    void RegisterIcon(uint32_t) override {}
    IconTables tables;
};

/// A world whose view is full: every tile in a lit area, a turf and three objs on it, each with its overlays.
struct FullView {
    FullView() {
        world.geometry.format = 0;
        world.view.viewWidth = world.view.viewHeight = kViewSide;
        for (uint16_t& margin : world.view.margins) margin = 0;
        world.view.centreX = world.view.centreY = world.view.sightX = world.view.sightY = kCorner + kViewSide / 2;
        world.view.sightFlags = kSeeSelf;
        world.window.originX = world.window.originY = kCorner;
        world.window.z = 1;
        world.ResizeWindowStorage(kViewSide, kViewSide, false);

        Define(kAreaLook, kNoClientId, 1).luminosity = 1;
        for (uint32_t overlay = 0; overlay < kOverlaysEach; ++overlay) {
            Define(kFirstOverlay + overlay, kIcon, 3.5f + static_cast<float>(overlay) / 8);
        }
        for (const uint32_t look : {kTurfLook, kObjLook}) {
            ClientAppearance& record = Define(look, kIcon, look == kTurfLook ? 2.0f : 3.0f);
            for (uint32_t overlay = 0; overlay < kOverlaysEach; ++overlay)
                record.overlays.push_back(kFirstOverlay + overlay);
        }
        Define(kPlayerLook, kNoClientId, 4);
        world.SetAreaAppearance(0, kAreaLook);
        uint32_t obj = 0;
        for (uint16_t x = kCorner; x < kCorner + kViewSide; ++x) {
            for (uint16_t y = kCorner; y < kCorner + kViewSide; ++y) {
                MapCell& cell = *world.GetMapCell(x, y, 1);
                cell.turf = kTurfLook;
                cell.area = 0;
                for (uint32_t i = 0; i < kObjsPerTile; ++i) {
                    ClientMovable* record = world.SetMovableAppearance(MovableKind::kObj, obj++, 0, kObjLook);
                    world.MoveMovable(*record, x, y, 1);
                }
            }
        }
        world.RebuildCellLists(MovableKind::kObj);
        world.playerMob = 0;
        world.MoveMovable(*world.SetMovableAppearance(MovableKind::kMob, 0, 0, kPlayerLook), world.view.sightX,
                          world.view.sightY, 1);
        world.RebuildCellLists(MovableKind::kMob);

        QXGraphic state(1, 1, {}, 0, PixBitsShared(PixBits(32, 32)));
        state.At(0, 0).block = 1;
        (void)icon.insert(std::move(state));
        resources.tables = world.iconAnimations.BuildIconStateTable(icon);
        world.iconResources = &resources;
    }

    ClientAppearance& Define(uint32_t id, uint32_t iconId, float layer) {
        ClientAppearance& record = *world.Appearances().Create(id, 0);
        record.states = {};
        record.icon = iconId;
        record.layer = layer;
        return record;
    }

    MapIconList* Build() {
        MapIconList* list = nullptr;
        display.BuildMapIcons("", &list, false, true);
        return list;
    }

    ClientWorld world;
    MapDisplay display{world};
    QXIcon icon;
    OneIcon resources;
};

void WholeBuild(benchmark::State& state) {
    FullView view;
    uint32_t entries = 0;
    for (auto _ : state) {
        view.world.displayChanged = true;  // as a message of the world's would say
        entries = view.Build()->count;
    }
    if (entries != kEntries) state.SkipWithError("the list does not hold an entry for every icon");
    if (view.Build()->Entries().front().icon != 1) state.SkipWithError("the entries do not name the icon's frame");
    state.counters["entries"] = entries;
    state.SetItemsProcessed(state.iterations() * int64_t{entries});
}
// The median of the repetitions is the figure to read.
BENCHMARK(WholeBuild)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void UnchangedBuild(benchmark::State& state) {
    FullView view;
    view.world.displayChanged = true;
    view.Build();
    view.world.displayChanged = view.world.redraw = false;
    for (auto _ : state) benchmark::DoNotOptimize(view.Build());
    if (view.Build()->count != kEntries) state.SkipWithError("the kept list lost its entries");
}
BENCHMARK(UnchangedBuild)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace orvak::client
