/*
 * Walks the items of a list-like value and offers each to a test until one is accepted. `Search`
 * makes one pass: `Walk` picks the route by family, the `Offer` functions apply the mask and then
 * the test, and a true result ends all the loops with the item kept in `found`. `ValueIterator`
 * runs the same pass with a test that stores each item and refuses it, so `Next` and `TakeAll`
 * read a snapshot, while `Find` can stop early. The pass reads the live tables, which is why a
 * test must not change the world.
 */
#include "server/builtins/lists/value_iterator.h"

#include <algorithm>
#include <unordered_set>

#include "server/builtins/lists/special_lists.h"
#include "server/builtins/lists/type_filter.h"
#include "server/model/appearances/appearance_lookup.h"
#include "server/model/appearances/filter_values.h"
#include "server/model/map/areas.h"
#include "server/model/map/locations.h"
#include "server/model/map/vis_contents.h"
#include "server/model/objects/variables.h"
#include "server/model/tables/filter_lists.h"
#include "server/model/tables/id_arrays.h"
#include "server/model/tables/lists.h"
#include "server/model/tables/small_records.h"
#include "server/model/values/strings.h"
#include "server/model/world/turfs.h"
#include "server/players/clients/client_lists.h"
#include "server/procs/call_stack.h"
#include "server/storage/savefiles/savefile_entries.h"

namespace orvak::server {
namespace {

/// One pass over a list. Each function returns true once the item has been found.
class Search {
public:
    Search(InputTypes mask, const std::function<bool(Value)>& test) : mask(mask), test(test) {}

    // Callable only on a temporary, because it moves the result out. The object keeps a reference
    // to the caller's test, so it must not outlive the call that made it.
    std::optional<OwnedValue> In(Value list) && {
        Walk(list);
        return std::move(found);
    }

private:
    // Asked before a table is walked: could an item of these kinds pass at all? `kAnything` is
    // added because a mask with it lets every value through.
    bool Wants(InputTypes kinds) const { return mask.IsEmpty() || mask.Has(kinds | InputType::kAnything); }

    // The mask comes first, so the test never sees an item of a kind that was not asked for.
    bool Offer(Value item) {
        if ((!mask.IsEmpty() && !MatchesTypeFilter(item, mask)) || !test(item)) return false;
        found.emplace(item);
        return true;
    }

    /// For an item made for the occasion, which goes again unless it is kept.
    bool OfferNew(Value item) { return Offer(OwnedValue(item).Get()); }

    bool OfferAll(std::span<const Value> items) {
        return std::ranges::any_of(items, [this](Value item) { return Offer(item); });
    }

    bool OfferIds(std::span<const uint32_t> ids, ValueTag tag) {
        return std::ranges::any_of(ids, [&](uint32_t id) { return Offer({tag, id}); });
    }

    bool OfferTable(const RecordSlots& table, ValueTag tag, InputType kind) {
        // `Wants` in the condition skips the whole table when its kind is not in the mask. Ids for
        // which `FindCounted` gives nothing are passed over.
        for (uint32_t id = 0; Wants(kind) && id < table.IdLimit(); ++id) {
            if (table.FindCounted(id) && Offer({tag, id})) return true;
        }
        return false;
    }

    bool Walk(Value list) {
        switch (FamilyOf(list)) {
            case ListFamily::kNone:
            case ListFamily::kImageContents: return false;
            case ListFamily::kPlain: return GetList(list) && OfferAll(GetList(list)->Items());
            // An instance that has no args to give counts as an empty list.
            case ListFamily::kArgs: return OfferAll(ProcArgsOfInstance(list.datum).value_or(std::span<Value>()));
            case ListFamily::kContents: return WalkContents(OwnerOfList(list));
            case ListFamily::kAreaContents: return WalkArea(list.datum);
            case ListFamily::kWorldContents: return WalkWorld();
            case ListFamily::kVerbs: return WalkAppearance(list, &Appearance::verbs, ValueTag::kProc);
            case ListFamily::kOverlays: return WalkAppearance(list, &Appearance::overlays, ValueTag::kAppearance);
            case ListFamily::kUnderlays: return WalkAppearance(list, &Appearance::underlays, ValueTag::kAppearance);
            case ListFamily::kGroup: return GetMob(list.datum) && OfferIds(GetMob(list.datum)->group, ValueTag::kMob);
            // The items are the names of the vars, not their values. The owner is resolved first
            // because a list's own `vars` holds a string id and not the id of its owner.
            case ListFamily::kVars: return OfferIds(CollectVarNames(VarsListOwner(list)), ValueTag::kString);
            case ListFamily::kDirectory: return WalkDirectory(list.datum);
            case ListFamily::kClientSet: return OfferAll(ClientListItems(list));
            case ListFamily::kVisContents: return OfferAll(GetVisContents(list));
            case ListFamily::kVisLocs: return OfferAll(GetVisLocs(list));
            case ListFamily::kFilters: return WalkFilters(list);
        }
        return false;
    }

    bool OfferContents(const Contents& contents) {
        return FindInContents(contents, [this](const Movable& inside) { return Offer(inside.self); }) != nullptr;
    }

