#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "world_format/values/value.h"

namespace orvak::server {

/// A hash table from value to value, in no order: the associations of a list. It counts no references. 0 and -0 are one
/// key. A pointer into it lasts until the next insertion or removal.
class ValueMap {
public:
    struct Entry {
        Value key;
        Value value;
    };

    ValueMap() = default;
    ValueMap(ValueMap&& other) noexcept { Swap(other); }
    ValueMap& operator=(ValueMap other) noexcept {
        Swap(other);
        return *this;
    }
    ~ValueMap() {
        if (entries) FreeEntries();
    }

    uint32_t Size() const { return count; }
    bool IsEmpty() const { return count == 0; }

    Value* Find(Value key) const {
        if (count == 0) return nullptr;
        Entry& entry = entries[Probe(Canonical(key))];
        return entry.key == kVacant ? nullptr : &entry.value;
    }

    /// As `Find`, but it first looks at the entry that it found last, since a script often reads and writes one key in
    /// turn, as in `counts[name] += 1`. Only the interpreter's thread may call it.
    Value* FindAgain(Value key) const {
        if (count == 0) return nullptr;
        key = Canonical(key);
        Entry& remembered = entries[lastFound & mask];
        if (remembered.key == key) return &remembered.value;
        const uint32_t at = Probe(key);
        if (entries[at].key == kVacant) return nullptr;
        lastFound = at;
        return &entries[at].value;
    }

    /// The key's value, which is null when the key is new.
    Value& FindOrAdd(Value key);

    /// Gives the value that the key had.
    std::optional<Value> Remove(Value key);

    /// Calls `visit(key, value&)`, which must not add or remove keys.
    template <typename Visit>
    void ForEach(Visit visit) const {
        for (uint32_t at = 0; at < Capacity(); ++at) {
            if (entries[at].key != kVacant) visit(Value{entries[at].key}, entries[at].value);
        }
    }

private:
    static constexpr Value kVacant{static_cast<ValueTag>(kTagTableSize), 0};

    static constexpr Value Canonical(Value key) {
        return key.IsNumber() && key == MakeNumberValue(-0.0f) ? MakeNumberValue(0.0f) : key;
    }

    uint32_t Capacity() const { return entries ? mask + 1 : 0; }
    uint32_t Home(Value key) const { return static_cast<uint32_t>(ValueHash{}(key)) & mask; }

    /// Where the key is, or else where it would go.
    uint32_t Probe(Value key) const {
        uint32_t at = Home(key);
        while (entries[at].key != key && entries[at].key != kVacant) at = (at + 1) & mask;
        return at;
    }

    void Swap(ValueMap& other) noexcept {
        std::swap(entries, other.entries);
        std::swap(mask, other.mask);
        std::swap(count, other.count);
        std::swap(lastFound, other.lastFound);
    }

    void Grow();
    void FreeEntries();

    Entry* entries = nullptr;
    uint32_t mask = 0;
    uint32_t count = 0;
    /// Where `FindAgain` found its key last. It may lie in another table since, so it is only a guess to check.
    mutable uint32_t lastFound = 0;
};

}  // namespace orvak::server
