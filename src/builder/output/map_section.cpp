/*
 * Turns the map cells that the host supplies into a compact section. Cells are visited by x, then
 * y, then z, and that order is the only record of position. Turf, area and underlays go into runs
 * of equal cells, while mobs and objs become placements that store their distance from the one
 * before. Both lists therefore depend on each cell being added exactly once and in order.
 */
#include "builder/output/map_section.h"

#include <cstdint>
#include <span>
#include <unordered_map>

#include "builder/database/definition_ops.h"
#include "builder/database/world_database.h"
#include "builder/diagnostics/diagnostics.h"
#include "builder/maps/map_pops.h"

namespace orvak::builder {
namespace {

class MapSectionBuilder {
public:
    MapSectionBuilder(const Generation& compile, ZalkBuilder& host)
        : report(compile.report), database(compile.database), host(host) {}

    MapSection Build();

private:
    void AddCell(const MapCellPops& cell);
    MapPopId Checked(MapPopId pop, MapPopId fallback, const char* kind) const;
    void AddObject(MapPopId pop);
    MapPopId UnderlayPop(MapPopId turf);
    void AddPlacement(MapPopId pop);
    void AddToRuns(MapRun cell);

    Reporter& report;
    WorldDatabase& database;
    ZalkBuilder& host;
    // Initialized from `database`, which must stay declared above it.
    const MapPopId defaultTurf = database.DefaultTurfPop();
    const MapPopId defaultArea = database.DefaultAreaPop();

    MapSection section;
    std::unordered_map<MapPopId, MapPopId> underlayPops;
    std::vector<MapPopId> underlays;  ///< Of the cell in hand.
    uint64_t cellsSincePlacement = 0;
};

MapSection MapSectionBuilder::Build() {
    const MapSize size = section.size = host.GetMapSize();
    // A halt is noticed only between levels; a level once begun is read to its end.
    for (uint16_t z = 0; z < size.z && !report.IsHalted(); ++z) {
        for (uint16_t y = 0; y < size.y; ++y) {
            for (uint16_t x = 0; x < size.x; ++x) AddCell(host.GetMapCell(x, y, z));
        }
    }
    // Moves the member out, so a builder can build only once.
    return std::move(section);
}

void MapSectionBuilder::AddCell(const MapCellPops& cell) {
    underlays.clear();
    for (const MapPopId object : cell.objects) AddObject(object);
    AddToRuns({.turf = Checked(cell.turf, defaultTurf, "turf"),
               .area = Checked(cell.area, defaultArea, "area"),
               .underlays = MakeIdArrayFromList(database, report, underlays),
               .cells = 1});
    // Counted after the objects of the cell, so an object in the very first cell gets distance 0,
    // as does a second one in the same cell.
    ++cellsSincePlacement;
}

// No pop at all quietly means the default; an unknown id is reported but still returned.
MapPopId MapSectionBuilder::Checked(MapPopId pop, MapPopId fallback, const char* kind) const {
    if (pop == kNoId) return fallback;
    if (!database.mapPops.Get(pop)) report.Error(nullptr, "bad %s on map", kind);
    return pop;
}

void MapSectionBuilder::AddObject(MapPopId pop) {
    switch (MapPopOrEmpty(database, pop).type.tag) {
        case ValueTag::kTurfType: underlays.push_back(UnderlayPop(pop)); break;
        case ValueTag::kResource:
            underlays.push_back(pop);
            database.flags.Clear(WorldFlag::kNoIcons);
            break;
        case ValueTag::kMobType:
        case ValueTag::kObjType: AddPlacement(pop); break;
        default: break;
    }
}

// Converts each turf pop once and takes it from the map for later cells.
MapPopId MapSectionBuilder::UnderlayPop(MapPopId turf) {
    const auto [entry, isNew] = underlayPops.try_emplace(turf);
    if (isNew) entry->second = MapPopToWorldPop(database, report, turf);
    return entry->second;
}

void MapSectionBuilder::AddPlacement(MapPopId pop) {
    // A distance must fit in 16 bits, so longer gaps are split: 70000 cells become a filler entry
    // of 65535 and then the real placement with 4465.
    for (; cellsSincePlacement > UINT16_MAX; cellsSincePlacement -= UINT16_MAX) {
        section.placements.push_back({.cellsAhead = UINT16_MAX});
    }
    section.placements.push_back({static_cast<uint16_t>(cellsSincePlacement), pop});
    cellsSincePlacement = 0;
}

void MapSectionBuilder::AddToRuns(MapRun cell) {
    MapRun* last = section.runs.empty() ? nullptr : &section.runs.back();
    // A full run is not extended, so equal cells beyond kMaxCells start another run.
    if (last && last->cells < MapRun::kMaxCells && last->turf == cell.turf && last->area == cell.area &&
        last->underlays == cell.underlays) {
        ++last->cells;
    } else {
        section.runs.push_back(cell);
    }
}

}  // namespace

MapSection BuildMapSection(const Generation& compile, ZalkBuilder& host) {
    return MapSectionBuilder(compile, host).Build();
}

}  // namespace orvak::builder
