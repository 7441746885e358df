/*
 * Carries out what scripts do with filters through values: a filter object of their own, a filter
 * of the pool, or an atom's filter list and the single filters in it. `PlaceOf` works out which of
 * these a value leads to, and `FilterAt` finds the filter there. Filters in the pool never change,
 * so editing an atom's filter means copying it, changing the copy, pooling that and giving the
 * atom a list with the new id. Reading a value can run script code, so the functions work on
 * copies and look things up again afterwards.
 */
#include "server/model/appearances/filter_values.h"

#include <vector>

#include "server/model/appearances/atom_appearance.h"
#include "server/model/appearances/filter_arguments.h"
#include "server/model/tables/filter_lists.h"
#include "server/model/tables/id_array_edits.h"
#include "server/model/tables/id_arrays.h"
#include "server/model/tables/lists.h"
#include "server/model/tables/small_records.h"
#include "server/model/values/script_calls.h"
#include "server/model/values/strings.h"
#include "utils/numbers/conversions.h"
#include "utils/strings/text_functions.h"

namespace orvak::server {
namespace {

constexpr std::string_view kBadFilter = "bad filter";

/// What a filter value leads to: a filter object, a filter of the pool, or an atom with or without one of its filters.
struct FilterPlace {
    // Its tag tells the cases apart. Under the tag of a reference the datum is a `FilterId` of the
    // pool, not a further reference to follow.
    Value owner;
    // Kind and tag pick one filter from an atom's list, and `kNone` stands for the whole list.
    FilterKind kind = FilterKind::kNone;
    uint8_t tag = 0;

