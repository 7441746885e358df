/*
 * Tracks which atoms may draw somewhere new and keeps the update grid in line with them. A change
 * spreads from an atom to whatever shows it, setting flags and filling the moved sets in
 * `world.grid`; FlushMovedSets later recomputes what is queued there and empties the sets. A
 * movable keeps the rectangle it was last marked with apart from its current one, so that its old
 * marks can be found again. CreateUpdateGrid only queues, so a flush has to follow before the new
 * grid is filled.
 */
#include "server/model/map/change_marks.h"

#include <optional>
#include <unordered_set>
#include <vector>

#include "server/model/appearances/appearance_pool.h"
#include "server/model/map/drawn_rects.h"
#include "server/model/map/vis_contents.h"
#include "server/model/world/turfs.h"

namespace orvak::server {
namespace {

ChangedIds& MovedSetOf(const Movable& movable) {
    return movable.IsMob() ? world.grid.movedMobs : world.grid.movedObjs;
}

/// Marks atoms and whatever shows them. Visual contents may nest to any depth, and turfs may show one another.
class ChangeSpreader {
public:
    void Mark(Value atom) {
        MarkOne(atom);
        while (!pending.empty()) {
            const Value next = pending.back();
            pending.pop_back();
            // Made only once something is pending, so that a lone atom costs no set. Two turfs
            // that show each other still come to an end: from A, B is marked, then A a second
            // time, and B is refused when it returns.
            if (!met) met.emplace();
            if (met->insert(next).second) MarkOne(next);
        }
    }

private:
    void MarkOne(Value atom) {
        if (IsTurfOnMap(atom)) {
            world.grid.movedTurfs.Add(atom.datum);
            AddShowersOf(atom);
        } else if (Image* image = GetImage(IdIfType(atom, ValueTag::kImage))) {
            image->isChanged = true;
            if (IsAtomTag(image->loc.tag)) pending.push_back(image->loc);
            AddShowersOf(atom);
        } else if (Movable* movable = IsMovableTag(atom.tag) ? GetMovable(atom) : nullptr) {
            MarkMovable(*movable);
        }
    }

    void MarkMovable(Movable& movable) {
        // A flagged movable has spread its mark already, so nothing more happens here, not even
        // queueing; QueueMovedMovable makes up for that after a move.
        if (movable.flags.Has(MovableFlag::kChanged)) return;
        movable.flags.Set(MovableFlag::kChanged);
        if (movable.IsOnTurf()) {
            MovedSetOf(movable).Add(movable.Id());
            // The turf is passed on only if something shows it, so that its showers are marked
            // too.
            if (!GetVisLocs(movable.loc).empty()) pending.push_back(movable.loc);
        }
        if (movable.visual) AddShowersOf(movable.self);
    }

    void AddShowersOf(Value atom) {
        const std::span<const Value> showers = GetVisLocs(atom);
        pending.insert(pending.end(), showers.begin(), showers.end());
    }

