/*
 * Copies, cuts, searches, extends, reorders and compares lists of every kind. GetList divides the
 * work: a plain list is changed in its record, while a special list is mostly read into an array
 * and changed item by item through AppendToSpecialList and RemoveFromSpecialList. Script positions
 * count from 1, and CheckRange or ClampRange turns a start and an exclusive end into offsets from
 * 0. Changing a special list can run script code that deletes values, so lists and items are
 * rooted before such steps.
 */
#include "server/builtins/lists/list_operations.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "server/builtins/builtin_vars.h"
#include "server/builtins/lists/list_access.h"
#include "server/builtins/lists/plain_lists.h"
#include "server/builtins/lists/special_lists.h"
#include "server/model/appearances/appearance_lookup.h"
#include "server/model/map/change_marks.h"
#include "server/model/map/vis_contents.h"
#include "server/model/tables/lists.h"
#include "server/model/values/strings.h"
#include "server/storage/savefiles/savefile_entries.h"

namespace orvak::server {
namespace {

/// From here on `Find` takes null for 0.
constexpr uint32_t kNullFindsZeroVersion = 513;

/// Nothing, after the error, for a range that reaches beyond the list.
std::optional<ItemRange> CheckRange(uint32_t start, uint32_t end, size_t length) {
    // With 5 items, start 2 and end 4 give {1, 3}, the second and third items. A start of 0 counts
    // as 1, and an end of 0 takes in the last item.
    const uint32_t first = std::max(start, 1u) - 1;
    const auto last = static_cast<uint32_t>(end == 0 ? length : end - 1);
    // A start just past the last item passes as an empty range, which ListInsertAt needs to
    // append. An end before the start gives an empty range too, for the larger of the two keeps
    // the length from going below 0.
    if (first <= length && last <= length) return ItemRange{first, std::max(first, last)};
    RuntimeError(kIndexOutOfBounds);
    return std::nullopt;
}

// Refuses nothing. With 5 items, 0 is offset 5 and -1 is offset 4, so start -1 and end 0 take the
// last item; 9 is held to 5. Bounds in the wrong order are swapped: 4 and 2 give {1, 3}.
ItemRange ClampRange(int32_t start, int32_t end, uint32_t length) {
    const auto offset = [length](int64_t position) {
        return static_cast<uint32_t>(std::clamp<int64_t>(position > 0 ? position - 1 : position + length, 0, length));
    };
    return {std::min(offset(start), offset(end)), std::max(offset(start), offset(end))};
}

ValueArray Flattened(std::span<const Value> items) {
    ValueArray flat;
    for (const Value item : items) {
        // One level only: a list inside one of these lists stays an item.
        for (const Value inner : ItemsOf(item)) flat.Push(inner);
    }
    return flat;
}

/// Puts the items in place of the range, each list among them standing for its own items, and gives how many it placed.
/// A single plain list other than the target lends its items as they stand, since placing them runs no script code.
uint32_t PlaceFlattened(ListRecord& list, ItemRange range, std::span<const Value> items) {
    const ListRecord* source = items.size() == 1 ? GetList(items.front()) : nullptr;
    // The target cannot lend to itself, because the replacement would move the items that it
    // reads.
    const bool lends = source && source != &list;
    ValueArray copied = lends ? ValueArray() : Flattened(items);
    const RootedSpan held(copied);
    const std::span<const Value> placed = lends ? source->Items() : std::span<const Value>(copied);
    if (!ReplaceListRange(list, range, placed)) RuntimeError(kCannotAppend);
    return static_cast<uint32_t>(placed.size());
}

/// Calls `change` with each value in turn, while the script code that it runs may delete any of them, or the list.
template <typename Change>
void ForEachHeld(Value list, ValueArray values, Change change) {
    const RootedValue heldList(list);
    const RootedSpan heldValues(values);
    for (const Value& value : values) change(heldList.Get(), value);
}

/// A var that cannot be read is reported, and left without a value.
void AssociateVarValues(Value copy, Value owner) {
    const RootedValue heldOwner(owner);
    ForEachHeld(copy, ItemsOf(copy), [&](Value list, Value name) {
        // A barrier for each name keeps one failing var from ending the loop. The record is looked
        // up after the read, which may run script code, and no key is added when the read fails.
        RunBehindErrorBarrier([&] {
            const OwnedValue value = ReadBuiltinVar(heldOwner.Get(), name.datum);
            if (ListRecord* record = GetList(list)) ValueAssign(record->associations.FindOrAdd(name), value.Get());
        });
    });
}

OwnedValue CopySpecialRange(Value list, uint32_t start, uint32_t end) {
    const ValueArray items = SpecialListItems(list);
    if (FamilyOf(list) == ListFamily::kGroup) return NewList(items);
    const std::optional<ItemRange> range = CheckRange(start, end, items.size());
    if (!range) return {};
    RootedValue copy(NewList(std::span(items).subspan(range->start, range->Length())));
    if (FamilyOf(list) == ListFamily::kVars) AssociateVarValues(copy.Get(), VarsListOwner(list));
    return copy.Take();
}

// Removal goes by value, not by position, from the last item of the range to the first. The
// reversed array is a copy, so the caller's items keep their order.
void RemoveSpecialRange(Value list, const ValueArray& items, ItemRange range) {
    ValueArray doomed({items.data() + range.start, range.Length()});
    std::ranges::reverse(doomed);
    ForEachHeld(list, std::move(doomed), RemoveFromSpecialList);
}

void AppendEach(Value list, ValueArray items) {
    ForEachHeld(list, std::move(items), ListAppendOne);
}

/// Adds the items, and moves those that were taken to the position. Gives their number.
uint32_t InsertVisContents(Value list, uint32_t position, std::span<const Value> items) {
    // Not every item need be taken, so the growth since here tells how many were.
    const size_t before = GetVisContents(list).size();
    for (const Value item : items) AddVisContents(OwnerOfList(list), item);
    VisualSlot* slot = GetVisualSlot(list);
    if (!slot || slot->visContents.size() <= before) return 0;
    const std::span<Value> shown = slot->visContents;
    // The new items stand at the end and are rotated into place: X and Y put at offset 1 of A B C
    // go from A B C X Y to A X Y B C. The minimum guards against a position past the old items.
    std::ranges::rotate(shown.subspan(std::min<size_t>(position, before)),
                        shown.begin() + static_cast<ptrdiff_t>(before));
    return static_cast<uint32_t>(shown.size() - before);
}

void SpliceSpecialList(Value list, int32_t start, int32_t end, std::span<const Value> items) {
    if (!CanCutSpecialList(list)) {
        return RuntimeError(items.empty() ? "special list may not be cut" : "special list may not be spliced");
    }
    const RootedValue held(list);
    // Gathered before anything is removed, since the items may come from the list itself.
    ValueArray added = Flattened(items);
    const RootedSpan heldAdded(added);
    ValueArray present = SpecialListItems(list);
    const RootedSpan heldPresent(present);
    const ItemRange range = ClampRange(start, end, static_cast<uint32_t>(present.size()));
    RemoveSpecialRange(list, present, range);

    if (FamilyOf(held.Get()) == ListFamily::kVisLocs) std::ranges::reverse(added);
    // Only visual contents are placed within the list; for other kinds the items are appended,
    // wherever the range was.
    if (FamilyOf(held.Get()) == ListFamily::kVisContents) {
        InsertVisContents(held.Get(), range.start, added);
    } else {
        for (const Value& item : added) ListAppendOne(held.Get(), item);
    }
}

bool Matches(Value item, Value wanted) {
    return WorldVersion() >= kNullFindsZeroVersion ? ValuesEqualNullAsZero(item, wanted) : item == wanted;
}

/// `Find` goes by how a value would be held: an image among overlays is its appearance.
Value AsItemOf(Value list, Value item) {
    const bool holdsAppearances = FamilyOf(list) == ListFamily::kOverlays || FamilyOf(list) == ListFamily::kUnderlays;
    return holdsAppearances && item.Is(ValueTag::kImage) ? MakeAppearanceValue(GetValueAppearanceId(item)) : item;
}

uint32_t FindAmong(std::span<const Value> items, Value wanted, uint32_t start, uint32_t end) {
    // Only the end is checked: in a list of 3, an end of 5 is an error, while a start of 10 just
    // finds nothing.
    if (!CheckRange(1, end, items.size())) return 0;
    const size_t last = end == 0 ? items.size() : end - 1;
    // Null and 0 are what the null-as-zero rule is about, so a search for anything else skips the
    // version test for each item.
    const bool isExact = !wanted.IsNull() && wanted != MakeNumberValue(0);
    for (uint32_t index = std::max(start, 1u) - 1; index < last; ++index) {
        if (isExact ? items[index] == wanted : Matches(items[index], wanted)) return index + 1;
    }
    return 0;
}

/// A directory's End is the last place that is looked at, and no bound is out of it.
uint32_t FindDirectoryEntry(uint32_t savefile, Value item, uint32_t start, uint32_t end) {
    if (!item.IsString()) return 0;
    const std::vector<std::string> names = SavefileEntryNames(savefile);
    const std::string_view wanted = StringText(item.datum);
    // An end of 2 looks at positions 1 and 2, where FindAmong would look at 1 only.
    const size_t last = end == 0 ? names.size() : std::min<size_t>(end, names.size());
    for (size_t position = std::max(start, 1u); position <= last; ++position) {
        if (names[position - 1] == wanted) return static_cast<uint32_t>(position);
    }
    return 0;
}

uint32_t RemoveEveryCopy(Value list, Value item) {
    using enum ListFamily;
    const ListFamily family = FamilyOf(list);
    if (family != kOverlays && family != kUnderlays && family != kFilters) return ListRemoveOne(list, item);
    uint32_t count = 0;
    while (RemoveFromSpecialList(list, item) != Removal::kAbsent) ++count;
    return count;
}

}  // namespace

OwnedValue ListCopyRange(Value list, uint32_t start, uint32_t end) {
    const ListRecord* source = GetList(list);
    if (!source) return CopySpecialRange(list, start, end);
    const std::optional<ItemRange> range = CheckRange(start, end, source->length);
    if (!range) return {};
    OwnedValue copy = NewList();
    // NewList can give null, which has no record to append to, so that is tested first.
    if (copy->IsNull() || !AppendListRange(*GetList(copy.Get()), *source, *range)) RuntimeError("Out of resources!");
    return copy;
}

void ListCut(Value list, uint32_t start, uint32_t end) {
    if (ListRecord* record = GetList(list)) {
        if (const std::optional<ItemRange> range = CheckRange(start, end, record->length))
            ReplaceListRange(*record, *range);
        return;
    }
    if (!CanCutSpecialList(list)) return RuntimeError("special list may not be cut");
    ValueArray items = SpecialListItems(list);
    const RootedSpan held(items);
    if (const std::optional<ItemRange> range = CheckRange(start, end, items.size()))
        RemoveSpecialRange(list, items, *range);
}

uint32_t ListFind(Value list, Value item, uint32_t start, uint32_t end) {
    if (const ListRecord* record = GetList(list)) return FindAmong(record->Items(), item, start, end);
    if (list.Is(ValueTag::kRefRecord)) {
        RuntimeError("operation not supported by this list");
        return 0;
    }
    // Comes before the test of Start, since a directory allows any bound.
    if (FamilyOf(list) == ListFamily::kDirectory) return FindDirectoryEntry(list.datum, item, start, end);
    // A list that is walked has no end to count a negative Start from.
    if (start > static_cast<uint32_t>(INT32_MAX)) {
        RuntimeError(kIndexOutOfBounds);
        return 0;
    }
    const Value wanted = AsItemOf(list, item);
    // The world's contents are searched in the order of an index, not of a walk, so that the place found reads back
    // the item.
    if (FamilyOf(list) == ListFamily::kWorldContents) return FindAmong(WorldContentsByIndex(), wanted, start, end);
    return FindAmong(SpecialListItems(list), wanted, start, end);
}

void ListAppendOne(Value list, Value item) {
    ListRecord* record = GetList(list);
    if (!record) return AppendToSpecialList(list, item);
    if (!AppendListItem(*record, item)) RuntimeError(kCannotAppend);
}

void ListAddList(Value list, Value source) {
    if (!GetList(list)) return AppendEach(list, ItemsOf(source));
    const RootedValue held(list);
    // A special source becomes a plain list first, which may run script code, as for a vars list;
    // therefore both records are looked up only afterwards, and the append is left out when either
    // is gone.
    const RootedValue plainSource(GetList(source) ? OwnedValue(source) : ListCopyRange(source));
    ListRecord* record = GetList(held.Get());
    const ListRecord* from = GetList(plainSource.Get());
    if (record && from && !AppendListRange(*record, *from, {0, from->length})) RuntimeError(kCannotAppend);
}

// An index of 0 appends. In a plain list the result is the position after the new items: two items
// at index 2 of A B C are placed at offset 1 and give 1 + 2 + 1 = 4, where B now stands.
uint32_t ListInsertAt(Value list, uint32_t index, std::span<const Value> items) {
    if (items.empty()) return index;
    if (FamilyOf(list) != ListFamily::kPlain && FamilyOf(list) != ListFamily::kVisContents) {
        const RootedValue held(list);
        // For these kinds the index picks no place: the items are appended, and a nonzero index
        // gives the length measured after any script code has run.
        IsListTag(list.tag) || list.Is(ValueTag::kRefRecord) ? AppendEach(list, Flattened(items))
                                                             : RuntimeError("bad list");
        return index == 0 ? 0 : GetValueListLength(held.Get());
    }

    const uint32_t length = GetValueListLength(list);
    // An end of 0 always passes, so this tests the index alone, which may be up to one past the
    // last item.
    const std::optional<ItemRange> range = CheckRange(index == 0 ? length + 1 : index, 0, length);
    if (!range) return 0;
    ListRecord* record = GetList(list);
    if (!record) return range->start + InsertVisContents(list, range->start, items);
    return range->start + PlaceFlattened(*record, {range->start, range->start}, items) + 1;
}

void ListSplice(Value list, int32_t start, int32_t end, std::span<const Value> items) {
    ListRecord* record = GetList(list);
    if (!record) return SpliceSpecialList(list, start, end, items);
    // Bounds beyond the list are held to it, where ListCut reports them.
    PlaceFlattened(*record, ClampRange(start, end, record->length), items);
}

void ListSwap(Value list, uint32_t first, uint32_t second) {
    const bool isVisContents = FamilyOf(list) == ListFamily::kVisContents;
    if (!isVisContents && !GetList(list)) return RuntimeError("swap not allowed for this list");
    std::span<Value> items = isVisContents ? std::span<Value>() : GetList(list)->Items();
    // Without a slot the span stays empty, so any position is refused below.
    if (VisualSlot* slot = isVisContents ? GetVisualSlot(list) : nullptr) items = slot->visContents;
    if (first - 1 >= items.size() || second - 1 >= items.size()) return RuntimeError(kIndexOutOfBounds);
    // The swap writes to the items directly, so the record has to be told beforehand.
    if (ListRecord* record = GetList(list)) BeforeItemsChange(*record);
    std::swap(items[first - 1], items[second - 1]);
    if (isVisContents) StampAtomChanged(OwnerOfList(list));
}

bool ListRemoveOne(Value list, Value item) {
    ListRecord* record = GetList(list);
    // A list given as the item is looked for as a value, not for its items.
    return record ? RemoveListItems(*record, {&item, 1}) > 0 : RemoveFromSpecialList(list, item) == Removal::kRemoved;
}

bool ListRemoveList(Value list, Value source) {
    ListRecord* record = GetList(list);
    if (const ListRecord* from = GetList(source); record && from) return RemoveListItems(*record, from->Items()) > 0;
    ValueArray unwanted = ItemsOf(source);
    if (record) {
        const RootedSpan held(unwanted);
        return RemoveListItems(*record, unwanted) > 0;
    }
    bool removedAny = false;
    ForEachHeld(list, std::move(unwanted), [&](Value from, Value item) { removedAny |= ListRemoveOne(from, item); });
    return removedAny;
}

uint32_t ListRemoveAll(Value list, std::span<const Value> items) {
    ListRecord* record = GetList(list);
    if (const ListRecord* from = items.size() == 1 ? GetList(items.front()) : nullptr; record && from) {
        return RemoveAllListItems(*record, from->Items());
    }
    ValueArray unwanted = Flattened(items);
    if (record) {
        const RootedSpan held(unwanted);
        return RemoveAllListItems(*record, unwanted);
    }
    uint32_t count = 0;
    ForEachHeld(list, std::move(unwanted), [&](Value from, Value item) { count += RemoveEveryCopy(from, item); });
    return count;
}

bool ListEquivalent(Value list, Value other) {
    if (list == other || !IsListTag(other.tag)) return list == other;
    const ListRecord* left = GetList(list);
    const ListRecord* right = GetList(other);
    // Order and number of items count, associated values do not. Inner lists are compared by ==,
    // so two separate lists with equal items make the outer lists differ.
    return left && right ? std::ranges::equal(left->Items(), right->Items())
                         : std::ranges::equal(ItemsOf(list), ItemsOf(other));
}

}  // namespace orvak::server
