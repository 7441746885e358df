#include "server/model/tables/lists.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "server/model/values/script_calls.h"
#include "utils/diagnostics/debug_io.h"

namespace orvak::server {
namespace {

constexpr uint32_t kSmallestCapacity = 4;

bool MoveItemsTo(ListRecord& list, uint32_t capacity) {
    try {
        list.items = BlockPool::Resize(list.items, list.capacity, capacity, list.length);
    } catch (const std::bad_alloc&) {
        return false;
    }
    list.capacity = capacity;
    return true;
}

bool IsAmongItems(ListRecord& list, Value key) {
    // With as many keys as items, each item is a key: the usual case, which spares the search.
    if (list.associations.Size() == list.length) return false;
    const auto isAt = [&](uint32_t index) {
        if (list.items[index] != key) return false;
        list.keyHint = index + 1;
        return true;
    };
    if (list.keyHint < list.length && isAt(list.keyHint)) return true;
    for (uint32_t index = list.length; index-- > 0;) {
        if (isAt(index)) return true;
    }
    return false;
}

/// From the last item to the first, as `ValueArrayClear` does, but it leaves what has no count where it is: the
/// items are freed after this, and a list of numbers needs no write for each.
void ReleaseItems(std::span<Value> items) {
    for (size_t index = items.size(); index-- > 0;) {
        if (IsCounted(items[index].tag)) ValueClear(items[index]);
    }
}

/// `Del` procs must not run in the order of a hash table.
void ReleaseByFallingKey(const ValueMap& associations) {
    std::vector<ValueMap::Entry> objects;
    associations.ForEach([&](Value key, Value value) {
        if (IsCounted(value.tag) && !value.IsString()) {
            objects.push_back({key, value});
        } else {
            ValueDecRef(value);
        }
    });
    std::ranges::sort(
        objects, [](const ValueMap::Entry& a, const ValueMap::Entry& b) { return CompareValuesRaw(a.key, b.key) < 0; });

    std::vector<Value> values;
    for (const ValueMap::Entry& entry : objects) values.push_back(entry.value);
    ReleaseDetachedValues(values);
}

}  // namespace

ListId AllocListId(uint32_t length) {
    const auto [id, list] = world.lists.Add();
    if (!list || length == 0 || SetValueListLength(*list, length)) return id;
    world.lists.Remove(id);
    return kNoId;
}

OwnedValue NewList(std::span<const Value> items) {
    const ListId id = AllocListId(static_cast<uint32_t>(std::min<size_t>(items.size(), UINT32_MAX)));
    if (id == kNoId) return {};
    std::ranges::copy(items, GetListRecord(id)->items);
    ValueArrayIncRef(items);
    return OwnedValue::Adopt({ValueTag::kList, id});
}

bool ReserveListItems(ListRecord& list, uint32_t count) {
    BeforeItemsChange(list);
    if (count <= list.capacity) return true;
    const uint32_t roomy = std::clamp(list.capacity * 2, kSmallestCapacity, kMaxListLength);
    if (count <= kMaxListLength && MoveItemsTo(list, std::max(count, roomy))) return true;
    ReportOutOfMemory();
    return false;
}

bool AppendListItemSlowly(ListRecord& list, Value item) {
    BeforeItemsChange(list);
    if (list.length == list.capacity && !ReserveListItems(list, list.length + 1)) return false;
    list.items[list.length++] = item;
    ValueIncRef(item);
    return true;
}

bool SetValueListLength(ListRecord& list, uint32_t length) {
    constexpr uint32_t kCapacityAlwaysKept = 16;
    BeforeItemsChange(list);
    if (!ReserveListItems(list, length)) return false;
    if (length > list.length) std::uninitialized_fill(list.items + list.length, list.items + length, kNullValue);
    const bool shrinks = length < list.length;
    list.length = length;
    if (shrinks && list.capacity > kCapacityAlwaysKept && length < list.capacity / 4) {
        MoveItemsTo(list, std::max(length * 2, kSmallestCapacity));
    }
    return true;
}

bool SetListAssociation(ListRecord& list, Value key, Value value) {
    Value* slot = list.associations.Find(key);
    if (!slot) {
        if (!IsAmongItems(list, key) && !AppendListItem(list, key)) return false;
        slot = &list.associations.FindOrAdd(key);
    }
    ValueAssign(*slot, value);
    return true;
}

void ClearListAssociations(ListRecord& list) {
    const ValueMap associations = std::move(list.associations);
    if (!associations.IsEmpty()) ReleaseByFallingKey(associations);
}

ValueArray ItemsOf(Value value) {
    if (const ListRecord* list = GetList(value)) return ValueArray(list->Items());
    if (value.Is(ValueTag::kList)) return {};
    return IsListTag(value.tag) ? SpecialListItems(value) : ValueArray({&value, 1});
}

void DeleteList(ListId id) {
    ListRecord* list = GetListRecord(id);
    if (!list || list->refCount >= kDeletionMark) return;
    BeforeItemsChange(*list);
    if (const uint32_t referencesLeft = std::exchange(list->refCount, kDeletionMark); referencesLeft != 0) {
        EraseObject({ValueTag::kList, id}, referencesLeft);
    }

    ListRecord remains;
    remains.items = std::exchange(list->items, nullptr);
    remains.capacity = list->capacity;
    remains.length = list->length;
    remains.associations = std::move(list->associations);
    world.lists.Remove(id);

    const RootedSpan items(remains.Items());
    if (!remains.associations.IsEmpty()) ReleaseByFallingKey(remains.associations);
    ReleaseItems(remains.Items());
}

}  // namespace orvak::server
