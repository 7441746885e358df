// What the special lists hold.

#include "server/builtins/lists/special_lists.h"

#include <algorithm>

#include "server/builtins/lists/type_filter.h"
#include "server/builtins/lists/value_iterator.h"
#include "server/model/appearances/appearance_lookup.h"
#include "server/model/appearances/filter_values.h"
#include "server/model/map/areas.h"
#include "server/model/map/atom_geometry.h"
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
#include "utils/strings/format.h"
#include "utils/strings/number_text.h"

namespace orvak::server {
namespace {

// A ref record counts as a filter list when its `filterKind` is 0 and its owner is neither an
// internal object nor another ref record. `FamilyOf` puts any other ref record under `kNone`,
// which makes it a value without items.
bool IsWholeFilterList(Value reference) {
    const RefRecord* record = GetRefRecord(reference.datum);
    return record && record->filterKind == 0 && !record->owner.Is(ValueTag::kInternalObject) &&
           !record->owner.Is(ValueTag::kRefRecord);
}

// Walks the list just as a script loop would, so its cost grows with the list. The mask lets the
// walk leave out whole tables that cannot contain the item.
bool Holds(Value list, Value item, InputTypes mask = {}) {
    return FindInList(list, mask, [item](Value other) { return other == item; }).has_value();
}

// The walk of overlays and underlays offers bare appearances, so an image has to be turned into
// the value of its appearance before the comparison. An obj or mob is not in such a list, even
// when it looks the same.
bool IsInAppearanceList(Value item, Value list) {
    if (!item.Is(ValueTag::kImage) && !item.Is(ValueTag::kAppearance)) return false;
    return Holds(list, MakeAppearanceValue(GetValueAppearanceId(item)));
}

/// What the walk of a turf meets: what stands on it, and what reaches into it from others.
bool ReachesInto(Value movable, Value turf) {
    // A turf may have no extra record, and then nothing reaches into it.
    const TurfExtra* extra = GetTurfExtra(turf.datum);
    return extra && std::ranges::find(extra->overlaps, movable) != extra->overlaps.end();
}

// Looks from the item to its loc instead of through the owner's contents, so the cost does not
// depend on how much the owner holds. It has to agree with what `WalkContents` offers.
bool IsInContents(Value item, Value owner) {
    if (!IsMovableTag(item.tag)) return false;
    return GetValueLoc(item) == owner || (owner.Is(ValueTag::kTurf) && ReachesInto(item, owner));
}

/// What the walk of an area meets: its turfs, what stands on them or in the area itself, and what reaches into them.
bool IsInArea(Value item, AreaId area) {
    if (item.Is(ValueTag::kTurf)) return GetAreaIdOf(item) == area;
    if (!IsMovableTag(item.tag)) return false;
    const Value loc = GetValueLoc(item);
    // Only the direct loc counts here: an obj inside a mob that stands on one of the area's turfs
    // has the mob as its loc, so this line does not accept it.
    if (loc == Value{ValueTag::kArea, area} || (loc.Is(ValueTag::kTurf) && GetAreaIdOf(loc) == area)) return true;
    // Left for last because it gathers the item's locs. A turf counts when it lies in the area and
    // also has the item among its `overlaps`, which is where the walk finds such items.
    return std::ranges::any_of(CollectAtomLocs(item), [&](Value turf) {
        return turf.Is(ValueTag::kTurf) && GetAreaIdOf(turf) == area && ReachesInto(item, turf);
    });
}

// Gives the one atom kind of the item, as a mask for `Holds`. For an obj looked up in the world,
// the walk then passes over the mobs, turfs and areas. Equal values share a tag, so the mask
// cannot hide a match. Any other value gives the empty mask, which means no restriction and not an
// empty result.
InputTypes KindOf(Value item) {
    for (const InputType kind : {InputType::kTurf, InputType::kObj, InputType::kMob, InputType::kArea}) {
        if (MatchesTypeFilter(item, kind)) return kind;
    }
    return {};
}

}  // namespace

// Goes by the tag alone, except for ref records, whose record decides. An atom and its contents
// list fall in the same family, so both are walked alike. It does not check that the owner exists;
// that is left to the code that reads the items.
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
    return ValueIterator::Find(list, mask, test);
}

