// What the special lists hold.

#include "server/builtins/lists/special_lists.h"

#include <algorithm>

#include "server/builtins/lists/type_filter.h"
#include "server/builtins/variables/value_types.h"
#include "server/model/appearances/appearance_lookup.h"
#include "server/model/effects/filter_lists.h"
#include "server/model/effects/filter_values.h"
#include "server/model/map/areas.h"
#include "server/model/map/locations.h"
#include "server/model/map/turfs.h"
#include "server/model/objects/variables.h"
#include "server/model/objects/vis_contents.h"
#include "server/model/tables/id_arrays.h"
#include "server/model/tables/lists.h"
#include "server/model/tables/small_records.h"
#include "server/model/tables/values/strings.h"
#include "server/players/clients/client_lists.h"
#include "server/procs/call_stack.h"
#include "server/storage/savefiles/savefile_entries.h"

namespace orvak::server {
namespace {

/// One pass over a list. Each function returns true once the item has been found.
class Search {
public:
    Search(InputTypes mask, const std::function<bool(Value)>& test) : mask(mask), test(test) {}

    std::optional<OwnedValue> In(Value list) && {
        Walk(list);
        return std::move(found);
    }

private:
    bool Wants(InputTypes kinds) const { return mask.IsEmpty() || mask.Has(kinds | InputType::kAnything); }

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
            case ListFamily::kArgs: return OfferAll(ProcArgsOfInstance(list.datum).value_or(std::span<Value>()));
            case ListFamily::kContents: return WalkContents(OwnerOfList(list));
            case ListFamily::kAreaContents: return WalkArea(list.datum);
            case ListFamily::kWorldContents: return WalkWorld();
            case ListFamily::kVerbs: return WalkAppearance(list, &Appearance::verbs, ValueTag::kProc);
            case ListFamily::kOverlays: return WalkAppearance(list, &Appearance::overlays, ValueTag::kAppearance);
            case ListFamily::kUnderlays: return WalkAppearance(list, &Appearance::underlays, ValueTag::kAppearance);
            case ListFamily::kGroup: return GetMob(list.datum) && OfferIds(GetMob(list.datum)->group, ValueTag::kMob);
            case ListFamily::kVars: return OfferIds(CollectVarNames(VarsListOwner(list)), ValueTag::kString);
            case ListFamily::kDirectory: return WalkDirectory(list.datum);
            case ListFamily::kClientSet: return OfferAll(ClientListItems(list));
            case ListFamily::kVisContents: return OfferAll(GetVisContents(list));
            case ListFamily::kVisLocs: return OfferAll(GetVisLocs(list));
            case ListFamily::kFilters: return WalkFilters(list);
        }
        return false;
    }

    /// A turf also holds what reaches into it from others. In the walk of an area, those that stand in it are met
    /// there.
    bool WalkContents(Value atom, AreaId walkedArea = kNoId) {
        if (FindInContents(GetContentsHeads(atom), [this](const Movable& inside) { return Offer(inside.self); }))
            return true;
        const TurfExtra* extra = atom.Is(ValueTag::kTurf) ? GetTurfExtra(atom.datum) : nullptr;
        return extra && std::ranges::any_of(extra->overlaps, [&](Value other) {
                   return (walkedArea == kNoId || GetAreaIdOf(GetValueLoc(other)) != walkedArea) && Offer(other);
               });
    }

    bool WalkArea(AreaId area) {
        const bool wantsMovables = Wants({InputType::kObj, InputType::kMob});
        for (Value turf = FindTurfInArea(area, kNullValue); !turf.IsNull(); turf = FindTurfInArea(area, turf)) {
            if (Offer(turf) || (wantsMovables && WalkContents(turf, area))) return true;
        }
        return false;
    }

    bool WalkWorld() {
        if (OfferTable(world.mobs, ValueTag::kMob, InputType::kMob) ||
            OfferTable(world.objs, ValueTag::kObj, InputType::kObj) ||
            OfferTable(world.areas, ValueTag::kArea, InputType::kArea)) {
            return true;
        }
        for (TurfId turf = 0; Wants(InputType::kTurf) && turf < world.map.extent.TurfCount(); ++turf) {
            if (Offer(MakeTurfValue(turf))) return true;
        }
        return false;
    }

    bool WalkAppearance(Value list, IdArrayId Appearance::*ids, ValueTag tag) {
        const Appearance* appearance = GetValueAppearance(OwnerOfList(list));
        return appearance && OfferIds(IdArrayItems(appearance->*ids), tag);
    }

    bool WalkDirectory(uint32_t savefile) {
        return std::ranges::any_of(SavefileEntryNames(savefile),
                                   [this](const std::string& name) { return OfferNew(InternStringValue(name)); });
    }

    bool WalkFilters(Value list) {
        const Value owner = GetRefRecord(list.datum)->owner;
        return std::ranges::any_of(IdArrayItems(GetFilterArrayOf(list)), [&](FilterId id) {
            const FilterBase* filter = GetFilter(id);
            return filter && OfferNew(AllocRefRecord(owner, ToUnderlying(filter->type), filter->tag));
        });
    }

