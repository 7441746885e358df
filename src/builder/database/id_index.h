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
        for (size_t at = Home(static_cast<uint32_t>(hash)); slots[at].id != kNoId; at = Next(at)) {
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

    static constexpr size_t kFirstShift = 4;

    /// The slot from the top bits of the hash times the golden ratio. The low bits alone would not do: a hash of
    /// small whole numbers stored as floats, whose low bits are all zero, would send them all to one slot.
    size_t Home(uint32_t hash) const {
        constexpr uint32_t kGoldenRatio = 0x9E3779B9;
        return static_cast<uint32_t>(hash * kGoldenRatio) >> (32 - shift);
    }
    size_t Next(size_t at) const { return (at + 1) & (slots.size() - 1); }

    void Place(Slot slot) {
        size_t at = Home(slot.hash);
        while (slots[at].id != kNoId) at = Next(at);
        slots[at] = slot;
    }

    void Grow() {
        ++shift;
        for (const Slot slot : std::exchange(slots, std::vector<Slot>(slots.size() * 2))) {
            if (slot.id != kNoId) Place(slot);
        }
    }

    uint32_t shift = kFirstShift;
    std::vector<Slot> slots = std::vector<Slot>(size_t{1} << kFirstShift);
    size_t count = 0;
};

}  // namespace orvak::builder
