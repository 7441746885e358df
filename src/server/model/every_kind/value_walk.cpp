/*
 * Hands the values that the world holds to a `ValueVisitor`, in four separate walks: rooted
 * values, other counted ones, uncounted ones, and references kept as bare ids. The first three
 * pass the stored values, so a visitor can change them in place; the last builds values from ids
 * or passes read-only ones through `VisitCopy`. Table walks stop early once the visitor is
 * finished. A list walk may leave values in `world.orphanedValues`, which `ReleaseOrphanedValues`
 * empties after the walk.
 */
#include "server/model/every_kind/value_walk.h"

#include <vector>

#include "server/model/appearances/appearance_pool.h"
#include "server/model/appearances/mutable_appearance.h"
#include "server/model/effects/animation_step.h"
#include "server/model/map/locations.h"
#include "server/model/values/owned_value.h"
#include "server/model/values/strings.h"

namespace orvak::server {
namespace {

// Unused ids yield null from `Find` and are skipped. The visitor is asked before each record, not
// within one: if it finishes inside record 3, the rest of that record's visits still run, but
// record 4 is not looked up.
template <typename Record, typename Visit>
void VisitTable(const TableView<Record>& table, const ValueVisitor& visitor, Visit visit) {
    for (uint32_t id = 0; id < table.IdLimit() && !visitor.IsFinished(); ++id) {
        if (Record* record = table.Find(id)) visit(*record);
    }
}

template <typename Visit>
void VisitMovables(const ValueVisitor& visitor, Visit visit) {
    VisitTable(world.objs, visitor, visit);
    VisitTable(world.mobs, visitor, visit);
}

void VisitVars(Object& object, ValueVisitor& visitor) {
    visitor({object.slots, object.slotCount});
}

void VisitVisContents(const std::unique_ptr<VisualSlot>& visual, ValueVisitor& visitor) {
    if (visual) visitor(visual->visContents);
}

void VisitVisLocs(const std::unique_ptr<VisualSlot>& visual, ValueVisitor& visitor) {
    if (visual) visitor(visual->visLocs);
}

// Without associations the items go to the visitor as one span. With them each item is visited
// singly, because its old value is needed to find its association.
void VisitList(ListRecord& list, ValueVisitor& visitor) {
    if (list.associations.IsEmpty()) return visitor(list.Items());
    // Only the associated values are visited here; the keys follow their items in the loop below.
    list.associations.ForEach([&](Value, Value& value) { visitor(value); });

    // An item's new value may be another's old one, so the associations go back in only when all have been taken out.
    std::vector<ValueMap::Entry> moved;
    // With items A, B, associations A=1, B=2 and a visitor that turns A into B and B into C,
    // `moved` becomes (B,1), (C,2). Putting 1 back at once would overwrite the 2 still kept under
    // B.
    for (Value& item : list.Items()) {
        const Value before = item;
        visitor(item);
        if (item == before) continue;
        // When the same value stands in the list twice, the first changed occurrence takes the
        // association and the second finds none to remove.
        if (const std::optional<Value> value = list.associations.Remove(before)) moved.push_back({item, *value});
    }
    for (const auto& [key, value] : moved) {
        if (key.IsNull()) {
            // The value loses its key but still holds its reference. Releasing it here could run
            // `Del` procs in the middle of the walk, so it is set aside.
            world.orphanedValues.push_back(value);
        } else {
            list.associations.FindOrAdd(key) = value;
        }
    }
}

void VisitAtoms(ValueVisitor& visitor) {
    VisitMovables(visitor, [&](Movable& movable) {
        VisitVars(movable, visitor);
        visitor(movable.loc);
        VisitVisContents(movable.visual, visitor);
    });
    VisitTable(world.areas, visitor, [&](Area& area) { VisitVars(area, visitor); });
    VisitTable(world.images, visitor, [&](Image& image) {
        VisitVars(image, visitor);
        // `VisitUncountedValues` tests the opposite, so an image's `loc` belongs to exactly one of
        // the two walks.
        if (image.HoldsLoc()) visitor(image.loc);
        VisitVisContents(image.visual, visitor);
        if (image.mutableAppearance) VisitMutableAppearanceValues(*image.mutableAppearance, visitor);
    });
    // The map loops below do not ask the visitor whether it is finished, so this is the last
    // chance to skip them.
    if (visitor.IsFinished()) return;
    world.map.vars.ForEach([&](TurfId, Object& turf) { VisitVars(turf, visitor); });
    world.map.extras.ForEach([&](TurfId, TurfExtra& extra) { VisitVisContents(extra.visual, visitor); });
}

void VisitContents(const Contents& contents, ValueVisitor& visitor) {
    ForEachInContents(contents, [&](const Movable& movable) { visitor.VisitCopy(movable.self); });
}

void VisitLooks(const VisibleObject& object, ValueVisitor& visitor) {
    visitor.VisitCopy(MakeAppearanceValue(object.appearance));
    VisitAnimationSteps(object.animation.get(), visitor);
}

}  // namespace

void VisitRootedValues(ValueVisitor& visitor) {
    // The roots form a chain that starts at the newest and is followed through `Older` until it
    // ends in null.
    for (const RootedSpan* root = world.newestRoot; root; root = root->Older()) visitor(root->Values());
    visitor(world.deferredReleases);
    visitor(world.orphanedValues);
}

void VisitWorldValues(ValueVisitor& visitor) {
    visitor(world.varValues);
    VisitTable(world.clients, visitor, [&](ClientRecord& client) { VisitVars(client, visitor); });
    world.viewers->VisitValues(visitor);
    world.extensions.ForEach([&](WorldExtension& extension) {
        // `ForEach` goes on to the next extension regardless, so the check is repeated for each
        // one.
        if (!visitor.IsFinished()) extension.VisitValues(visitor);
    });
    VisitTable(world.datums, visitor, [&](Datum& datum) { VisitVars(datum, visitor); });
    VisitTable(world.lists, visitor, [&](ListRecord& list) { VisitList(list, visitor); });
    VisitAtoms(visitor);
    VisitTable(world.pointers, visitor, [&](PointerRecord& pointer) {
        visitor(pointer.target);
        visitor(pointer.key);
    });
    VisitTable(world.refRecords, visitor, [&](RefRecord& reference) {
        // Only an internal object is counted as an owner. `VisitUncountedValues` takes the other
        // owners except those tagged `kRefRecord`, which neither walk visits.
        if (reference.owner.Is(ValueTag::kInternalObject)) visitor(reference.owner);
    });
}

void VisitUncountedValues(ValueVisitor& visitor) {
    VisitMovables(visitor, [&](Movable& movable) { VisitVisLocs(movable.visual, visitor); });
    VisitTable(world.images, visitor, [&](Image& image) {
        if (!image.HoldsLoc()) visitor(image.loc);
        VisitVisLocs(image.visual, visitor);
    });
    world.map.extras.ForEach([&](TurfId, TurfExtra& extra) {
        visitor(extra.overlaps);
        VisitVisLocs(extra.visual, visitor);
    });
    for (MapInstance& instance : world.mapInstances) visitor(instance.loc);
    VisitTable(world.refRecords, visitor, [&](RefRecord& reference) {
        if (!reference.owner.Is(ValueTag::kInternalObject) && !reference.owner.Is(ValueTag::kRefRecord)) {
            visitor(reference.owner);
        }
    });
}

// Fields such as `mob.key` or `cell.appearance` are wrapped in a temporary value of the fitting
// tag. A visitor can therefore find a reference here but cannot replace it: the records are taken
// as const.
void VisitReferencesById(ValueVisitor& visitor) {
    VisitMovables(visitor, [&](const Movable& movable) {
        VisitContents(movable.contents, visitor);
        VisitLooks(movable, visitor);
        visitor.VisitCopy(MakeAppearanceValue(movable.shownFor));
        visitor.VisitCopy(MakeAppearanceValue(movable.shownAppearance));
        visitor.VisitCopy(MakeRefValue(movable.particles, ValueTag::kDatum));
    });
    VisitTable(world.mobs, visitor, [&](const Mob& mob) {
        visitor.VisitCopy(MakeStringValue(mob.key));
        visitor.VisitCopy(MakeStringValue(mob.ckey));
        visitor.VisitCopy(MakeRefValue(mob.client, ValueTag::kClient));
    });
    VisitTable(world.areas, visitor, [&](const Area& area) {
        VisitContents(area.contents, visitor);
        VisitLooks(area, visitor);
    });
    VisitTable(world.images, visitor, [&](const Image& image) { VisitLooks(image, visitor); });
    world.map.extras.ForEach([&](TurfId, const TurfExtra& extra) {
        VisitContents(extra.contents, visitor);
        VisitAnimationSteps(extra.animation.get(), visitor);
    });
    for (const MapCell& cell : world.map.cells.cells) {
        // Cells that are not live are passed over, so their appearance ids are not reported as
        // references.
        if (cell.isLive) visitor.VisitCopy(MakeAppearanceValue(cell.appearance));
    }
}

void ReleaseOrphanedValues() {
    while (!world.orphanedValues.empty()) {
        const Value orphan = world.orphanedValues.back();
        // Taken off before the release, since a `Del` proc run by it may add to or walk the same
        // vector. The loop tests for emptiness anew each time, so values added meanwhile are
        // released too.
        world.orphanedValues.pop_back();
        ValueDecRef(orphan);
    }
}

}  // namespace orvak::server
