#pragma once

#include <cstdint>
#include <utility>

#include "utils/containers/stores/stable_array.h"
#include "world_format/values/ids.h"

namespace orvak::builder {

/// Records whose ids are reserved before they exist, so that definitions can refer to each other, and whose ids an
/// earlier compile may have chosen. Slot `kNoId` is passed over. A record never moves.
template <typename Record>
class SlotTable {
public:
    /// Takes the lowest free id. `kNoId` when the table is full.
    uint32_t Reserve() {
        while (lowestFree == kNoId || !IsFree(lowestFree)) ++lowestFree;
        return ReserveAt(lowestFree) ? lowestFree : kNoId;
    }

    /// False when the id is taken or is none that a table can have.
    bool ReserveAt(uint32_t id) {
        if (id == kNoId || id >= kMaxTableSize || !IsFree(id)) return false;
        if (id >= Size()) slots.resize(id + 1);
        slots[id].state = State::kReserved;
        return true;
    }

    /// Fills a free or reserved slot. False when it replaced a record.
    bool Store(uint32_t id, Record record) {
        if (id >= Size()) slots.resize(id + 1);
        slots[id].record = std::move(record);
        return std::exchange(slots[id].state, State::kFilled) != State::kFilled;
    }

    /// Null for a free slot; a default record for one that is only reserved.
    Record* Get(uint32_t id) { return IsFree(id) ? nullptr : &slots[id].record; }
    const Record* Get(uint32_t id) const { return IsFree(id) ? nullptr : &slots[id].record; }

    bool IsFilled(uint32_t id) const { return id < Size() && slots[id].state == State::kFilled; }

    /// For any id below `Size`: a default record where there is none.
    const Record& operator[](uint32_t id) const { return slots[id].record; }

    /// The highest id in use plus one.
    uint32_t Size() const { return static_cast<uint32_t>(slots.size()); }

private:
    enum class State : uint8_t { kFree, kReserved, kFilled };

    struct Slot {
        Record record;
        State state = State::kFree;
    };

    bool IsFree(uint32_t id) const { return id >= Size() || slots[id].state == State::kFree; }

    StableArray<Slot> slots;
    uint32_t lowestFree = 0;
};

}  // namespace orvak::builder