    bool IsObject() const { return owner.Is(ValueTag::kInternalObject); }
    bool IsPooled() const { return owner.Is(ValueTag::kRefRecord); }
    // Also true for a null owner, so callers that need an atom must test the owner as well.
    bool IsWholeList() const { return !IsObject() && !IsPooled() && kind == FilterKind::kNone; }
};

const RefRecord* GetReference(Value value) {
    return GetRefRecord(IdIfType(value, ValueTag::kRefRecord));
}

/// A value that is no reference is its own owner.
FilterPlace PlaceOf(Value value, FilterKind kind = FilterKind::kNone, uint8_t tag = 0) {
    const RefRecord* reference = GetReference(value);
    // A reference whose record is gone must turn into null here. Kept as the owner, it would pass
    // for a filter of the pool, with its record's id read as a `FilterId`.
    if (!reference) return {value.Is(ValueTag::kRefRecord) ? kNullValue : value, kind, tag};
    // A reference without a kind stands for its whole owner, so the caller's kind and tag still
    // apply to it.
    if (FilterKind{reference->filterKind} == FilterKind::kNone) return {reference->owner, kind, tag};
    // One filter has no filters of its own to pick from.
    if (kind != FilterKind::kNone) return {kNullValue, kind, tag};
    return {reference->owner, FilterKind{reference->filterKind}, reference->filterTag};
}

// A value without an appearance gives `kNoId`, which callers treat as an empty list.
IdArrayId AtomFilters(Value atom) {
    const Appearance* appearance = GetValueAppearance(atom);
    return appearance ? appearance->filters : kNoId;
}

FilterObject* GetFilterObject(Value value) {
    return GetInternalData<FilterObject>(value, InternalKind::kFilter);
}

// The pointer leads into the pool or into a filter object and owns nothing, so copy the filter
// before anything that can run script code or change the atom. It is null for a whole list, for an
// object that is gone and for a filter no longer in its list.
const FilterBase* FilterAt(const FilterPlace& place) {
    if (place.IsWholeList()) return nullptr;
    if (place.IsPooled()) return GetFilter(place.owner.datum);
    if (place.IsObject()) return GetFilterObject(place.owner) ? &GetFilterObject(place.owner)->filter : nullptr;
    const IdArrayId list = AtomFilters(place.owner);
    // Looking up by kind and tag, not by position, lets a reference find its filter after others
    // were put in or taken out before it.
    const auto index = FindFilterInList(list, place.kind, place.tag);
    return index ? GetFilter(IdArrayItems(list)[*index]) : nullptr;
}

/// The atom whose whole list the value is a reference to; else null.
Value ListOwner(Value list) {
    const FilterPlace place = PlaceOf(list);
    // The value must be a reference: `PlaceOf` makes a plain atom its own owner, and that would
    // otherwise pass for its filter list.
    return GetReference(list) && place.IsWholeList() ? place.owner : kNullValue;
}

/// Gives the atom the list that `edit` makes of its own.
template <typename Edit>
void EditAtomFilters(Value atom, Edit edit) {
    // Without an appearance the id comes back unchanged, so nothing is stored and `edit` is not
    // called.
    ChangeAtomAppearance(atom, [&](AppearanceId id) {
        return GetAppearance(id) ? EditAppearance(id, [&](Appearance& copy) { copy.filters = edit(copy.filters); })
                                 : id;
    });
}

// An index equal to the length appends, so `kNoId` with index 0 makes a list of one. If the pool
// gives no id, the list stays as it was.
IdArrayId PutFilter(IdArrayId list, size_t index, const FilterBase& filter) {
    const FilterId id = AddUniqueFilter(filter);
    return id == kNoId ? list : IdArrayReplace(list, index, 1, {&id, 1});
}

std::optional<FilterBase> ReadFilterArguments(Value arguments) {
    const ListRecord* list = GetList(arguments);
    const Value typeKey = MakeStringValue(FixedName::kType);
    // The type is read before the rest, whatever its place in the list, since it decides the
    // defaults and which names are valid.
    const FilterKind kind =
        FilterKindByName(IdIfType(list ? GetListAssociation(*list, typeKey) : kNullValue, ValueTag::kString));
    if (kind == FilterKind::kNone) return std::nullopt;

    FilterBase filter = DefaultFilter(kind, static_cast<uint16_t>(world.tile.iconWidth));
    // The keys are copied and rooted, as script code that runs during the loop may change the list
    // or drop its last reference to a key.
    ValueArray keys = ItemsOf(arguments);
    const RootedSpan root(keys);
    for (const Value key : keys) {
        list = GetList(arguments);  // Writing an icon runs script code.
        if (!list || key == typeKey) continue;
        const StringId name = IdIfType(key, ValueTag::kString);
        // One bad argument gives up the whole filter, after its runtime error was raised.
        if (!CheckFilterArg(SetFilterArg(filter, name, GetListAssociation(*list, key)), name)) return std::nullopt;
    }
    return filter;
}

// A list with associations is read as the arguments of one filter, and a list without them as a
// list of filters. The depth limit also ends the recursion for a list that contains itself: a
// filter inside two nested lists is found, one inside three is not.
void CollectFilters(std::vector<FilterBase>& filters, Value value, int depth) {
    constexpr int kMaxListDepth = 2;
    const ListRecord* list = GetList(value);
    if (list && !list->associations.IsEmpty()) {
        if (auto filter = ReadFilterArguments(value)) filters.push_back(std::move(*filter));
    } else if (list && depth < kMaxListDepth) {
        ValueArray items = ItemsOf(value);
        const RootedSpan root(items);
        for (const Value item : items) CollectFilters(filters, item, depth + 1);
    } else if (const FilterBase* filter = GetReference(value) ? RefRecordFilter(value) : nullptr) {
        filters.push_back(*filter);
    } else {
        // A reference to an atom's filter list adds all its filters. Any other value, such as the
        // atom itself, has no list owner and adds nothing.
        for (const FilterId id : IdArrayItems(AtomFilters(ListOwner(value)))) {
            if (GetFilter(id)) filters.push_back(*GetFilter(id));
        }
    }
}

IdArrayId SetFilterListLength(IdArrayId list, StringId name, Value length) {
    if (name != FixedName::kLen) {
        RuntimeError(StrCat("filter list has no var named ", StringText(name)));
        return list;
    }
    // Null counts as 0 and empties the list. Other values that are no numbers are ignored without
    // an error.
    if (!length.IsNumber() && !length.IsNull()) return list;
    // Cuts from the new length to the end, so length 2 keeps the first two of five filters. It
    // cannot make the list longer.
    return IdArrayRemove(list, FloatToU32Clamped(ValueToFloat(length)), SIZE_MAX);
}

void SetFilterObjectArg(Value object, StringId name, Value value) {
    if (!GetFilterObject(object)) return RuntimeError(kBadFilter);
    // The write goes to a copy, since taking an icon can run script code that deletes the object.
    // The object is looked up again afterwards and gets the copy if it still exists.
    FilterBase filter = GetFilterObject(object)->filter;
    if (!CheckFilterArg(SetFilterArg(filter, name, value), name)) return;
    if (FilterObject* survivor = GetFilterObject(object)) survivor->filter = std::move(filter);
}

}  // namespace

StringId FilterObject::TextId() const {
    return FilterToText(filter);
}

OwnedValue NewFilterObject(FilterBase filter) {
    const OwnedValue object(
        NewInternalObject(InternalKind::kFilter, std::make_unique<FilterObject>(std::move(filter))));
    // Scripts get a reference to the object, so that it is handled like a reference to an atom's
    // filter and `PlaceOf` can resolve both.
    return OwnedValue(object->IsNull() ? kNullValue : AllocRefRecord(object.Get()));
}

OwnedValue FilterFromArgList(Value arguments) {
    std::optional<FilterBase> filter = ReadFilterArguments(arguments);
    return filter ? NewFilterObject(std::move(*filter)) : OwnedValue();
}

const FilterBase* RefRecordFilter(Value reference) {
    return FilterAt(PlaceOf(reference));
}

// For an atom this is the id of the list it already has, even when the value refers to one filter
// in it. An object or a filter of the pool gets a list of one.
IdArrayId GetFilterArrayOf(Value value) {
    const FilterPlace place = PlaceOf(value);
    if (!place.IsObject() && !place.IsPooled()) return AtomFilters(place.owner);
    const FilterBase* filter = FilterAt(place);
    return filter ? PutFilter(kNoId, 0, *filter) : kNoId;
}

std::optional<size_t> FindFilterIndex(const RefRecord& reference) {
    if (FilterKind{reference.filterKind} == FilterKind::kNone) return std::nullopt;
    return FindFilterInList(AtomFilters(reference.owner), FilterKind{reference.filterKind}, reference.filterTag);
}

IdArrayId FiltersFromValue(IdArrayId list, Value value) {
    // Reading the value can run script code, so that is over before anything without a reference is made.
    std::vector<FilterBase> filters;
    CollectFilters(filters, value, 0);
    for (FilterBase& filter : filters) {
        // Each append can make another array, and the one before it is then let go. When the
        // append hands back the same id, nothing is released, as that array is still in use.
        const IdArrayId shorter = std::exchange(list, AppendFilter(list, std::move(filter)));
        if (shorter != list) ReleaseIdArray(shorter);
    }
    return list;
}

OwnedValue ExpandRefRecord(Value reference) {
    if (const FilterBase* filter = GetReference(reference) ? RefRecordFilter(reference) : nullptr)
        return FilterToList(*filter);
    ValueArray filters;
    // A value that is no reference to a list has no owner here and gives an empty list.
    for (const FilterId id : IdArrayItems(AtomFilters(ListOwner(reference)))) {
        filters.Push(GetFilter(id) ? FilterToList(*GetFilter(id)).Get() : kNullValue);
    }
    return NewList(filters);
}

OwnedValue ReadFilterListVar(Value holder, FilterKind kind, uint8_t tag, StringId name) {
    const FilterPlace place = PlaceOf(holder, kind, tag);
    // The length belongs to the whole list. For a single filter "len" is looked up among its
    // arguments like any other name.
    if (place.IsWholeList() && name == FixedName::kLen) {
        return OwnedValue(MakeNumberValue(static_cast<float>(IdArrayItems(AtomFilters(place.owner)).size())));
    }
    if (place.IsWholeList()) {
        RuntimeError(StrCat("Cannot read ", ShortValueText(holder), ".", StringText(name)));
        return {};
    }
    const FilterBase* filter = FilterAt(place);
    if (!filter) {
        RuntimeError(kBadFilter);
        return {};
    }
    std::optional<OwnedValue> value = GetFilterArg(*filter, name);
    // An empty result means that the filter's kind has no such argument, so the error is raised
    // and the script reads null.
    if (!value) CheckFilterArg(FilterArgError::kNotFound, name);
    return std::move(value).value_or(OwnedValue());
}

bool SetFilterVar(Value holder, FilterKind kind, uint8_t tag, StringId name, Value value) {
    const FilterPlace place = PlaceOf(holder, kind, tag);
    // A filter of the pool may be shared by many lists, so it takes no writes. The result tells
    // whether the place can be written at all; a write that failed with a runtime error still
    // returns true.
    if (place.IsPooled()) return false;
    if (place.IsObject()) {
        SetFilterObjectArg(place.owner, name, value);
    } else {
        EditAtomFilters(place.owner,
                        [&](IdArrayId list) { return SetFilterVarInList(list, place.kind, place.tag, name, value); });
    }
    return true;
}

IdArrayId SetFilterVarInList(IdArrayId list, FilterKind kind, uint8_t tag, StringId name, Value value) {
    if (kind == FilterKind::kNone) return SetFilterListLength(list, name, value);
    const auto index = FindFilterInList(list, kind, tag);
    if (!index) {
        RuntimeError(kBadFilter);
        return list;
    }
    // The copy keeps its tag, so references to this filter still find it after the write. On an
    // error the old list comes back and the atom keeps it.
    FilterBase filter = *GetFilter(IdArrayItems(list)[*index]);
    return CheckFilterArg(SetFilterArg(filter, name, value), name) ? PutFilter(list, *index, filter) : list;
}

// Null removes the filter at the index, and a reference to a filter replaces it. In a list of
// three, index 3 appends and index 4 does nothing. Values that lead to no filter change nothing.
void EditAtomFilterList(Value atom, size_t index, Value filter) {
    const FilterBase* given = GetReference(filter) ? RefRecordFilter(filter) : nullptr;
    EditAtomFilters(atom, [&](IdArrayId list) {
        if (filter.IsNull()) return IdArrayRemove(list, index, 1);
        if (!given || index > IdArrayItems(list).size()) return list;
        FilterBase tagged = *given;
        // The source may come from another atom, where its tag was given out separately. A new tag
        // for this list keeps references by kind and tag from meeting the wrong filter.
        tagged.tag = NextFilterTag(list, tagged.type);
        return PutFilter(list, index, tagged);
    });
}

// Unlike `EditAtomFilterList` this keeps the tag that the filter came with, so a changed copy of
// the old filter stays reachable through existing references.
void ReplaceAtomFilter(Value atom, size_t index, const FilterBase& filter) {
    EditAtomFilters(atom, [&](IdArrayId list) { return PutFilter(list, index, filter); });
}

bool AppendAtomFilter(Value list, Value filter) {
    const Value atom = ListOwner(list);
    // The current length as index makes the edit an append.
    if (!atom.IsNull()) EditAtomFilterList(atom, IdArrayItems(AtomFilters(atom)).size(), filter);
    return !atom.IsNull();
}

bool SetFiltersOfListOwner(Value list, Value filters) {
    const Value atom = ListOwner(list);
    if (!atom.IsNull()) SetAtomFilters(atom, filters);
    return !atom.IsNull();
}

bool RemoveFilterOfListOwner(Value list, Value filter) {
    const Value atom = ListOwner(list);
    const auto ids = IdArrayItems(AtomFilters(atom));
    const FilterBase* unwanted = RefRecordFilter(filter);
    // Goes from the end, so the last of several matching filters is removed. The index is tested
    // before it is lowered, so for three filters it runs 2, 1, 0 and an empty list ends at once.
    for (size_t index = ids.size(); unwanted && index-- > 0;) {
        const FilterBase* candidate = GetFilter(ids[index]);
        // Filters are matched by content, so the given one may be an object that was never in this
        // list.
        if (!candidate || candidate->Compare(*unwanted) != 0) continue;
        // The edit gives the atom another list, after which `ids` may no longer be valid, so the
        // function returns without reading on.
        EditAtomFilterList(atom, index, kNullValue);
        return true;
    }
    return false;
}

}  // namespace orvak::server
