#pragma once

#include <cstdint>
#include <span>

#include "server/model/values/value_array.h"
#include "server/model/world/data_records.h"

// Changes to the record of a plain list. An item that goes takes its association along. Each change lets go of what it
// has removed only when the list is whole again, so a `Del` proc sees a sound list, and may delete it. Since no script
// code runs before that, the values that a change reads, which may be the list's own items, need no references.

namespace orvak::server {

/// From 0, without `end`.
struct ItemRange {
    uint32_t start = 0;
    uint32_t end = 0;

    uint32_t Length() const { return end - start; }
};

/// Puts `items`, which lie outside the list, in place of a range that lies within it. False when there is no memory.
bool ReplaceListRange(ListRecord& list, ItemRange range, std::span<const Value> items = {});

/// Appends a range of `source`, which may be the list itself, with its associations. False when there is no memory.
bool AppendListRange(ListRecord& list, const ListRecord& source, ItemRange range);

/// For each of `unwanted`, removes the last item that is equal. Gives how many went.
uint32_t RemoveListItems(ListRecord& list, std::span<const Value> unwanted);

/// Removes every item that equals any of them.
uint32_t RemoveAllListItems(ListRecord& list, std::span<const Value> unwanted);

}  // namespace orvak::server
