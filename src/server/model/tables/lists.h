#pragma once

#include <cstdint>
#include <span>

#include "server/model/values/owned_value.h"
#include "server/model/values/script_calls.h"
#include "server/model/values/value_array.h"

namespace orvak::server {

/// The interpreter's scratch list. The loader makes it before any other, and no release deletes it.
inline constexpr ListId kTempList = 0;

/// No list is longer.
inline constexpr uint32_t kMaxListLength = 0xFFFFFFF;

/// A list of so many nulls, with one reference for the caller. `kNoId`, after a report, when it cannot be made.
ListId AllocListId(uint32_t length = 0);

/// A list of these items. Null when it cannot be made.
OwnedValue NewList(std::span<const Value> items = {});

/// The record of a plain list; null for any other value.
inline ListRecord* GetList(Value value) {
    return value.Is(ValueTag::kList) ? GetListRecord(value.datum) : nullptr;
}

/// Called before anything changes the items of a list, moves them or deletes the list.
inline void BeforeItemsChange(ListRecord& list) {
    if (list.walkers != 0) [[unlikely]]
        CopyItemsForWalkers(list);
}

/// Makes room for so many items. False, after a report, when there is no memory; the list is then unchanged.
[[nodiscard]] bool ReserveListItems(ListRecord& list, uint32_t count);

/// New items are null. It changes no counts: release the items that it cuts off, and their associations, first.
bool SetValueListLength(ListRecord& list, uint32_t length);

/// Appends to a full list, or one that loops read.
bool AppendListItemSlowly(ListRecord& list, Value item);

/// Adds a reference to the item. False when there is no memory.
inline bool AppendListItem(ListRecord& list, Value item) {
    if (list.length == list.capacity || list.walkers != 0) [[unlikely]]
        return AppendListItemSlowly(list, item);
    list.items[list.length++] = item;
    ValueIncRef(item);
    return true;
}

/// Null when the key has none. Adds no reference.
inline Value GetListAssociation(const ListRecord& list, Value key) {
    const Value* value = list.associations.Find(key);
    return value ? *value : kNullValue;
}

/// `list[key] = value`: appends the key unless it is among the items, and adds a reference to the value.
bool SetListAssociation(ListRecord& list, Value key, Value value);

/// Releases the associated values, by falling key.
void ClearListAssociations(ListRecord& list);

/// The items of a plain or special list. Any other value is its own one item.
ValueArray ItemsOf(Value value);

/// Erases the references that remain to the list, releases what it holds and frees its id.
void DeleteList(ListId id);

}  // namespace orvak::server
