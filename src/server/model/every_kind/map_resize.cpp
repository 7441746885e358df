/*
 * Changes the size of the map while the world runs. ResizeMap first makes sure the new map can be
 * held, then deletes and strips the turfs that fall outside it, swaps in the new cell table, gives
 * the remaining turf references their new ids and fills the added turfs. Script code gets its turn
 * before the swap and after it, but not in between: values taken off lost turfs wait in
 * `world.orphanedValues` until the new extent stands. The steps depend on this order.
 */
#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include "server/model/appearances/appearance_lookup.h"
#include "server/model/effects/animation_step.h"
#include "server/model/every_kind/value_walk.h"
#include "server/model/hosting/server_log.h"
#include "server/model/map/areas.h"
#include "server/model/map/atom_geometry.h"
#include "server/model/map/change_marks.h"
#include "server/model/map/locations.h"
#include "server/model/map/vis_contents.h"
#include "server/model/objects/creation.h"
#include "server/model/objects/deletion.h"
#include "server/model/values/script_calls.h"
#include "server/model/world/turfs.h"

namespace orvak::server {
namespace {

/// Calls `visit(turf)`, by rising id, for the turfs of `extent` that lie outside `other`.
template <typename Visit>
void ForEachTurfOutside(const MapExtent& extent, const MapExtent& other, Visit visit) {
    if (extent.TurfCount() == 0) return;
    for (int z = 0; z < extent.MaxZ(); ++z) {
        for (int y = 0; y < extent.MaxY(); ++y) {
            const bool isRowShared = z < other.MaxZ() && y < other.MaxY();
            // In a row that both extents have, only the part past the other's width lies outside;
            // any other row is visited whole. With an extent of 5x5x1 and another of 3x4x1, rows 0
            // to 3 give x 3 and 4, and row 4 gives all five, 13 turfs in all.
            for (int x = isRowShared ? other.MaxX() : 0; x < extent.MaxX(); ++x)
                visit(MakeTurfValue(extent.IdOf({x, y, z})));
        }
    }
}

/// Gives each turf, and each of its special lists, its new id, or null when it is gone.
class TurfRenumberer final : public ValueVisitor {
public:
    TurfRenumberer(const MapExtent& from, const MapExtent& to) : ValueVisitor(ValueTag::kTurf), from(from), to(to) {}

    std::optional<TurfId> NewId(TurfId turf) const {
        // An id depends on the width and height of the map, so it goes through its point. When 3x3
        // grows to 5x3, the turf at (1,2,0) goes from id 7 to id 11. An id past the old map has no
        // point and gives nothing.
        if (turf >= from.TurfCount()) return std::nullopt;
        const TurfPoint point = from.PointOf(turf);
        return to.Contains(point) ? std::optional(to.IdOf(point)) : std::nullopt;
    }

    template <typename Record>
    void Renumber(SparseTurfTable<Record>& table) const {
        // Old and new ids overlap, so moving records within one table could overwrite some not yet
        // moved. The new id is used unchecked: every record left here must belong to a turf that
        // stays, which is why StripTurf runs first.
        SparseTurfTable<Record> renumbered;
        table.ForEach([&](TurfId turf, Record&) { renumbered.Put(*NewId(turf), table.Take(turf)); });
        table = std::move(renumbered);
    }

private:
    void Visit(Value& slot) override {
        const std::optional<TurfId> id = NewId(slot.datum);
        // The tag is kept, so a reference to a turf's special list still means that list on the
        // renumbered turf.
        slot = id ? Value{slot.tag, *id} : kNullValue;
    }

