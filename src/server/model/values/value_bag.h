#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "server/model/memory/value_map.h"

namespace orvak::server {

class ValueVisitor;

/// Keys with payloads, in order of arrival and found by hash: a client's screen and images. Holds a reference to both.
class ValueBag {
public:
    using Item = ValueMap::Entry;

    ValueBag() = default;
    ValueBag(const ValueBag&) = delete;
    ValueBag& operator=(const ValueBag&) = delete;
    ~ValueBag() { Clear(); }

    /// False when the key was there, in which case only its payload changes.
    bool Add(Value key, Value payload = kNullValue);

    bool Contains(Value key) const { return positions.Find(key) != nullptr; }
    std::optional<Value> Find(Value key) const;
    bool Remove(Value key);

    /// Removes the key and hands both references to the caller.
    std::optional<Value> Take(Value key);

    void Clear();
    uint32_t Size() const { return positions.Size(); }

    /// In the order of arrival, which is the order that clients are sent the items in. Lasts until the bag next
    /// changes.
    std::span<const Item> Items();
    /// The same, for a reader that must change nothing, such as a map worker: compacting the bag would take blocks
    /// from the world's pools, which only the world thread may touch.
    template <typename Visit>
    void ForEachItem(Visit visit) const {
        for (const Item& item : items) {
            if (item.key != kGap) visit(item);
        }
    }
    /// The keys in the order of `CompareValues`, as scripts see them.
    std::vector<Value> KeysInValueOrder();

    /// Each key and then its payload. An item whose key the visitor nulls is dropped.
    void VisitAll(ValueVisitor& visitor);

private:
    static constexpr Value kGap{TagFromByte(UINT8_MAX), 0};

    void Compact();

    std::vector<Item> items;  ///< A removed item leaves a gap until the next compaction.
    ValueMap positions;
};

}  // namespace orvak::server