    std::vector<Value> pending;
    std::optional<std::unordered_set<Value, ValueHash>> met;
};

void FlushMovable(Movable* movable) {
    if (!movable) return;
    // Has to come before `gridRect` is overwritten below, as the old marks lie there. `kDrawsFar`
    // is read only after the recompute, which sets it.
    RemoveFromUpdateGrid(*movable);
    if (movable->flags.Has(MovableFlag::kChanged)) RecomputeDrawnRect(*movable);
    if (!movable->IsOnTurf() || !movable->flags.Has(MovableFlag::kDrawsFar)) return;

    movable->flags.Set(MovableFlag::kInGrid);
    movable->gridRect = movable->mapRect;
    movable->gridLevel = movable->level;
    world.grid.Mark(movable->self, movable->gridRect, movable->gridLevel);
}

void QueueTurfsThatMayDrawFar() {
    const TurfMap& map = world.map;
    std::vector<bool> cellDrawsFar;
    for (const MapCell& cell : map.cells.cells) {
        const PooledAppearance* appearance = GetAppearance(cell.appearance);
        cellDrawsFar.push_back(appearance && appearance->drawsFar);
    }
    for (TurfId turf = 0; turf < map.turfCells.size(); ++turf) {
        if (map.turfCells[turf] != kNoId && cellDrawsFar[map.turfCells[turf]]) world.grid.movedTurfs.Add(turf);
    }
    map.extras.ForEach([](TurfId turf, TurfExtra& extra) {
        if (extra.rect || extra.visual || extra.animation || !extra.images.empty()) world.grid.movedTurfs.Add(turf);
        // A rectangle kept from the earlier grid would make RecomputeTurfRect unmark the turf
        // where the new grid has no mark of it.
        extra.rect.reset();
    });
}

}  // namespace

void MarkAtomChanged(Value atom) {
    ChangeSpreader().Mark(atom);
}

void MarkTurfChanged(TurfId turf) {
    MarkAtomChanged(MakeTurfValue(turf));
}

void StampAtomChanged(Value atom) {
    if (VisualSlot* slot = GetVisualSlot(atom); slot && !slot->visContents.empty())
        slot->changeStamp = NextChangeStamp();
    MarkAtomChanged(atom);

    if (atom.Is(ValueTag::kTurf)) {
        world.viewers->UpdateClientsSeeingLoc(atom.datum);
    } else if (atom.Is(ValueTag::kImage)) {
        world.viewers->MarkClientsHoldingImage(atom.datum);
    } else if (Movable* movable = GetMovable(atom)) {
        const Appearance* appearance = GetAppearance(movable->appearance);
        if (appearance && appearance->screenLoc != kNoId) world.viewers->ScreenObjectChanged(atom);
        BumpMovableChangeCounter(*movable);
    }
}

void QueueMovedMovable(Movable& movable) {
    // One in the grid is queued even when off a turf, since the flush must take its old marks out.
    // One that changed inside a container is flagged but not queued, so it is added here when it
    // reaches a turf.
    if (movable.IsOnTurf() || movable.flags.Has(MovableFlag::kInGrid)) MovedSetOf(movable).Add(movable.Id());
    if (!movable.flags.Has(MovableFlag::kChanged)) MarkAtomChanged(movable.self);
}

uint16_t NextChangeStamp() {
    // After 65535 the 16-bit counter wraps to 0 and is moved on to 1.
    if (++world.lastChangeStamp == 0) world.lastChangeStamp = 1;
    return world.lastChangeStamp;
}

void FlushMovedSets() {
    UpdateGrid& grid = world.grid;
    // The turfs stay listed meanwhile, so that one that is shown by another is brought up to date first.
    for (const TurfId turf : grid.movedTurfs.Ids()) RecomputeTurfRect(turf);
    grid.movedTurfs.Clear();
    for (const ObjId obj : grid.movedObjs.Ids()) FlushMovable(GetObj(obj));
    grid.movedObjs.Clear();
    for (const MobId mob : grid.movedMobs.Ids()) FlushMovable(GetMob(mob));
    grid.movedMobs.Clear();
}

void RemoveFromUpdateGrid(Movable& movable) {
    if (!movable.flags.Has(MovableFlag::kInGrid)) return;
    movable.flags.Clear(MovableFlag::kInGrid);
    // Uses the rectangle stored when marking, because GetDrawnRect may have recomputed `mapRect`
    // since.
    world.grid.Unmark(movable.self, movable.gridRect, movable.gridLevel);
}

void CreateUpdateGrid() {
    world.grid.LayOut(world.map.extent, world.tile);
    world.grid.movedTurfs.Clear();
    QueueTurfsThatMayDrawFar();

    const auto requeue = [](uint32_t, Movable& movable) {
        // Cleared before queueing: the new grid holds no marks yet, and the flush would otherwise
        // try to remove some.
        movable.flags.Clear(MovableFlag::kInGrid);
        if (movable.flags.Has(MovableFlag::kDrawsFar)) QueueMovedMovable(movable);
    };
    world.objs.ForEach(requeue);
    world.mobs.ForEach(requeue);
}

}  // namespace orvak::server
