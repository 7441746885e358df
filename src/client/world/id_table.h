#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace orvak::client {

/// The id that stands for none in every table of the client, whatever the width that the world sends ids in.
inline constexpr uint32_t kNoClientId = 0xFFFF;
/// The largest id that the client keeps a record for: a world's tables stop short of 0xFFFFFF records, so a larger
/// id is a damaged or hostile message and is refused before anything grows.
inline constexpr uint32_t kMaxClientId = 0xFFFFFE;

/// Whether a table may hold a record at `id`.
constexpr bool IsStorableId(uint32_t id) {
    return id != kNoClientId && id <= kMaxClientId;
}

/// The records of one kind that the world has named, found directly by the world's id. A record is made the first
/// time its id is met and lives until it is erased or the table cleared; pointers to it stay good until then.
/// Ids run from 0 up in a real world, so they index a slot array that grows geometrically; an id far beyond what the
/// table holds (a world names it, but it has not counted that far) is kept aside in an ordered map instead, so that
/// the table's memory follows the records it holds and never the size of an id. Records move into the slot array as
/// it grows past them.
template <typename Record>
class IdTable {
public:
    /// The record at `id`, or null.
    Record* Get(uint32_t id) const {
        if (id < slots.size()) return slots[id].get();
        if (far.empty()) return nullptr;
        auto found = far.find(id);
        return found == far.end() ? nullptr : found->second.get();
    }

    /// The record at `id`, made with `Record(id)` when there is none; null for an id that cannot be stored.
    Record* GetOrCreate(uint32_t id, bool* created = nullptr) {
        if (created) *created = false;
        if (!IsStorableId(id)) return nullptr;
        if (Record* record = Get(id)) return record;
        std::unique_ptr<Record>& slot = SlotFor(id);
        slot = std::make_unique<Record>(id);
        ++live;
        if (created) *created = true;
        return slot.get();
    }

    void Erase(uint32_t id) {
        if (id < slots.size()) {
            if (!slots[id]) return;
            slots[id].reset();
        } else if (far.erase(id) == 0) {
            return;
        }
        --live;
    }

    void Clear() {
        slots.clear();
        slots.shrink_to_fit();
        far.clear();
        live = 0;
    }

    /// One past the highest id that has a slot or a record.
    uint32_t Count() const {
        const size_t top = far.empty() ? slots.size() : size_t{far.rbegin()->first} + 1;
        return static_cast<uint32_t>(std::max(slots.size(), top));
    }
    /// How many records there are.
    uint32_t Live() const { return live; }

    /// Calls `visit(record)` for every record by ascending id. `visit` may erase the record it is given.
    template <typename Visit>
    void ForEach(Visit&& visit) {
        ForEachWithId([&](uint32_t, Record& record) { visit(record); });
    }
    /// The same with `visit(id, record)`.
    template <typename Visit>
    void ForEachWithId(Visit&& visit) {
        for (size_t id = 0; id < slots.size(); ++id) {
            if (slots[id]) visit(static_cast<uint32_t>(id), *slots[id]);
        }
        for (auto entry = far.begin(); entry != far.end();) {
            const uint32_t id = entry->first;
            Record& record = *entry->second;
            ++entry;
            visit(id, record);
        }
    }
    /// The same, from the highest id down.
    template <typename Visit>
    void ForEachDescending(Visit&& visit) {
        for (auto entry = far.rbegin(); entry != far.rend();) {
            Record& record = *entry->second;
            ++entry;
            visit(record);
        }
        for (size_t id = slots.size(); id-- > 0;) {
            if (slots[id]) visit(*slots[id]);
        }
    }

private:
    /// Slots beyond the records held that an id may still reach, so that a world's first ids need no map.
    static constexpr size_t kDenseFloor = 4096;

    /// The empty place for a new record at `id`: a slot when the array may grow that far, else an entry aside.
    std::unique_ptr<Record>& SlotFor(uint32_t id) {
        if (id < slots.size()) return slots[id];
        if (size_t{id} >= std::max(kDenseFloor, size_t{live} * 2)) return far[id];
        slots.resize(size_t{id} + 1);
        // What waited aside below the new end moves into its slot.
        while (!far.empty() && far.begin()->first < slots.size()) {
            slots[far.begin()->first] = std::move(far.begin()->second);
            far.erase(far.begin());
        }
        return slots[id];
    }

    std::vector<std::unique_ptr<Record>> slots;
    std::map<uint32_t, std::unique_ptr<Record>> far;
    uint32_t live = 0;
};

}  // namespace orvak::client
