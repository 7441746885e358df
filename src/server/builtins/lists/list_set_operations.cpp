// Lists as sets in which an item may occur several times.

#include <algorithm>

#include "server/builtins/lists/list_operations.h"
#include "server/builtins/lists/special_lists.h"
#include "server/model/tables/lists.h"

namespace orvak::server {
namespace {

/// A copy of the first list, less one item for each of the second.
OwnedValue Difference(Value list, Value other) {
    // Held while the copy is made and emptied, as operands are only lent.
    const RootedValue heldOther(other);
    RootedValue copy(ListCopyRange(list));
    ListRemoveList(copy.Get(), heldOther.Get());
    return copy.Take();
}

}  // namespace

// Leaves just the last equal item, or nothing when there is none. The reverse iterator's base lies
// one behind the match, so `position` already counts from 1, and is 0 without a match. For `[a, b,
// a, c]` and `a` it is 3: cutting from 4 drops `c`, then cutting 1 up to 3 drops `a, b`.
void ListAndValue(Value list, Value item) {
    ValueArray items = ItemsOf(list);
    const auto last =
        std::find(std::make_reverse_iterator(items.end()), std::make_reverse_iterator(items.begin()), item);
    const auto position = static_cast<uint32_t>(last.base() - items.begin());
    // The references to the items are given up before the cuts; only `position` is needed from
    // here.
    items.Clear();

    const RootedValue held(list);
    ListCut(held.Get(), position + 1);
    // Must be skipped for position 0, as an end of 0 would mean the whole list.
    if (position > 1) ListCut(held.Get(), 1, position);
}

// Takes away what the list has beyond `other`, so an item stays as often as it occurs in both:
// `[a, a, b]` with `[a, c]` has `[a, b]` unwanted and keeps `[a]`.
void ListAndList(Value list, Value other) {
    const RootedValue held(list);
    const RootedValue unwanted(Difference(list, other));
    ListRemoveList(held.Get(), unwanted.Get());
}

void ListOrValue(Value list, Value item) {
    if (GetList(list) ? !IsValueIn(item, list) : ListFind(list, item) == 0) ListAppendOne(list, item);
}

// Ends with the larger count of each item: `[a]` with `[a, a, b]` lacks `[a, b]` and becomes `[a,
// a, b]`.
void ListOrList(Value list, Value other) {
    const RootedValue held(list);
    const RootedValue missing(Difference(other, list));
    ListAddList(held.Get(), missing.Get());
}

// When the item occurs several times only the first goes: `[a, b, a]` with `a` becomes `[b, a]`.
void ListXorValue(Value list, Value item) {
    const uint32_t position = ListFind(list, item);
    position == 0 ? ListAppendOne(list, item) : ListCut(list, position, position + 1);
}

void ListXorList(Value list, Value other) {
    const RootedValue held(list);
    const RootedValue heldOther(other);
    // Worked out before the removal. For `[a, b]` with `[b, c]` only `c` is missing; after the
    // removal `b` would count as missing too and come back.
    const RootedValue missing(Difference(other, list));
    ListRemoveList(held.Get(), heldOther.Get());
    ListAddList(held.Get(), missing.Get());
}

}  // namespace orvak::server