// The iterator gathers the items when it is made and none has been taken yet, so this is the whole
// list, as a copy that later changes to the list do not touch.
ValueArray SpecialListItems(Value list) {
    return ValueIterator(list).TakeAll();
}

// Answers without a walk where the family allows a direct look, and falls back on the walk for the
// rest. A change to what a walk offers must be matched in the shortcut for that family, or `in`
// and a loop will disagree.
bool IsValueIn(Value item, Value container) {
    if (const ListRecord* list = GetList(container)) {
        // Every key is an item, but the table takes 0 and -0 for one key.
        if (!item.IsNumber() && list->associations.Find(item)) return true;
        // Reached by numbers and by items that are not a key. A miss in the table proves nothing,
        // because an item may stand in the list without an association.
        return std::ranges::find(list->Items(), item) != list->Items().end();
    }
    switch (FamilyOf(container)) {
        case ListFamily::kContents: return IsInContents(item, OwnerOfList(container));
        case ListFamily::kAreaContents: return IsInArea(item, container.datum);
        case ListFamily::kOverlays:
        case ListFamily::kUnderlays: return IsInAppearanceList(item, container);
        // Asks the savefile for the name itself, which spares the walk from interning the name of
        // every entry.
        case ListFamily::kDirectory: return item.IsString() && HasSavefileEntry(container.datum, item.datum);
        case ListFamily::kClientSet: return ClientListHas(container, item);
        // `in` finds nothing in a filter list, although a walk of it does give items:
        // `WalkFilters` makes a record for each filter as it goes.
        case ListFamily::kFilters: return false;
        // Also takes values that are no list. Their walk offers nothing, so the answer is false.
        default: return Holds(container, item, KindOf(item));
    }
}

// Writes the tag and the id in hexadecimal: tag byte 0x2a with id 0x1b becomes `2a:1b`. The datum
// of the result is thus the id of a string and not of the list, so `ParseListRefText` must turn it
// back before the list can be reached.
Value ListRefText(Value list) {
    return MakeRefValue(InternString(StrFormat("%2x:%x", TagToByte(list.tag), list.datum)), ValueTag::kListVars);
}

Value ParseListRefText(Value vars) {
    constexpr int kHexadecimal = 16;
    const std::string_view text = StringText(vars.datum);
    const auto tag = ParseU32(text, kHexadecimal);
    // The colon must come right after the digits of the tag. In `2a:1b` two characters are read,
    // the colon is at index 2 and the id starts at index 3.
    if (!text.substr(tag.length).starts_with(':')) return kNullValue;
    const Value list = MakeTypedValue(ParseU32(text.substr(tag.length + 1), kHexadecimal).value,
                                      TagFromByte(static_cast<uint8_t>(tag.value)));
    // Only the tag is checked. The id is handed back without looking the list up.
    return IsListTag(list.tag) ? list : kNullValue;
}

Value VarsListOwner(Value list) {
    constexpr Value kGlobalsOwner{ValueTag::kWorld, 1};
    switch (list.tag) {
        // Has to come before the general case, since the datum here is a string id and
        // `OwnerOfList` would take it for the id of an owner.
        case ValueTag::kListVars: return ParseListRefText(list);
        case ValueTag::kWorldVars: return kWorldValue;
        // The globals go by a value with the tag of the world and the datum 1, so code that gets
        // this owner has to look at the datum as well as the tag.
        case ValueTag::kGlobalVars: return kGlobalsOwner;
        default: return FamilyOf(list) == ListFamily::kVars ? OwnerOfList(list) : list;
    }
}

}  // namespace orvak::server
