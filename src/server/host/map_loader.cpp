#include "server/host/map_loader.h"

#include "server/host/load_error.h"
#include "server/host/world_file.h"
#include "server/model/appearances/appearance_lookup.h"
#include "server/model/map/areas.h"
#include "server/model/map/change_marks.h"
#include "server/model/objects/creation.h"
#include "server/model/values/script_calls.h"
#include "server/model/world/turfs.h"
#include "server/model/world/world.h"

namespace orvak::server {
namespace {

void AddUnderlays(TurfId turf, IdArrayId underlays) {
    const MapCell* cell = GetTurfCell(turf);
    if (!cell || underlays == kNoId) return;
    CellContent content = *cell;
    content.appearance = AddTurfUnderlays(content.appearance, underlays);
    SetTurfCell(turf, content);
}

/// A run as the cell that its turfs start from, and the proc that edits each of them.
struct ResolvedRun {
    CellId cell = kNoId;
    TypeId type = kNoId;
    ProcId editProc = kNoId;
    bool runsProcs = false;
};

ResolvedRun ResolveRun(const MapRun& run) {
    const ResourceRef* turf = GetResourceRef(run.turf);
    const TypeId typeId = turf ? IdIfType(turf->type, ValueTag::kTurfType) : kNoId;
    const Type* type = GetTypeRecord(typeId);
    if (typeId != kNoId && !type) ThrowCorruptWorld(kCorruptMap);

    ResolvedRun resolved{.type = typeId, .editProc = type ? turf->initProc : kNoId};
    resolved.runsProcs = type && (type->initProc != kNoId || resolved.editProc != kNoId);

    CellContent content{.type = typeId, .area = GetAreaInstance(kNullValue, run.area)};
    content.appearance = GetTypeAppearance(typeId);
    if (!resolved.runsProcs) content.appearance = AddTurfUnderlays(content.appearance, run.underlays);
    resolved.cell = InternMapCell(content);
    if (resolved.cell == kNoId) ThrowLoadOutOfMemory();
    world.map.cells.cells[resolved.cell].isPinned = true;
    return resolved;
}

void InitializeTurf(TurfId turf, const ResolvedRun& run) {
    RunTypeInitProc(kNullValue, MakeTurfValue(turf), run.type);
    if (GetProcRecord(run.editProc)) CallProcWithArgs(kNullValue, kServerCall, run.editProc, 0, MakeTurfValue(turf));
}

void ReadMapContents(const WorldFile& file) {
    TurfId turf = 0;
    for (const MapRun& run : file.mapRuns) {
        const ResolvedRun resolved = ResolveRun(run);
        for (const TurfId end = turf + run.cells; turf < end; ++turf) {
            // An init proc may have made the map smaller.
            if (turf >= world.map.turfCells.size()) return;
            world.map.turfCells[turf] = resolved.cell;
            if (!resolved.runsProcs) continue;
            InitializeTurf(turf, resolved);
            AddUnderlays(turf, run.underlays);
        }
    }
}

void ListMapInstances(const WorldFile& file) {
    for (const WorldFile::Placement placement : file.placements) {
        // An object remembers its place in this list, where `kNoId` means none.
        if (world.mapInstances.size() == kNoId) world.mapInstances.push_back({MakeTurfValue(placement.cell)});
        world.mapInstances.push_back({MakeTurfValue(placement.cell), placement.instance});
    }
}

}  // namespace

void BuildMap(const WorldFile& file) {
    const auto extent = MapExtent::Make(file.mapSize.x, file.mapSize.y, file.mapSize.z);
    if (!extent) ThrowCorruptWorld(kCorruptMap);
    if (!CreateMap(*extent)) ThrowLoadOutOfMemory();
    ListMapInstances(file);
    ReadMapContents(file);
    CreateUpdateGrid();
}

}  // namespace orvak::server
