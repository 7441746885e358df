#pragma once

#include <optional>

#include "server/model/world/appearance_tables.h"
#include "server/model/world/world.h"

// Equal filters with the same tag are one record of the pool, and an appearance's filters are an interned array of
// their ids. Within a list a filter goes by its kind and tag, which stay when its arguments change.

namespace orvak::server {

/// Null for an id that names nothing.
inline const FilterBase* GetFilter(FilterId id) {
    return world.filters.Find(id);
}

/// Finds the filter or adds it with no reference. `kNoId`, after a report, when the pool is full.
FilterId AddUniqueFilter(const FilterBase& filter);

/// The last release takes the filter out of the pool.
void FilterIncRef(FilterId id);
void FilterDecRef(FilterId id);

/// Count the array and each filter in it.
void FilterListIncRef(IdArrayId list);
void FilterListDecRef(IdArrayId list);

/// The place of the last filter with this kind and tag.
std::optional<size_t> FindFilterInList(IdArrayId list, FilterKind kind, uint8_t tag);

/// A tag for a filter of this kind that is about to join the list. Never 0.
uint8_t NextFilterTag(IdArrayId list, FilterKind kind);

/// The list with the filter at its end, under a new tag when it has none or the list has its own already.
IdArrayId AppendFilter(IdArrayId list, FilterBase filter);

}  // namespace orvak::server
