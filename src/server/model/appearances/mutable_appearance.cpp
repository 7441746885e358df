/*
 * Edits a private `Appearance` var by var and interns it when an id is asked for. Plain vars go
 * straight into the record, while list-like vars wait in `pending` as script lists.
 * `ResolvePendingOverlays` turns those lists into fields of the record, interns it and caches the
 * id in `current`. Each change must clear `current`, or the next resolution would return the old
 * id.
 */
#include "server/model/appearances/mutable_appearance.h"

#include <algorithm>
#include <vector>

#include "server/model/appearances/appearance_vars.h"
#include "server/model/appearances/atom_appearance.h"
#include "server/model/appearances/filter_values.h"
#include "server/model/tables/filter_lists.h"
#include "server/model/tables/id_arrays.h"
#include "server/model/tables/lists.h"
#include "server/model/tables/types.h"
#include "server/model/values/value_visitor.h"

namespace orvak::server {
namespace {

using PendingList = MutableAppearance::PendingList;

constexpr uint32_t kFiltersVersion = 512;

/// Mutable appearances among each other's overlays resolve by recursion. One deeper than this is left out.
constexpr uint32_t kMaxResolveDepth = 200;

/// A var whose items lie in an id array of the record, as the ids of values with one tag.
struct ListVar {
    StringId name;
    PendingList pending;
    IdArrayId Appearance::*field;
    ValueTag itemTag;
};

// Resolution goes through these in table order. Colour and filters are not here, because their
// lists do not turn into ids item by item.
constexpr ListVar kListVars[] = {
    {FixedName::kUnderlays, PendingList::kUnderlays, &Appearance::underlays, ValueTag::kAppearance},
    {FixedName::kOverlays, PendingList::kOverlays, &Appearance::overlays, ValueTag::kAppearance},
    {FixedName::kVerbs, PendingList::kVerbs, &Appearance::verbs, ValueTag::kProc},
};

const ListVar* FindListVar(StringId name) {
    const ListVar* var = std::ranges::find(kListVars, name, &ListVar::name);
    return var == std::end(kListVars) ? nullptr : var;
}

bool IsFiltersVar(StringId name) {
    return name == FixedName::kFilters && WorldVersion() >= kFiltersVersion;
}

/// Keeps the record's memory while script code runs that may delete its image.
std::shared_ptr<MutableAppearance> Pin(MutableAppearance& appearance) {
    // Null for an appearance that no shared pointer owns, such as a `ScopedMutableAppearance`; its
    // scope keeps that one in memory.
    return appearance.weak_from_this().lock();
}

void Invalidate(MutableAppearance& appearance) {
    ClearAppearanceSlot(appearance.current);
}

// The references must move while the old record is still there, since the assignment below
// overwrites the ids that it names.
void StoreRecord(MutableAppearance& appearance, Appearance record) {
    MoveAppearanceReferences(appearance.record, record);
    appearance.record = std::move(record);
    Invalidate(appearance);
}

// The edit works on a copy, so that `StoreRecord` still has the untouched old record to compare
// references with.
template <typename Edit>
void EditRecord(MutableAppearance& appearance, Edit edit) {
    Appearance copy = appearance.record;
    edit(copy);
    StoreRecord(appearance, std::move(copy));
}

// A null list ends the override, and the field of the record counts again.
void SetPending(MutableAppearance& appearance, PendingList which, Value list) {
    Invalidate(appearance);
    ValueAssign(appearance.pending[which], list);
}

// The slot is emptied without a release, and the returned value takes over the one reference that
// it held. The slot is then free for a new list if script code writes one during the resolution.
OwnedValue TakePending(MutableAppearance& appearance, PendingList which) {
    return OwnedValue::Adopt(std::exchange(appearance.pending[which], kNullValue));
}

void DropPendingLists(MutableAppearance& appearance) {
    ValueArrayClear(appearance.pending);
}

/// The appearance or the proc that a value gives as an item of such a list, or `kNoId`.
uint32_t ItemId(const ListVar& var, Value item) {
    if (var.itemTag == ValueTag::kAppearance) return GetShownAppearanceId(item);
    // Text is read as a path first, so a verb may be given as either a proc or its path.
    return IdIfType(item.IsString() ? TypePathToValue(item.datum) : item, ValueTag::kProc);
}

// A null slot leaves the field as it is, but an empty list is not null and replaces the field with
// no ids. The loop runs over `items` and not over the list itself, as `ItemId` can run script code
// that changes the list.
void ResolveList(MutableAppearance& appearance, const ListVar& var) {
    const OwnedValue list = TakePending(appearance, var.pending);
    if (list->IsNull()) return;
    std::vector<uint32_t> ids;
    ValueArray items = ItemsOf(list.Get());
    const RootedSpan root(items);
    for (const Value item : items) {
        // An item that names nothing takes up no place, so three items with a bad second one give
        // two ids. Items past the length limit are left out.
        if (const uint32_t id = ItemId(var, item); id != kNoId && ids.size() < kMaxInternedIdArrayLength)
            ids.push_back(id);
    }
    EditRecord(appearance, [&](Appearance& record) { record.*var.field = IdArrayFromIds(ids); });
}

void ResolveColor(MutableAppearance& appearance) {
    const OwnedValue list = TakePending(appearance, PendingList::kColor);
    // Writes the record without `EditRecord`. The cached id needs no clearing here, because
    // `SetPending` cleared it when the list was put in.
    if (!list->IsNull()) SetColorOverMatrix(appearance.record, list.Get());
}

void ResolveFilters(MutableAppearance& appearance) {
    const OwnedValue list = TakePending(appearance, PendingList::kFilters);
    if (list->IsNull()) return;
    // Starting from `kNoId` makes the pending list replace the old filters instead of following
    // them.
    const IdArrayId filters = FiltersFromValue(kNoId, list.Get());
    EditRecord(appearance, [&](Appearance& record) { record.filters = filters; });
}

/// Marks an appearance while it resolves, however that ends.
class Resolution {
public:
    // The flag stops an appearance that reaches itself, and the counter stops a long chain of
    // different ones.
    explicit Resolution(MutableAppearance& appearance) : appearance(appearance) {
        appearance.isResolving = true;
        ++world.appearanceResolveDepth;
    }
    Resolution(const Resolution&) = delete;
    ~Resolution() {
        appearance.isResolving = false;
        --world.appearanceResolveDepth;
    }

private:
    MutableAppearance& appearance;
};

OwnedValue ListOfOne(Value item) {
    return item.IsNull() ? OwnedValue() : NewList({&item, 1});
}

// A list is copied, so what the script later does to its own list has no effect; it has to change
// the one that reading the var gives. A single item becomes a list of one.
void WriteList(MutableAppearance& appearance, const ListVar& var, Value value) {
    const OwnedValue list =
        IsListTag(value.tag) ? NewList(ItemsOf(value)) : ListOfOne(MakeRefValue(ItemId(var, value), var.itemTag));
    // Clears the old ids, which would otherwise show again when `list` is null and so overrides
    // nothing.
    EditRecord(appearance, [&](Appearance& record) { record.*var.field = kNoId; });
    SetPending(appearance, var.pending, list.Get());
}

// A list is kept itself and not copied, so later changes to it count until the next resolution.
// One filter is copied into a new object, which cuts its tie to the atom or pool it came from. Any
// value that is neither of these nor a reference to a whole list clears the filters.
void WriteFilters(MutableAppearance& appearance, Value value) {
    OwnedValue list;
    IdArrayId filters = kNoId;
    if (value.Is(ValueTag::kList)) {
        list = OwnedValue(value);
    } else if (const FilterBase* filter = RefRecordFilter(value)) {
        list = ListOfOne(NewFilterObject(*filter).Get());
    } else if (const RefRecord* reference = GetRefRecord(IdIfType(value, ValueTag::kRefRecord))) {
        // `RefRecordFilter` gave null, so the reference names no single filter; kind `kNone` marks
        // one to a whole list, whose id array can be taken over as it is.
        if (reference->filterKind == ToUnderlying(FilterKind::kNone)) filters = GetFilterArrayOf(value);
    }
    EditRecord(appearance, [&](Appearance& record) { record.filters = filters; });
    SetPending(appearance, PendingList::kFilters, list.Get());
}

void WriteWholeAppearance(MutableAppearance& appearance, Value source) {
    // Holds the source through the steps below, which release what this appearance held and might
    // otherwise free it.
    const OwnedValue shown(MakeAppearanceValue(GetShownAppearanceId(source)));
    const AppearanceId id = IdIfType(shown.Get(), ValueTag::kAppearance);
    DropPendingLists(appearance);
    StoreRecord(appearance, CopyAppearance(id));
    // The record is an exact copy of `id`, so that id can serve as the interned form at once. This
    // has to follow `StoreRecord`, which clears the slot.
    if (GetAppearance(id)) SetAppearanceSlot(appearance.current, id);
}

/// `how` is the column of the var table to use.
bool WriteMutableVar(MutableAppearance& appearance, StringId name, Value value,
                     AppearanceVar::Write AppearanceVar::*how) {
    const auto pin = Pin(appearance);
    const AppearanceVar* var = FindAppearanceVar(name);
    if (name == FixedName::kColor && value.Is(ValueTag::kList)) {
        // Comes before the var table, so a colour list waits as a list even in a relative write,
        // where it replaces the colour.
        SetPending(appearance, PendingList::kColor, value);
    } else if (var && var->*how) {
        // Takes in a waiting colour list before the new value is written. Otherwise a list set
        // first and a plain colour set second would end with the list, as the next resolution
        // would put it over the colour.
        if (name == FixedName::kColor || name == FixedName::kAlpha) ResolveColor(appearance);
        EditRecord(appearance, [&](Appearance& record) { (var->*how)(record, value); });
    } else if (const ListVar* list = FindListVar(name)) {
        WriteList(appearance, *list, value);
    } else if (IsFiltersVar(name) && how == &AppearanceVar::write) {
        // A relative write does not get here: with the `add` column, `filters` goes on to the
        // false below.
        WriteFilters(appearance, value);
    } else if (name == FixedName::kAppearance) {
        WriteWholeAppearance(appearance, value);
    } else {
        return false;
    }
    return true;
}

/// The pending list, which `make` makes when there is none, so that what the script does to it counts.
template <typename Make>
OwnedValue ListView(MutableAppearance& appearance, PendingList which, Make make) {
    // Even a mere read drops the cached id, since the script can change the list afterwards
    // without any call that would tell.
    if (appearance.pending[which].IsNull()) SetPending(appearance, which, make().Get());
    return OwnedValue(appearance.pending[which]);
}

OwnedValue IdsToList(IdArrayId array, ValueTag tag) {
    std::vector<Value> items;
    for (const uint32_t id : IdArrayItems(array)) items.push_back(MakeRefValue(id, tag));
    return NewList(items);
}

// Each object holds a copy of its filter, so changing one reaches the record only through the
// pending list. Ids that name no filter are skipped.
OwnedValue FiltersToList(IdArrayId filters) {
    ValueArray objects;
    for (const FilterId id : IdArrayItems(filters)) {
        if (const FilterBase* filter = GetFilter(id)) objects.Push(NewFilterObject(*filter).Get());
    }
    return NewList(objects);
}

// The id must name an appearance, which `ApplyMutableAppearance` has checked.
void ApplyToMovable(Movable& movable, AppearanceId id) {
    const Appearance& appearance = *GetAppearance(id);
    movable.pixelOffsets = appearance.pixelOffsets;
    ClearAppearanceSlot(movable.shownAppearance);
    SetLocsAppearance(movable.self, id);
    SetAtomDir(movable.self, appearance.dir);
}

}  // namespace

MutableAppearance::MutableAppearance(AppearanceId from) {
    StoreRecord(*this, CopyAppearance(from));
    if (GetAppearance(from)) SetAppearanceSlot(current, from);
}

void MutableAppearanceReleaseRefs(MutableAppearance& appearance) noexcept {
    StoreRecord(appearance, {});
    DropPendingLists(appearance);
}

MutableAppearance* GetMutableAppearance(Value image) {
    const Image* record = GetImage(IdIfType(image, ValueTag::kImage));
    return record ? record->mutableAppearance.get() : nullptr;
}

bool BuildAppearanceFromVars(MutableAppearance& appearance, StringId name, Value value) {
    return WriteMutableVar(appearance, name, value, &AppearanceVar::write);
}

bool AddAppearanceVar(MutableAppearance& appearance, StringId name, Value value) {
    return WriteMutableVar(appearance, name, value, &AppearanceVar::add);
}

std::optional<OwnedValue> GetMutableAppearanceVar(MutableAppearance& appearance, StringId name) {
    const Appearance& record = appearance.record;
    if (name == FixedName::kInvisibility)
        return OwnedValue(MakeTruthValue(!record.flags.Has(AppearanceFlag::kVisible)));
    if (name == FixedName::kAppearance) return OwnedValue(MakeAppearanceValue(ResolvePendingOverlays(appearance)));
    // A plain colour with no list waiting falls through to the var table; a matrix is handed out
    // as a list that can be changed.
    if (name == FixedName::kColor && (record.colorMatrix || !appearance.pending[PendingList::kColor].IsNull())) {
        return ListView(appearance, PendingList::kColor, [&] { return GetColorValue(record); });
    }
    if (IsFiltersVar(name))
        return ListView(appearance, PendingList::kFilters, [&] { return FiltersToList(record.filters); });
    if (const ListVar* list = FindListVar(name)) {
        return ListView(appearance, list->pending, [&] { return IdsToList(record.*list->field, list->itemTag); });
    }
    if (const AppearanceVar* var = FindAppearanceVar(name)) return var->read(record);
    return std::nullopt;
}

AppearanceId ResolvePendingOverlays(MutableAppearance& appearance) {
    if (appearance.current != kNoId) return appearance.current;
    // If A and B are each other's overlay, resolving A resolves B, which asks A again and gets
    // `kNoId`; B is then built without that overlay. The pending lists stay untouched on this
    // path.
    if (appearance.isResolving || world.appearanceResolveDepth >= kMaxResolveDepth) return kNoId;

    // Declared before `resolution` and therefore destroyed after it, since that destructor still
    // writes to the appearance.
    const auto pin = Pin(appearance);
    const Resolution resolution(appearance);
    for (const ListVar& var : kListVars) ResolveList(appearance, var);
    ResolveColor(appearance);
    ResolveFilters(appearance);
    // Comes last, because each edit above clears the slot.
    SetAppearanceSlot(appearance.current, AddUniqueAppearance(appearance.record));
    return appearance.current;
}

void ApplyMutableAppearance(Value atom, MutableAppearance& appearance) {
    const AppearanceId id = ResolvePendingOverlays(appearance);
    // A resolution that was refused leaves the atom as it was.
    if (!GetAppearance(id)) return;
    if (Movable* movable = GetMovable(atom)) return ApplyToMovable(*movable, id);
    if (!atom.Is(ValueTag::kClient)) return SetLocsAppearance(atom, id);

    // The offsets go to the client itself, and the appearance it gets has them set to zero, so
    // they are held in one place.
    SetClientPixelOffsets(atom.datum, GetAppearance(id)->pixelOffsets);
    SetLocsAppearance(atom, SetAppearancePixelOffsets(id, {}));
}

// The record holds layers as bare ids, so the visitor gets values made on the spot. The pending
// lists are real values and are passed as they are.
void VisitMutableAppearanceValues(MutableAppearance& appearance, ValueVisitor& visitor) {
    const Appearance& record = appearance.record;
    for (const Value pointer : record.pointers) visitor.VisitCopy(pointer);
    for (const IdArrayId layers : {record.overlays, record.underlays}) {
        for (const AppearanceId id : IdArrayItems(layers)) visitor.VisitCopy(MakeAppearanceValue(id));
    }
    visitor.VisitCopy(MakeAppearanceValue(appearance.current));
    visitor(appearance.pending);
}

}  // namespace orvak::server
