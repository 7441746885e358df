#pragma once

#include <cstdint>
#include <utility>

#include "utils/containers/trees/bag.h"

namespace orvak {

template <typename Value>
struct KeyedNode : BagItem {
    KeyedNode() = default;
    KeyedNode(uint32_t key, Value value) : key(key), value(std::move(value)) {}

    int Compare(const KeyedNode& other) const { return (key > other.key) - (key < other.key); }

    uint32_t key = 0;
    Value value{};
};

/// A pair of 32-bit values ordered by the first, such as a resource and what it was converted into.
using CacheKey = KeyedNode<uint32_t>;

/// Three-way, on the first values read as unsigned.
inline int CacheKeyCompare(const CacheKey& left, const CacheKey& right) {
    return left.Compare(right);
}

/// Both values; the place in a pool stays the destination's own.
inline void CacheKeyCopy(CacheKey& to, const CacheKey& from) {
    to.key = from.key;
    to.value = from.value;
}

/// A `Bag` of values sorted by a 32-bit key.
template <typename Value>
class KeyedPool : public Bag<KeyedNode<Value>> {
public:
    using Node = KeyedNode<Value>;

    Node* Add(uint32_t key, Value value = {}) { return this->Insert(Node(key, std::move(value))); }
    Node* FindKey(uint32_t key) const { return this->Find(SearchKey{key}); }
    /// False when that slot is free.
    bool RemovePosition(uint32_t position) { return this->Remove(this->AtPosition(position)); }

private:
    struct SearchKey {
        uint32_t key;
        int Compare(const Node& node) const { return (key > node.key) - (key < node.key); }
    };
};

}  // namespace orvak
