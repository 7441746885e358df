#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "utils/containers/trees/bag.h"

namespace orvak {

/// Values by text, sorted by its bytes, with the pool order of a `Bag` besides.
template <typename Value = uint32_t>
class SortedStringMap {
public:
    struct Entry : BagItem {
        Entry() = default;
        Entry(std::string_view key, Value value) : key(key), value(std::move(value)) {}

        int Compare(const Entry& other) const { return key.compare(other.key); }

        std::string key;
        Value value{};
    };

    /// True when the key is new, false when its value was replaced.
    bool Set(std::string_view key, Value value) {
        Value* known = Lookup(key);
        if (known) {
            *known = std::move(value);
        } else {
            entries.Insert(Entry(key, std::move(value)));
        }
        return !known;
    }

    /// Null when the key is absent.
    Value* Lookup(std::string_view key) const {
        Entry* entry = entries.Find(SearchKey{key});
        return entry ? &entry->value : nullptr;
    }

    bool Remove(std::string_view key) { return entries.Remove(entries.Find(SearchKey{key})); }
    void Clear() { entries.Clear(); }

    uint32_t Count() const { return entries.Count(); }
    bool IsEmpty() const { return entries.IsEmpty(); }
    auto InSortedOrder() const { return entries.InSortedOrder(); }
    auto InPoolOrder() const { return entries.InPoolOrder(); }

private:
    struct SearchKey {
        std::string_view key;
        int Compare(const Entry& entry) const { return key.compare(entry.key); }
    };

    Bag<Entry> entries;
};

}  // namespace orvak
