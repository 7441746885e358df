#pragma once

#include <cstdint>
#include <utility>

#include "utils/containers/trees/keyed_pool.h"

namespace orvak {

/// Values by unsigned 32-bit number, one for each, sorted, with the pool order of a `Bag` besides.
template <typename Value = uint32_t>
class SortedNumberMap {
public:
    /// True when the key is new, false when its value was replaced.
    bool Set(uint32_t key, Value value) {
        Value* known = Lookup(key);
        if (known) {
            *known = std::move(value);
        } else {
            entries.Add(key, std::move(value));
        }
        return !known;
    }

    /// Null when the key is absent.
    Value* Lookup(uint32_t key) const {
        auto* entry = entries.FindKey(key);
        return entry ? &entry->value : nullptr;
    }

    bool Remove(uint32_t key) { return entries.Remove(entries.FindKey(key)); }
    void Clear() { entries.Clear(); }

    uint32_t Count() const { return entries.Count(); }
    bool IsEmpty() const { return entries.IsEmpty(); }
    auto InSortedOrder() const { return entries.InSortedOrder(); }
    auto InPoolOrder() const { return entries.InPoolOrder(); }

private:
    KeyedPool<Value> entries;
};

}  // namespace orvak
