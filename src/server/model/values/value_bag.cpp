/*
 * Keeps items in a vector in order of arrival, with a hash map from each key to its index there.
 * Removal leaves a gap, so that the other indexes stay right, and `Compact` later closes the gaps
 * and rebuilds the map. An item is unlinked before its references are released, since a release
 * may run script code that changes the bag.
 */
#include "server/model/values/value_bag.h"

#include <utility>

#include "server/model/values/ref_counts.h"
#include "server/model/values/value_array.h"
#include "server/model/values/value_visitor.h"

namespace orvak::server {
namespace {

constexpr Value PositionValue(size_t position) {
    return {ValueTag::kNull, static_cast<uint32_t>(position)};
}

}  // namespace

bool ValueBag::Add(Value key, Value payload) {
    if (const Value* position = positions.Find(key)) {
        ValueAssign(items[position->datum].value, payload);
        return false;
    }
    // With 3 keys, 6 slots are left alone but 7 are compacted. This comes before the new item's
    // index is taken, which compacting would make stale.
    if (items.size() > size_t{Size()} * 2) Compact();
    positions.FindOrAdd(key) = PositionValue(items.size());
    items.push_back({key, payload});
    ValueIncRef(key);
    ValueIncRef(payload);
    return true;
}

std::optional<Value> ValueBag::Find(Value key) const {
    const Value* position = positions.Find(key);
    return position ? std::optional(items[position->datum].value) : std::nullopt;
}

bool ValueBag::Remove(Value key) {
    const std::optional<Value> payload = Take(key);
    if (!payload) return false;
    ValueDecRef(*payload);
    ValueDecRef(key);
    return true;
}

std::optional<Value> ValueBag::Take(Value key) {
    const std::optional<Value> position = positions.Remove(key);
    if (!position) return std::nullopt;
    return std::exchange(items[position->datum], {kGap, kNullValue}).value;
}

void ValueBag::Clear() {
    // A `Del` proc may change the bag, and must find those items that still have their reference.
    while (Size() != 0) {
        // Goes by index, as a release may change the vector. A gap's key is not in the map, so
        // removing it does nothing.
        for (size_t position = 0; position < items.size(); ++position) Remove(items[position].key);
    }
    items = {};
    positions = {};
}

std::span<const ValueBag::Item> ValueBag::Items() {
    if (items.size() != Size()) Compact();
    return items;
}

// The keys come without references of their own, so they last only while something else holds
// them.
std::vector<Value> ValueBag::KeysInValueOrder() {
    std::vector<Value> keys;
    keys.reserve(Size());
    for (const Item& item : Items()) keys.push_back(item.key);
    SortValues(keys);
    return keys;
}

void ValueBag::VisitAll(ValueVisitor& visitor) {
    bool keysChanged = false;
    for (Item& item : items) {
        if (item.key == kGap) continue;
        const Value key = item.key;
        visitor(item.key);
        visitor(item.value);
        if (item.key == key) continue;
        keysChanged = true;
        // The bag's reference to the payload passes to `world.orphanedValues` instead of being
        // released during the visit.
        if (item.key.IsNull()) world.orphanedValues.push_back(std::exchange(item, {kGap, kNullValue}).value);
    }
    // The map still files the items under their old keys, so it is rebuilt.
    if (keysChanged) Compact();
}

void ValueBag::Compact() {
    // Keeps the order of arrival: in A, gap, C, the index of C goes from 2 to 1.
    std::erase_if(items, [](const Item& item) { return item.key == kGap; });
    positions = {};
    for (size_t position = 0; position < items.size(); ++position) {
        positions.FindOrAdd(items[position].key) = PositionValue(position);
    }
}

}  // namespace orvak::server
