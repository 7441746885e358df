/*
 * Adds, removes and rehashes entries of an open-addressed table with linear probing. A new key
 * goes in only after a failed search and any growth, so keys stay unique. Removal shifts later
 * entries back, because `Probe` stops at the first vacant one.
 */
#include "server/model/memory/value_map.h"

#include <algorithm>
#include <memory>

#include "server/model/memory/block_pool.h"

namespace orvak::server {

Value& ValueMap::FindOrAdd(Value key) {
    if (Value* known = Find(key)) return *known;
    // Keeps a quarter vacant so that `Probe` ends: a capacity of 4 grows at the fourth key, and an
    // empty map at its first.
    if (count >= Capacity() - Capacity() / 4) Grow();
    key = Canonical(key);
    Entry& entry = entries[Probe(key)];
    entry = {key, kNullValue};
    ++count;
    return entry.value;
}

std::optional<Value> ValueMap::Remove(Value key) {
    if (count == 0) return std::nullopt;
    uint32_t gap = Probe(Canonical(key));
    if (entries[gap].key == kVacant) return std::nullopt;

    const Value value = entries[gap].value;
    for (uint32_t at = (gap + 1) & mask; entries[at].key != kVacant; at = (at + 1) & mask) {
        // Distances wrap: with mask 7 and the gap at 6, an entry at 0 with home 7 stays, as 1 < 2.
        const bool probedPastGap = ((at - Home(entries[at].key)) & mask) >= ((at - gap) & mask);
        if (probedPastGap) entries[std::exchange(gap, at)] = entries[at];
    }
    entries[gap].key = kVacant;
    --count;
    return value;
}

void ValueMap::Grow() {
    constexpr uint32_t kFirstCapacity = 4;
    const uint32_t capacity = std::max(kFirstCapacity, Capacity() * 2);

    ValueMap larger;
    larger.entries = BlockPool::Allocate<Entry>(capacity);
    larger.mask = capacity - 1;
    larger.count = count;
    std::uninitialized_fill_n(larger.entries, capacity, Entry{kVacant, kNullValue});
    ForEach([&](Value key, Value value) { larger.entries[larger.Probe(key)] = {key, value}; });
    // `larger` now holds the old block and frees it on return.
    Swap(larger);
}

void ValueMap::FreeEntries() {
    BlockPool::Free(entries, Capacity());
}

}  // namespace orvak::server
