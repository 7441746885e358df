#pragma once

#include <algorithm>
#include <cstdint>
#include <ranges>
#include <utility>

#include "builder/database/id_index.h"
#include "utils/containers/stores/stable_array.h"
#include "world_format/values/ids.h"

namespace orvak::builder {

/// Records numbered in order of arrival, equal ones sharing an id. Slot `kNoId` is passed over. A record never moves.
template <typename Record, typename Hash>
class InternTable {
public:
    /// The id of the equal record, which is added if it is new. `kNoId` when the table is full.
    uint32_t Add(Record record) {
        const size_t hash = Hash{}(record);
        if (const uint32_t found = Find(record, hash); found != kNoId) return found;
        const uint32_t id = AddUnshared(std::move(record));
        if (id != kNoId) index.Insert(hash, id);
        return id;
    }

    /// As `Add`, for a record that is a range of these items, which hash as the record would. The record is made only
    /// when it is new, so that a repeated one costs no copy.
    template <std::ranges::forward_range Items>
    uint32_t AddItems(const Items& items) {
        const size_t hash = Hash{}(items);
        const uint32_t found = index.Find(hash, [&](uint32_t id) { return std::ranges::equal(records[id], items); });
        if (found != kNoId) return found;
        const uint32_t id = AddUnshared(Record(std::ranges::begin(items), std::ranges::end(items)));
        if (id != kNoId) index.Insert(hash, id);
        return id;
    }

    /// Adds a record that `Add` and `Find` will never answer with.
    uint32_t AddUnshared(Record record) {
        if (records.size() >= kMaxTableSize) return kNoId;
        if (records.size() == kNoId) records.emplace_back();
        records.push_back(std::move(record));
        return Size() - 1;
    }

    uint32_t Find(const Record& record) const { return Find(record, Hash{}(record)); }

    /// Null for an id that was never handed out.
    const Record* Get(uint32_t id) const { return id < Size() && id != kNoId ? &records[id] : nullptr; }

    /// The highest id plus one.
    uint32_t Size() const { return static_cast<uint32_t>(records.size()); }

    /// Every slot in id order; slot `kNoId` holds a default record.
    auto begin() const { return records.begin(); }
    auto end() const { return records.end(); }

protected:
    /// For changes that leave the record's hash and equality alone, or to one added by `AddUnshared`.
    Record& Edit(uint32_t id) { return records[id]; }

    /// Changes a shared record in place: from then on `Add` and `Find` answer with its id for its new contents. What
    /// the index still holds under the old contents no longer matches the record, so it is never given out.
    void Replace(uint32_t id, Record record) {
        records[id] = std::move(record);
        index.Insert(Hash{}(records[id]), id);
    }

private:
    uint32_t Find(const Record& record, size_t hash) const {
        return index.Find(hash, [&](uint32_t id) { return records[id] == record; });
    }

    StableArray<Record> records;
    IdIndex index;
};

}  // namespace orvak::builder