    /// A turf also holds what reaches into it from others. In the walk of an area, those that stand in it are met
    /// there, and those from elsewhere once, however many of its turfs they reach into.
    bool WalkContents(Value atom, AreaId walkedArea = kNoId) {
        // What stands on the atom comes before what reaches into it.
        if (OfferContents(GetContentsHeads(atom))) return true;
        const TurfExtra* extra = atom.Is(ValueTag::kTurf) ? GetTurfExtra(atom.datum) : nullptr;
        return extra && std::ranges::any_of(extra->overlaps, [&](Value other) {
                   if (walkedArea == kNoId) return Offer(other);
                   // Take a mob that stands in another area and reaches into two turfs of this
                   // one. At the first turf the insert succeeds and the mob is offered; at the
                   // second the insert fails and it is skipped. One that stands in this area is
                   // left out here, as it is offered where it stands.
                   if (GetAreaIdOf(GetValueLoc(other)) == walkedArea || !metOverlaps.insert(other).second) return false;
                   return Offer(other);
               });
    }

    /// Each turf with what is on it, then what stands in the area itself.
    bool WalkArea(AreaId area) {
        const bool wantsMovables = Wants({InputType::kObj, InputType::kMob});
        // Each call takes the previous turf and gives the next one. Null starts the walk and also
        // ends it.
        for (Value turf = FindTurfInArea(area, kNullValue); !turf.IsNull(); turf = FindTurfInArea(area, turf)) {
            // When only objs or mobs are wanted, the turfs are still stepped through for their
            // contents but not offered themselves.
            if ((Wants(InputType::kTurf) && Offer(turf)) || (wantsMovables && WalkContents(turf, area))) return true;
        }
        return wantsMovables && OfferContents(GetContentsHeads({ValueTag::kArea, area}));
    }

    /// As a loop over the world meets them.
    bool WalkWorld() {
        // The order is mobs, objs, turfs, areas, and scripts can see it in a loop.
        if (OfferTable(world.mobs, ValueTag::kMob, InputType::kMob) ||
            OfferTable(world.objs, ValueTag::kObj, InputType::kObj)) {
            return true;
        }
        // Turf ids run without gaps from 0 to the size of the map, so no lookup is needed as it is
        // for the tables.
        for (TurfId turf = 0; Wants(InputType::kTurf) && turf < world.map.extent.TurfCount(); ++turf) {
            if (Offer(MakeTurfValue(turf))) return true;
        }
        return OfferTable(world.areas, ValueTag::kArea, InputType::kArea);
    }

    // The member pointer chooses verbs, overlays or underlays, and the tag says what the bare ids
    // stand for. An owner without an appearance has no items.
    bool WalkAppearance(Value list, IdArrayId Appearance::*ids, ValueTag tag) {
        const Appearance* appearance = GetValueAppearance(OwnerOfList(list));
        return appearance && OfferIds(IdArrayItems(appearance->*ids), tag);
    }

    bool WalkDirectory(uint32_t savefile) {
        return std::ranges::any_of(SavefileEntryNames(savefile),
                                   [this](const std::string& name) { return OfferNew(InternStringValue(name)); });
    }

    bool WalkFilters(Value list) {
        // Needs no null check: `FamilyOf` gives `kFilters` only for a record that exists.
        const Value owner = GetRefRecord(list.datum)->owner;
        return std::ranges::any_of(IdArrayItems(GetFilterArrayOf(list)), [&](FilterId id) {
            // An id whose filter cannot be found is skipped. The record made for the others has
            // the same owner as the list, with the type and tag of the filter.
            const FilterBase* filter = GetFilter(id);
            return filter && OfferNew(AllocRefRecord(owner, ToUnderlying(filter->type), filter->tag));
        });
    }

    InputTypes mask;
    const std::function<bool(Value)>& test;
    std::optional<OwnedValue> found;
    // Filled only while an area is walked; the walk of a single turf does not need it.
    std::unordered_set<Value, ValueHash> metOverlaps;
};

}  // namespace

// Gathers with an empty mask because each call of `Next` brings a mask of its own.
ValueIterator::ValueIterator(Value list) {
    Find(list, {}, [this](Value item) {
        items.Push(item);
        return false;
    });
}

// Items that fail the mask are used up too. With a mob, an obj and a mob, asking for an obj gives
// the second item, and a call without a mask then gives the third; the first does not come back.
std::optional<Value> ValueIterator::Next(InputTypes mask) {
    while (position < items.size()) {
        const Value item = items[position++];
        if (mask.IsEmpty() || MatchesTypeFilter(item, mask)) return item;
    }
    return std::nullopt;
}

ValueArray ValueIterator::TakeAll() {
    // Copied before `Clear`, as the span points into `items`.
    ValueArray rest(std::span<const Value>(items.begin() + position, items.end()));
    items.Clear();
    position = 0;
    return rest;
}

std::optional<OwnedValue> ValueIterator::Find(Value list, InputTypes mask, const std::function<bool(Value)>& test) {
    return Search(mask, test).In(list);
}

}  // namespace orvak::server
