#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace orvak::client {

/// The id that stands for none in every table of the client, whatever the width that the world sends ids in.
inline constexpr uint32_t kNoClientId = 0xFFFF;
/// The largest id that the client keeps a record for. A world never numbers further, so a larger id is a damaged or
/// hostile message and is refused before anything grows.
inline constexpr uint32_t kMaxClientId = 0xFFFFFF;

/// Whether a table may hold a record at `id`.
constexpr bool IsStorableId(uint32_t id) {
    return id != kNoClientId && id <= kMaxClientId;
}

/// The records of one kind that the world has named, found directly by the world's id. A record is made the first
/// time its id is met and lives until it is erased or the table cleared; pointers to it stay good until then.
/// The slot array grows geometrically, so a run of rising ids costs amortised constant time.
template <typename Record>
class IdTable {
public:
    /// The record at `id`, or null.
    Record* Get(uint32_t id) const { return id < slots.size() ? slots[id].get() : nullptr; }

    /// The record at `id`, made with `Record(id)` when there is none; null for an id that cannot be stored.
    Record* GetOrCreate(uint32_t id, bool* created = nullptr) {
        if (created) *created = false;
        if (!IsStorableId(id)) return nullptr;
        if (id >= slots.size()) slots.resize(size_t{id} + 1);
        if (!slots[id]) {
            slots[id] = std::make_unique<Record>(id);
            ++live;
            if (created) *created = true;
        }
        return slots[id].get();
    }

    void Erase(uint32_t id) {
        if (id < slots.size() && slots[id]) {
            slots[id].reset();
            --live;
        }
    }

    void Clear() {
        slots.clear();
        slots.shrink_to_fit();
        live = 0;
    }

    /// One past the highest id that has ever had a slot.
    uint32_t Count() const { return static_cast<uint32_t>(slots.size()); }
    /// How many records there are.
    uint32_t Live() const { return live; }

    /// Calls `visit(record)` for every record by ascending id. `visit` may erase the record it is given.
    template <typename Visit>
    void ForEach(Visit&& visit) {
        for (size_t id = 0; id < slots.size(); ++id) {
            if (slots[id]) visit(*slots[id]);
        }
    }
    /// The same, from the highest id down.
    template <typename Visit>
    void ForEachDescending(Visit&& visit) {
        for (size_t id = slots.size(); id-- > 0;) {
            if (slots[id]) visit(*slots[id]);
        }
    }

private:
    std::vector<std::unique_ptr<Record>> slots;
    uint32_t live = 0;
};

}  // namespace orvak::client
