/*
 * Ties map cells to area records, and finds or makes the areas themselves. A maker fills in the
 * record, runs its init proc and, in some cases, `New`; each script call goes through `RunOnArea`,
 * since script may delete the area that is being made. Each record caches its first turf, and
 * `SetTurfArea` drops that cache, so a cell's area must change through it.
 */
#include "server/model/map/areas.h"

#include "server/model/appearances/appearance_lookup.h"
#include "server/model/objects/creation.h"
#include "server/model/values/script_calls.h"
#include "server/model/world/turfs.h"

namespace orvak::server {
namespace {

Value MakeAreaValue(AreaId area) {
    return MakeRefValue(area, ValueTag::kArea);
}

/// Gives the id, or `kNoId` when the script code that `run` calls has deleted the area.
template <typename Run>
AreaId RunOnArea(AreaId id, Run run) {
    // Passing `kNoId` through lets makers chain their steps without testing whether the last one
    // failed.
    if (id == kNoId) return kNoId;
    const RootedValue area(MakeAreaValue(id));
    run(area.Get());
    return IdIfType(area.Get(), ValueTag::kArea);
}

AreaId CallAreaNew(Value usr, AreaId id) {
    return RunOnArea(id, [usr](Value area) { CallNewProc(usr, area); });
}

}  // namespace

AreaId GetAreaIdOf(Value value) {
    const MapCell* cell = GetTurfCellOfValue(value);
    return cell ? cell->area : IdIfType(value, ValueTag::kArea);
}

void SetTurfArea(Value turf, AreaId area) {
    const MapCell* cell = GetTurfCellOfValue(turf);
    if (!cell || cell->area == area) return;
    // Either first turf may change: the old area may lose its lowest, and the new one may gain a
    // lower. An area with turfs 5 and 9 that gains 3 must now answer 3.
    for (Area* changed : {GetArea(cell->area), GetArea(area)}) {
        if (changed) changed->knowsFirstTurf = false;
    }
    CellContent content = *cell;
    content.area = area;
    SetTurfCell(turf.datum, content);
    world.viewers->UpdateClientsSeeingLoc(turf.datum);
}

Value GetAreaFirstTurf(AreaId id) {
    Area* area = GetArea(id);
    if (!area) return kNullValue;
    // A null result is cached as well, so an area without turfs is not searched for again until a
    // turf changes area.
    if (!std::exchange(area->knowsFirstTurf, true)) area->firstTurf = FindTurfInArea(id, kNullValue);
    return area->firstTurf;
}

Value FindTurfInArea(AreaId area, Value start) {
    // Turf 7 as the start resumes at 8. The scan is linear and may run to the end of the map.
    for (TurfId turf = start.Is(ValueTag::kTurf) ? start.datum + 1 : 0; turf < world.map.extent.TurfCount(); ++turf) {
        if (const MapCell* cell = GetTurfCell(turf); cell && cell->area == area) return MakeTurfValue(turf);
    }
    return kNullValue;
}

AreaId CreateAreaRecord(Value usr, TypeId type, ResourceRefId ref) {
    const auto [id, area] = world.areas.Add();
    if (!area) return kNoId;
    area->refCount = 0;
    area->type = type;
    area->resourceRef = ref;
    area->iconStartTime = world.time;
    SetAppearanceSlot(area->appearance, GetTypeAppearance(type));
    // The init proc comes last because script may read the record, or delete it; `area` is not
    // used afterwards.
    return RunOnArea(id, [&](Value made) { RunTypeInitProc(usr, made, type); });
}

AreaId NewArea(Value usr, TypeId type) {
    const AreaId made = CreateAreaRecord(usr, type);
    // During global initialisation the area is returned without its `New` having run.
    return world.globalInitRunning ? made : CallAreaNew(usr, made);
}

AreaId FindAreaOfType(TypeId type) {
    // An area that is on its way out does not count, so a new one can be made beside it.
    return world.areas.FindIf([type](const Area& area) { return area.type == type && !area.isBeingDeleted; });
}

AreaId GetAreaOfType(Value usr, TypeId type) {
    const AreaId known = FindAreaOfType(type);
    return known != kNoId ? known : NewArea(usr, type);
}

AreaId GetAreaInstance(Value usr, ResourceRefId id) {
    const ResourceRef* ref = GetResourceRef(id);
    if (!ref) return kNoId;
    const AreaId known = world.areas.FindIf([id](const Area& area) { return area.resourceRef == id; });
    if (known != kNoId) return known;
    // The type's init proc runs first, so that the reference's own proc can override the values it
    // set. `New` is not called here.
    return RunOnArea(CreateAreaRecord(usr, IdIfType(ref->type, ValueTag::kAreaType), id), [&](Value area) {
        if (ref->initProc != kNoId) CallProcWithArgs(usr, kServerCall, ref->initProc, 0, area);
    });
}

FoundArea FindOrCreateAreaOfType(Value usr, TypeId type, Value turf) {
    // Rooted because making the area runs script before the turf is used. If no area can be made,
    // the turf stays where it was.
    const RootedValue place(turf);
    FoundArea found{FindAreaOfType(type)};
    if (found.id == kNoId) found = {CreateAreaRecord(usr, type), true};
    if (found.id != kNoId) SetTurfArea(place.Get(), found.id);
    return found;
}

void PlaceTurfInAreaType(Value usr, TypeId type, Value turf) {
    // `New` runs after the move, so it already finds the turf in its area.
    if (const FoundArea found = FindOrCreateAreaOfType(usr, type, turf); found.isNew) CallAreaNew(usr, found.id);
}

void ReassignAreaTurfs(AreaId from, AreaId to) {
    // Each search resumes after the turf just moved, so the walk is not upset by turfs leaving
    // `from`.
    for (Value turf = GetAreaFirstTurf(from); !turf.IsNull(); turf = FindTurfInArea(from, turf)) SetTurfArea(turf, to);
}

}  // namespace orvak::server
