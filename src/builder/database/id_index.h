#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "world_format/values/ids.h"

namespace orvak::builder {

/// Folds one more word into a hash.
constexpr size_t MixHash(size_t hash, uint64_t word) {
    constexpr uint64_t kGoldenRatio = 0x9E3779B97F4A7C15;
    const uint64_t mixed = (hash ^ word) * kGoldenRatio;
    return mixed ^ (mixed >> 32);
}

/// Finds the id of a record by its content. It holds only ids and hashes; the records stay in their table.
class IdIndex {
public:
    /// The id entered under this hash for which `matches(id)` holds, or `kNoId`.
    template <typename Test>
    uint32_t Find(size_t hash, Test matches) const {
        for (size_t at = Home(hash); slots[at].id != kNoId; at = Home(at + 1)) {
            if (slots[at].hash == static_cast<uint32_t>(hash) && matches(slots[at].id)) return slots[at].id;
        }
        return kNoId;
    }

    void Insert(size_t hash, uint32_t id) {
        if (++count * 2 > slots.size()) Grow();
        Place({static_cast<uint32_t>(hash), id});
    }

private:
    struct Slot {
        uint32_t hash = 0;
        uint32_t id = kNoId;
    };

    static constexpr size_t kFirstSize = 16;

    size_t Home(size_t hash) const { return hash & (slots.size() - 1); }

    void Place(Slot slot) {
        size_t at = Home(slot.hash);
        while (slots[at].id != kNoId) at = Home(at + 1);
        slots[at] = slot;
    }

    void Grow() {
        for (const Slot slot : std::exchange(slots, std::vector<Slot>(slots.size() * 2))) {
            if (slot.id != kNoId) Place(slot);
        }
    }

    std::vector<Slot> slots = std::vector<Slot>(kFirstSize);
    size_t count = 0;
};

}  // namespace orvak::builder
