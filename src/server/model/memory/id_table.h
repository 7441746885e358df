#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "world_format/values/ids.h"

namespace orvak::server {

/// The start of every record that values keep alive.
struct Counted {
    uint32_t refCount = 1;
};

/// How a table is named when it is full. Tables with the same bit share one report.
struct TableKind {
    const char* name;
    uint32_t reportBit;
};

/// Says that a table is full, once per bit and process. A table of ids names the number that is its limit, 16777215,
/// though the limit of appearances was long told as 65535, from when their ids had 16 bits: a reader takes the number
/// told for the limit.
void ReportTableLimit(TableKind kind, uint32_t limit = kMaxTableSize);

/// Records by id, whatever their type: all that counting a reference needs to know of a table.
class RecordSlots {
public:
    constexpr RecordSlots() = default;
    RecordSlots(const RecordSlots&) = delete;
    RecordSlots& operator=(const RecordSlots&) = delete;

    Counted* FindCounted(uint32_t id) const { return id < idLimit ? slots[id] : nullptr; }

    /// Every record's id is below this.
    uint32_t IdLimit() const { return idLimit; }

protected:
    void ExtendTo(uint32_t newLimit) {
        slots.resize(newLimit);
        idLimit = newLimit;
    }

    void DropSlots() {
        idLimit = 0;
        slots = {};
    }

    std::vector<Counted*> slots;
    uint32_t idLimit = 0;
};

template <typename Record>
class TableView : public RecordSlots {
public:
    /// Null for a free id, `kNoId` and anything beyond the table.
    Record* Find(uint32_t id) const { return static_cast<Record*>(FindCounted(id)); }

    /// Calls `visit(id, record)` by rising id. It may add and remove records.
    template <typename Visit>
    void ForEach(Visit visit) const {
        for (uint32_t id = 0; id < idLimit; ++id) {
            if (Record* record = Find(id)) visit(id, *record);
        }
    }

    /// The lowest id whose record passes the test, or `kNoId`.
    template <typename Test>
    uint32_t FindIf(Test test) const {
        for (uint32_t id = 0; id < idLimit; ++id) {
            if (const Record* record = Find(id); record && test(*record)) return id;
        }
        return kNoId;
    }
};

/// Records that a higher folder owns and numbers, entered here so that values can name them.
template <typename Record>
class AttachedTable : public TableView<Record> {
public:
    void Attach(uint32_t id, Record& record) {
        if (id >= this->idLimit) this->ExtendTo(id + 1);
        this->slots[id] = &record;
    }

    void Detach(uint32_t id) {
        if (id < this->idLimit) this->slots[id] = nullptr;
    }
};

/// Owns records and hands out their ids: the one freed last, else the lowest never used, and never `kNoId`. An id has
/// its own place in memory, so a record never moves and making one costs no allocation.
template <typename Record>
class IdTable : public TableView<Record> {
public:
    struct Entry {
        uint32_t id = kNoId;
        Record* record = nullptr;  ///< Null when the table is full, which has been reported.
    };

    explicit IdTable(TableKind kind) : kind(kind) {}
    ~IdTable() { Clear(); }

    [[nodiscard]] Entry Add() {
        if (freeIds.empty() && !AddFreshId()) [[unlikely]]
            return {};
        const uint32_t id = freeIds.back();
        freeIds.pop_back();
        Record* record = new (&chunks[id / kChunkSize][id % kChunkSize]) Record;
        this->slots[id] = record;
        return {id, record};
    }

    /// Destroys a live record. It releases no references.
    void Remove(uint32_t id) {
        static_cast<Record*>(std::exchange(this->slots[id], nullptr))->~Record();
        freeIds.push_back(id);
    }

    void Clear() {
        this->ForEach([this](uint32_t id, Record&) { Remove(id); });
        this->DropSlots();
        freeIds = {};
        chunks.clear();
    }

    uint32_t LiveCount() const {
        return this->idLimit - static_cast<uint32_t>(freeIds.size()) - (this->idLimit > kNoId ? 1 : 0);
    }

private:
    static constexpr uint32_t kChunkSize = 256;

    struct Place {
        alignas(Record) std::byte bytes[sizeof(Record)];
    };

    [[gnu::noinline]] bool AddFreshId() {
        const uint32_t id = this->idLimit == kNoId ? kNoId + 1 : this->idLimit;
        if (id >= kMaxTableSize) {
            ReportTableLimit(kind);
            return false;
        }
        if (id / kChunkSize == chunks.size()) chunks.push_back(std::make_unique_for_overwrite<Place[]>(kChunkSize));
        this->ExtendTo(id + 1);
        freeIds.push_back(id);
        return true;
    }

    std::vector<uint32_t> freeIds;
    std::vector<std::unique_ptr<Place[]>> chunks;
    TableKind kind;
};

}  // namespace orvak::server