    InputTypes mask;
    const std::function<bool(Value)>& test;
    std::optional<OwnedValue> found;
};

bool IsWholeFilterList(Value reference) {
    const RefRecord* record = GetRefRecord(reference.datum);
    return record && record->filterKind == 0 && !record->owner.Is(ValueTag::kInternalObject) &&
           !record->owner.Is(ValueTag::kRefRecord);
}

bool Holds(Value list, Value item, InputTypes mask = {}) {
    return FindInList(list, mask, [item](Value other) { return other == item; }).has_value();
}

bool IsInAppearanceList(Value item, Value list) {
    if (!item.Is(ValueTag::kImage) && !item.Is(ValueTag::kAppearance)) return false;
    return Holds(list, MakeAppearanceValue(GetValueAppearanceId(item)));
}

InputTypes KindOf(Value item) {
    for (const InputType kind : {InputType::kTurf, InputType::kObj, InputType::kMob, InputType::kArea}) {
        if (MatchesTypeFilter(item, kind)) return kind;
    }
    return {};
}

}  // namespace

ListFamily FamilyOf(Value list) {
    using enum ValueTag;
    // clang-format off
    switch (list.tag) {
        case kList: return ListFamily::kPlain;
        case kArgs: return ListFamily::kArgs;
        case kTurf: case kObj: case kMob: case kTurfContents: case kObjContents: case kMobContents:
            return ListFamily::kContents;
        case kArea: case kAreaContents: return ListFamily::kAreaContents;
        case kWorld: case kWorldContents: return ListFamily::kWorldContents;
        case kImage: case kImageContents: return ListFamily::kImageContents;
        case kMobVerbs: case kObjVerbs: case kTurfVerbs: case kAreaVerbs: case kClientVerbs: case kImageVerbs:
            return ListFamily::kVerbs;
        case kMobOverlays: case kObjOverlays: case kTurfOverlays: case kAreaOverlays: case kImageOverlays:
            return ListFamily::kOverlays;
        case kMobUnderlays: case kObjUnderlays: case kTurfUnderlays: case kAreaUnderlays: case kImageUnderlays:
            return ListFamily::kUnderlays;
        case kMobGroup: return ListFamily::kGroup;
        case kMobVars: case kObjVars: case kTurfVars: case kAreaVars: case kClientVars: case kDatumVars:
        case kImageVars: case kSavefileVars: case kListVars: case kWorldVars: case kGlobalVars:
            return ListFamily::kVars;
        case kSavefile: case kSavefileDir: return ListFamily::kDirectory;
        case kClientImages: case kClientScreen: return ListFamily::kClientSet;
        case kTurfVisContents: case kObjVisContents: case kMobVisContents: case kImageVisContents:
            return ListFamily::kVisContents;
        case kTurfVisLocs: case kObjVisLocs: case kMobVisLocs: return ListFamily::kVisLocs;
        case kRefRecord: return IsWholeFilterList(list) ? ListFamily::kFilters : ListFamily::kNone;
        default: return ListFamily::kNone;
    }
    // clang-format on
}

std::optional<OwnedValue> FindInList(Value list, InputTypes mask, const std::function<bool(Value)>& test) {
    return Search(mask, test).In(list);
}

ValueArray SpecialListItems(Value list) {
    ValueArray items;
    FindInList(list, {}, [&items](Value item) {
        items.Push(item);
        return false;
    });
    return items;
}

bool IsValueIn(Value item, Value container) {
    if (const ListRecord* list = GetList(container)) {
        // Every key is an item, but the table takes 0 and -0 for one key.
        if (!item.IsNumber() && list->associations.Find(item)) return true;
        return std::ranges::find(list->Items(), item) != list->Items().end();
    }
    switch (FamilyOf(container)) {
        case ListFamily::kContents: return IsMovableTag(item.tag) && GetValueLoc(item) == OwnerOfList(container);
        case ListFamily::kOverlays:
        case ListFamily::kUnderlays: return IsInAppearanceList(item, container);
        case ListFamily::kDirectory: return item.IsString() && HasSavefileEntry(container.datum, item.datum);
        case ListFamily::kClientSet: return ClientListHas(container, item);
        case ListFamily::kFilters: return false;
        default: return Holds(container, item, KindOf(item));
    }
}

Value VarsListOwner(Value list) {
    constexpr Value kGlobalsOwner{ValueTag::kWorld, 1};
    switch (list.tag) {
        case ValueTag::kListVars: return ParseListRefText(list);
        case ValueTag::kWorldVars: return kWorldValue;
        case ValueTag::kGlobalVars: return kGlobalsOwner;
        default: return FamilyOf(list) == ListFamily::kVars ? OwnerOfList(list) : list;
    }
}

}  // namespace orvak::server
