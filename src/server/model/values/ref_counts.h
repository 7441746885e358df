#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <utility>

#include "server/model/world/world.h"

// Whoever stores a value where it lives on adds a reference, and releases it when the place is overwritten or freed.
// The last release deletes the object, and may run its `Del` proc; it never throws.

namespace orvak::server {

/// Added to the count of an object whose `Del` runs for want of references, so that it cannot reach zero again.
inline constexpr uint32_t kDeletionMark = 0x70000000;

namespace detail {

/// By tag: the table whose records hold the count, or null for a kind without one. Kinds that count in some other way,
/// and tags that are no kind, have an empty table, which sends them down the slow path.
[[gnu::visibility("hidden")]] extern const std::array<const RecordSlots*, kTagTableSize> kCountTables;

void IncRefSlowly(Value value) noexcept;
void DecRefSlowly(Value value) noexcept;

}  // namespace detail

inline bool IsCounted(ValueTag tag) {
    return detail::kCountTables[TagToByte(tag)] != nullptr;
}

inline void ValueIncRef(Value value) noexcept {
    const RecordSlots* table = detail::kCountTables[TagToByte(value.tag)];
    if (!table) return;
    if (Counted* record = table->FindCounted(value.datum)) [[likely]] {
        ++record->refCount;
    } else {
        detail::IncRefSlowly(value);
    }
}

/// As `ValueDecRef`, and tells whether it did no more than count down, or nothing for a value without a count. False
/// when the release went the slow way, which may have run procs and deleted records.
inline bool ValueDecRefQuietly(Value value) noexcept {
    const RecordSlots* table = detail::kCountTables[TagToByte(value.tag)];
    if (!table) return true;
    if (Counted* record = table->FindCounted(value.datum); record && record->refCount > 1) [[likely]] {
        --record->refCount;
        return true;
    }
    detail::DecRefSlowly(value);
    return false;
}

inline void ValueDecRef(Value value) noexcept {
    ValueDecRefQuietly(value);
}

/// Two releases of a value that is held more than twice, which only count it down. False, with nothing done, for
/// anything else.
inline bool ValueDecRefTwiceQuietly(Value value) noexcept {
    const RecordSlots* table = detail::kCountTables[TagToByte(value.tag)];
    Counted* record = table ? table->FindCounted(value.datum) : nullptr;
    if (!record || record->refCount <= 2) return false;
    record->refCount -= 2;
    return true;
}

/// Safe when the slot holds the value already.
inline void ValueAssign(Value& slot, Value value) noexcept {
    ValueIncRef(value);
    ValueDecRef(std::exchange(slot, value));
}

inline void ValueClear(Value& slot) noexcept {
    ValueDecRef(std::exchange(slot, kNullValue));
}

inline void ValueArrayIncRef(std::span<const Value> values) noexcept {
    for (const Value value : values) ValueIncRef(value);
}

/// From the last to the first. The array must outlive whatever `Del` procs do.
inline void ValueArrayClear(std::span<Value> values) noexcept {
    for (size_t index = values.size(); index-- > 0;) ValueClear(values[index]);
}

/// 0 for a kind without a count, a permanent string and anything that does not exist.
uint32_t GetRefCount(Value value);

/// Whether what the value names would still be there after its last reference had gone.
bool SurvivesLastRelease(Value value);

/// Whether a reference from outside, such as a text or a message, names something that a script may hold.
bool ValueRefExists(Value value);

/// Reports a value that names nothing, with the place in the script. `operation` is "IncRefCount" or "DecRefCount".
void ReportBadRef(Value value, const char* operation);

}  // namespace orvak::server