    MapExtent from;
    MapExtent to;
};

/// Lets scripts have their say, on a map that is still whole.
void DeleteTurf(Value turf) {
    // The proc runs while the turf still has its variables and contents. The extra record is
    // looked up afterwards, because the proc may have changed what lies on the turf.
    CallTurfDelProc(kNullValue, turf);
    if (GetTurfExtra(turf.datum)) {
        ClearVisContents(turf);
        ClearVisLocs(turf);
        DeleteContents(turf);
    }
    ClearTurfVars(turf.datum);
    world.viewers->StopShowingTurf(turf.datum);
}

/// Keeps the value until the map is whole again.
void ReleaseLater(Value value) {
    // The added count means that taking the value off the turf is not its last release, which
    // could run script code on a half-changed map.
    ValueIncRef(value);
    world.orphanedValues.push_back(value);
}

/// Removes whatever `Del` procs have since put on a deleted turf, and runs no more of them.
void StripTurf(Value turf) {
    if (const std::unique_ptr<Object> vars = world.map.vars.Take(turf.datum)) {
        // No count is added here, unlike in ReleaseLater: the references that the variables held
        // pass to the list.
        world.orphanedValues.insert(world.orphanedValues.end(), vars->slots, vars->slots + vars->slotCount);
    }
    if (!GetTurfExtra(turf.datum)) return;
    std::ranges::for_each(GetVisContents(turf), ReleaseLater);
    ClearVisContents(turf);
    ClearVisLocs(turf);
    // Moving an item away shortens the contents, so the loop keeps asking for item 0 until there
    // is none.
    for (Value first; !(first = ContentsItemAt(GetContentsHeads(turf), 0)).IsNull();) {
        ReleaseLater(first);
        MoveMovableTo(first, kNullValue);
    }
    RemoveTurfContentsRecord(turf.datum);
}

void RenumberTurfs(const MapExtent& from, const MapExtent& to) {
    TurfRenumberer renumberer(from, to);
    VisitScriptValues(renumberer);
    VisitRootedValues(renumberer);
    VisitWorldValues(renumberer);
    VisitUncountedValues(renumberer);
    renumberer.Renumber(world.map.vars);
    renumberer.Renumber(world.map.extras);
    // The table already has its new ids, so `turf` is the one that the animation must now point
    // to.
    world.map.extras.ForEach(
        [](TurfId turf, TurfExtra& extra) { RetargetAnimation(extra.animation.get(), MakeTurfValue(turf)); });
    world.areas.ForEach([](AreaId, Area& area) { area.knowsFirstTurf = false; });
    world.viewers->RefreshViews();
}

/// `turfCells` has room for the new map, whose new turfs get no type and no area.
void InstallMap(const MapExtent& to, std::vector<CellId> turfCells) {
    TurfMap& map = world.map;
    const MapExtent from = map.extent;
    const CellId emptyCell = InternMapCell({.appearance = GetTypeAppearance(kNoId)});
    if (emptyCell != kNoId) map.cells.cells[emptyCell].isPinned = true;

    // ResizeMap has reserved this room, so the fill needs no allocation at a point where the lost
    // turfs can't be brought back.
    turfCells.assign(to.TurfCount(), emptyCell);
    for (int z = 0; z < std::min(from.MaxZ(), to.MaxZ()); ++z) {
        for (int y = 0; y < std::min(from.MaxY(), to.MaxY()); ++y) {
            std::copy_n(map.turfCells.begin() + from.IdOf({0, y, z}), std::min(from.MaxX(), to.MaxX()),
                        turfCells.begin() + to.IdOf({0, y, z}));
        }
    }
    map.turfCells = std::move(turfCells);
    map.extent = to;

    const bool planeChanged = from.MaxX() != to.MaxX() || from.MaxY() != to.MaxY();
    // Adding levels leaves the old ids as they are: from 10x10x1 to 10x10x2, turf 57 stays 57.
    // Dropping levels changes no surviving id either, but references to the lost turfs must become
    // null.
    if (planeChanged || to.MaxZ() < from.MaxZ()) RenumberTurfs(from, to);
    if (planeChanged) {
        // A box that hung over the old edge now lies on the new turfs.
        const auto cover = [](uint32_t, const Movable& movable) { AddToCoveredTurfs(movable); };
        world.objs.ForEach(cover);
        world.mobs.ForEach(cover);
    }
    CreateUpdateGrid();
}

void FillNewTurfs(const MapExtent& old) {
    const TypeId areaType = world.settings.area;
    const TypeId turfType = world.settings.turf;
    RootedValue area(kNullValue);
    ForEachTurfOutside(world.map.extent, old, [&](Value turf) {
        // The first new turf goes through the area type, and the area found there is kept for the
        // rest. With no such type the turfs stay without an area. The area is set before the turf
        // is created, so code run by the creation sees it.
        if (!area->IsNull()) {
            SetTurfArea(turf, area->datum);
        } else if (GetTypeRecord(areaType)) {
            PlaceTurfInAreaType(kNullValue, areaType, turf);
            ValueAssign(area.Slot(), MakeRefValue(FindAreaOfType(areaType), ValueTag::kArea));
        }
        if (GetTypeRecord(turfType)) CreateInstance(kNullValue, {ValueTag::kTurfType, turfType}, {&turf, 1});
    });
}

bool TryReserve(std::vector<CellId>& cells, uint32_t count) {
    try {
        // Catching the failure here lets the resize be refused before anything has changed.
        cells.reserve(count);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

/// A script error may cut a resize short.
struct ResizeScope {
    ResizeScope() { world.map.isResizing = true; }
    ~ResizeScope() { world.map.isResizing = false; }
};

}  // namespace

void ResizeMap(int maxx, int maxy, int maxz) {
    const MapExtent from = world.map.extent;
    // A script run by the resize may ask for another one; that request is dropped without a
    // message.
    if (world.map.isResizing || (maxx == from.MaxX() && maxy == from.MaxY() && maxz == from.MaxZ())) return;

    const std::optional<MapExtent> to = MapExtent::Make(maxx, maxy, maxz);
    std::vector<CellId> turfCells;
    if (!to || !TryReserve(turfCells, to->TurfCount())) {
        return ServerLogPrintf("Insufficient memory to resize map to (%d,%d,%d)!\n", maxx, maxy, maxz);
    }

    const ResizeScope scope;
    ForEachTurfOutside(from, *to, DeleteTurf);
    // A second pass is needed because a `Del` proc may put things on a turf that the first pass
    // has already finished with.
    ForEachTurfOutside(from, *to, StripTurf);
    InstallMap(*to, std::move(turfCells));
    // Releasing may delete objects and run their code, so it waits until extent, cells and ids
    // agree again.
    ReleaseOrphanedValues();
    FillNewTurfs(from);
    world.viewers->AnnounceMapSize();
}

}  // namespace orvak::server
