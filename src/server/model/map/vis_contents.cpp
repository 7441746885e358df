/*
 * Keeps the links between atoms and the atoms they show. A link is stored twice: in the holder's
 * visContents, in order of adding, and in the shown atom's visLocs, sorted by raw value.
 * AddVisContent and RemoveVisContent change both sides together, and the bulk and clear functions
 * go through them. The holder's side owns a reference to the shown atom; the way back takes none.
 * Slots are made for a first link and freed once both lists are empty. VisContentsReaches climbs
 * from an atom to whatever draws it, which is how cycles are refused.
 */
#include "server/model/map/vis_contents.h"

#include <algorithm>
#include <memory>
#include <unordered_set>
#include <vector>

#include "server/model/appearances/appearance_lookup.h"
#include "server/model/map/change_marks.h"
#include "server/model/map/locations.h"
#include "server/model/objects/deletion.h"
#include "server/model/tables/lists.h"
#include "server/model/world/turfs.h"

namespace orvak::server {
namespace {

using SlotPlace = std::unique_ptr<VisualSlot>;

// The order of visLocs. Insertion, removal and lookup must share it, or the binary searches miss.
bool IsBefore(Value a, Value b) {
    return CompareValuesRaw(a, b) < 0;
}

// Gives the place that holds a slot, which may itself be empty. A turf has one only while its
// extra record exists, so null does not mean that a turf cannot be linked.
SlotPlace* FindSlotPlace(Value atom) {
    if (Movable* movable = GetMovable(atom)) return &movable->visual;
    const ValueTag kind = ValueBaseKind(atom.tag);
    if (Image* image = kind == ValueTag::kImage ? GetImage(atom.datum) : nullptr) return &image->visual;
    TurfExtra* extra = kind == ValueTag::kTurf ? GetTurfExtra(atom.datum) : nullptr;
    return extra ? &extra->visual : nullptr;
}

bool CanBeLinked(Value atom) {
    return IsTurfOnMap(atom) || (GetObject(atom) && FindSlotPlace(atom) && !IsBeingDeleted(atom));
}

// Needs an atom that CanBeLinked accepts, since the place is used without a test for null. For a
// turf this adds the extra record.
VisualSlot& MakeSlot(Value atom) {
    SlotPlace& place = atom.Is(ValueTag::kTurf) ? GetTurfContentsRecord(atom.datum)->visual : *FindSlotPlace(atom);
    if (!place) place = std::make_unique<VisualSlot>();
    return *place;
}

void FreeSlotIfEmpty(Value atom) {
    SlotPlace& place = *FindSlotPlace(atom);
    if (!place->visContents.empty()) return;
    // Both belong to visContents and are reset once that is empty, even if the slot lives on for
    // its visLocs. Until then, `showsTurfs` tells that a turf was added since the list was last
    // empty.
    place->changeStamp = 0;
    place->showsTurfs = false;
    if (!place->visLocs.empty()) return;
    place.reset();
    if (atom.Is(ValueTag::kTurf)) FreeTurfExtraIfEmpty(atom.datum);
}

bool IsShownIn(Value shown, Value holder) {
    // Searches the shown atom's side, because that one is sorted and the holder's is not.
    return std::ranges::binary_search(GetVisLocs(shown), holder, IsBefore);
}

/// What would draw the atom as part of itself: those that list it, and its turf.
void AddShowers(std::vector<Value>& showers, Value atom) {
    const Movable* movable = GetMovable(atom);
    // A turf draws the movables on it, so it counts here unless it or the movable hides.
    if (movable && movable->IsOnTurf() && !HidesFromVisContents(atom) && !HidesFromVisContents(movable->loc)) {
        showers.push_back(movable->loc);
    }
    const std::span<const Value> visLocs = GetVisLocs(atom);
    showers.insert(showers.end(), visLocs.begin(), visLocs.end());
}

/// Calls `change(atom, other)` for each of the others, and says whether any call did something.
template <typename Change>
bool ForEachOther(Value atom, Value others, Change change) {
    const RootedValue held(NormaliseObjValue(atom));
    // Copied and rooted, so that links can change and references drop while the loop runs.
    ValueArray items = ItemsOf(others);
    const RootedSpan root(items);
    bool changed = false;
    // `|=` does not short-circuit, so the remaining items are still handled after a success.
    for (const Value& other : items) changed |= change(held.Get(), other);
    return changed;
}

}  // namespace

VisualSlot* GetVisualSlot(Value atom) {
    const SlotPlace* place = FindSlotPlace(atom);
    return place ? place->get() : nullptr;
}

std::span<const Value> GetVisContents(Value atom) {
    const VisualSlot* slot = GetVisualSlot(atom);
    return slot ? std::span<const Value>(slot->visContents) : std::span<const Value>();
}

std::span<const Value> GetVisLocs(Value atom) {
    const VisualSlot* slot = GetVisualSlot(atom);
    return slot ? std::span<const Value>(slot->visLocs) : std::span<const Value>();
}

bool HidesFromVisContents(Value atom) {
    constexpr uint16_t kVisHide = 0x80;
    const Appearance* appearance = GetValueAppearance(atom);
    return appearance && (appearance->visFlags & kVisHide) != 0;
}

bool AddVisContent(Value holder, Value shown) {
    holder = NormaliseObjValue(holder);
    shown = NormaliseObjValue(shown);
    if (holder == shown || !CanBeLinked(holder) || !CanBeLinked(shown) || IsShownIn(shown, holder)) return false;
    // If the holder is already drawn as part of `shown`, the link would close a cycle. When A
    // shows B, adding A to B asks whether A reaches B, which it does, so the link is refused.
    // Turfs are exempt, so cycles through them can exist.
    if (!shown.Is(ValueTag::kTurf) && VisContentsReaches(shown, holder)) return false;

    VisualSlot& slot = MakeSlot(holder);
    slot.visContents.push_back(shown);
    slot.showsTurfs |= shown.Is(ValueTag::kTurf);
    // `slot` stays valid even if this adds a turf record, since each slot is its own allocation.
    std::vector<Value>& visLocs = MakeSlot(shown).visLocs;
    visLocs.insert(std::ranges::lower_bound(visLocs, holder, IsBefore), holder);
    ValueIncRef(shown);
    StampAtomChanged(holder);
    return true;
}

bool RemoveVisContent(Value holder, Value shown) {
    holder = NormaliseObjValue(holder);
    shown = NormaliseObjValue(shown);
    if (!IsShownIn(shown, holder)) return false;

    std::vector<Value>& visLocs = GetVisualSlot(shown)->visLocs;
    visLocs.erase(std::ranges::lower_bound(visLocs, holder, IsBefore));
    std::vector<Value>& visContents = GetVisualSlot(holder)->visContents;
    visContents.erase(std::ranges::find(visContents, shown));
    FreeSlotIfEmpty(shown);
    FreeSlotIfEmpty(holder);
    StampAtomChanged(holder);
    // Comes last, because this may be the final reference and `shown` is needed until here.
    ValueDecRef(shown);
    return true;
}

void AddVisContents(Value holder, Value others) {
    ForEachOther(holder, others, AddVisContent);
}

void AddVisLocs(Value shown, Value others) {
    ForEachOther(shown, others, [](Value atom, Value holder) { return AddVisContent(holder, atom); });
}

bool RemoveVisContents(Value holder, Value others) {
    return ForEachOther(holder, others, RemoveVisContent);
}

bool RemoveVisLocs(Value shown, Value others) {
    return ForEachOther(shown, others, [](Value atom, Value holder) { return RemoveVisContent(holder, atom); });
}

void ClearVisContents(Value holder) {
    if (!GetVisualSlot(holder)) return;
    const RootedValue held(NormaliseObjValue(holder));
    // The list is fetched anew on each pass, as a removal shifts it and may free its slot. A
    // failed removal also ends the loop, so it cannot spin.
    while (!GetVisContents(held.Get()).empty() && RemoveVisContent(held.Get(), GetVisContents(held.Get()).front())) {
    }
}

void ClearVisLocs(Value shown) {
    if (!GetVisualSlot(shown)) return;
    const RootedValue held(NormaliseObjValue(shown));
    // Takes from the back, where erasing from the sorted vector shifts nothing.
    while (!GetVisLocs(held.Get()).empty() && RemoveVisContent(GetVisLocs(held.Get()).back(), held.Get())) {
    }
}

bool VisContentsReaches(Value holder, Value shown) {
    if (holder == shown) return true;
    std::vector<Value> showers;
    AddShowers(showers, shown);
    // Stops the climb from circling through turfs, and from repeating work where paths meet.
    std::unordered_set<Value, ValueHash> searched;
    while (!showers.empty()) {
        const Value shower = showers.back();
        showers.pop_back();
        if (shower == holder) return true;
        // A shower that hides has been compared with the holder, but the climb does not go on
        // above it.
        if (!HidesFromVisContents(shower) && searched.insert(shower).second) AddShowers(showers, shower);
    }
    return false;
}

TurfPoint GetListLowestTurfXY(std::span<const Value> atoms) {
    std::optional<TurfPoint> lowest;
    for (const Value atom : atoms) {
        const std::optional<TurfPoint> point = TurfValueToXYZ(atom);
        if (!point) continue;
        // The axes are taken separately: turfs at 3,7 and 5,2 give 3,2, which need not be in the
        // list. Other values are skipped, and a list without turfs gives a default point.
        const TurfPoint soFar = lowest.value_or(*point);
        lowest = TurfPoint{std::min(soFar.x, point->x), std::min(soFar.y, point->y)};
    }
    return lowest.value_or(TurfPoint());
}

}  // namespace orvak::server
