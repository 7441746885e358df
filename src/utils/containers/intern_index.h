#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace orvak {

/// A hash of a text for tables that live in one process: quick for the short names and texts of a program, and mixed so
/// that both its low and its high bits vary.
inline uint64_t HashText(std::string_view text) {
    constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15;
    const auto read = [&](size_t at, size_t bytes) {
        uint64_t word = 0;
        std::memcpy(&word, text.data() + at, bytes);
        return word;
    };
    const size_t length = text.size();
    uint64_t hash = length * kMultiplier;
    size_t at = 0;
    for (; at + 8 <= length; at += 8) {
        hash = (hash ^ read(at, 8)) * kMultiplier;
        hash ^= hash >> 32;
    }
    // The rest, from two reads that may overlap.
    const size_t rest = length - at;
    uint64_t last = 0;
    if (rest >= 4) {
        last = read(at, 4) << 32 | read(length - 4, 4);
    } else if (rest > 0) {
        const auto byte = [&](size_t offset) { return uint64_t{static_cast<uint8_t>(text[at + offset])}; };
        last = byte(0) << 16 | byte(rest / 2) << 8 | byte(rest - 1);
    }
    hash = (hash ^ last) * kMultiplier;
    hash ^= hash >> 29;
    hash *= 0xBF58476D1CE4E5B9;
    return hash ^ (hash >> 32);
}

/// Finds records by their contents in a table that someone else keeps, and which only grows. It holds nothing but each
/// record's hash and number.
class InternIndex {
public:
    /// The number of the record with this hash for which `matches(number)` holds, or else the number that `add()`
    /// returns after appending it to the table.
    template <typename Matches, typename Add>
    uint32_t FindOrAdd(uint32_t hash, Matches matches, Add add) {
        if (2 * count >= slots.size()) Grow();
        size_t at = Home(hash);
        for (; slots[at].number != kEmpty; at = Next(at)) {
            if (slots[at].hash == hash && matches(slots[at].number)) return slots[at].number;
        }
        slots[at] = {hash, add()};
        ++count;
        return slots[at].number;
    }

    /// Folds one more word of a record into its hash, which starts from 0.
    static constexpr uint32_t Mix(uint32_t hash, uint32_t word) {
        constexpr uint32_t kGoldenRatio = 0x9E3779B9;
        const uint32_t mixed = (hash + word + 1) * kGoldenRatio;
        return mixed ^ (mixed >> 15);
    }

private:
    static constexpr uint32_t kEmpty = UINT32_MAX;
    static constexpr size_t kFirstSize = 1024;

    struct Slot {
        uint32_t hash = 0;
        uint32_t number = kEmpty;
    };

    size_t Home(uint32_t hash) const { return hash & (slots.size() - 1); }
    size_t Next(size_t at) const { return (at + 1) & (slots.size() - 1); }

    void Grow() {
        const std::vector<Slot> old = std::exchange(slots, std::vector<Slot>(std::max(kFirstSize, 2 * slots.size())));
        for (const Slot slot : old) {
            if (slot.number == kEmpty) continue;
            size_t at = Home(slot.hash);
            while (slots[at].number != kEmpty) at = Next(at);
            slots[at] = slot;
        }
    }

    std::vector<Slot> slots;
    size_t count = 0;
};

}  // namespace orvak
