#pragma once

#include <optional>

#include "icons/effects/filter.h"
#include "server/model/values/owned_value.h"
#include "server/model/world/appearance_tables.h"
#include "server/model/world/held_records.h"

// Scripts hold filters through reference records. One names a free filter object, a filter of the pool, one filter of
// an atom, or an atom's whole list.

namespace orvak::server {

/// A filter that is in no list, and that a script changes in place.
struct FilterObject final : InternalData {
    explicit FilterObject(FilterBase filter) : filter(std::move(filter)) {}
    StringId TextId() const override;

    FilterBase filter;
};

/// A reference to a new filter object.
OwnedValue NewFilterObject(FilterBase filter);

/// `filter()`: a filter object from a list that associates "type" and arguments with their values. Null without a known
/// type; a bad argument is a runtime error.
OwnedValue FilterFromArgList(Value arguments);

/// The one filter that a reference, or a bare filter object, names. Null for a whole list and for any other value.
const FilterBase* RefRecordFilter(Value reference);

/// The filters of an atom or appearance, or of the atom that a reference names; a list of one for a reference to a
/// filter object or to the pool. It has no reference of its own.
IdArrayId GetFilterArrayOf(Value value);

/// Where in its atom's list the filter is that a reference names by kind and tag.
std::optional<size_t> FindFilterIndex(const RefRecord& reference);

/// `list` followed by the filters that the value names: a reference, a list of arguments, or a list of those.
IdArrayId FiltersFromValue(IdArrayId list, Value value);

/// One filter as `FilterToList` gives it, or a whole list as a list of those. An empty list for anything else.
OwnedValue ExpandRefRecord(Value reference);

/// Reads an argument of the filter that `holder` is or names, or that `kind` and `tag` pick from its list. With no
/// filter named, reads `len`. Everything else is a runtime error.
OwnedValue ReadFilterListVar(Value holder, FilterKind kind, uint8_t tag, StringId name);

/// Writes the same. `len` can only shorten the list. False for a filter of the pool, which cannot be changed.
bool SetFilterVar(Value holder, FilterKind kind, uint8_t tag, StringId name, Value value);

/// The list after such a write.
IdArrayId SetFilterVarInList(IdArrayId list, FilterKind kind, uint8_t tag, StringId name, Value value);

/// Null removes the atom's filter at `index`. A reference to a filter replaces it, or at the end of the list is
/// appended.
void EditAtomFilterList(Value atom, size_t index, Value filter);

/// Puts the filter, with the tag that it has, at `index` of the atom's list.
void ReplaceAtomFilter(Value atom, size_t index, const FilterBase& filter);

// These take a reference to an atom's whole list, and give false for anything else.

bool AppendAtomFilter(Value list, Value filter);
bool SetFiltersOfListOwner(Value list, Value filters);
/// Removes the last filter that equals the given one. Also false when there is none.
bool RemoveFilterOfListOwner(Value list, Value filter);

}  // namespace orvak::server
