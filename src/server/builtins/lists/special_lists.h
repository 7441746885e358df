#pragma once

#include <functional>
#include <optional>

#include "server/model/values/owned_value.h"
#include "world_format/values/input_type.h"

// Lists whose items live in their owner: an atom's `contents`, `verbs` or `overlays`, a proc's `args`, and so on. An
// atom, the world and a savefile stand for their contents. `SpecialListItems` is declared in
// server/model/script_calls.h.

namespace orvak::server {

inline constexpr std::string_view kCannotAppend = "cannot append to list";

/// Shows `test` the items of a plain or special list that pass the mask (all, when it is empty), until it returns true,
/// and gives that item. `test` must not run script code or change the world. Any other value has no items.
std::optional<OwnedValue> FindInList(Value list, InputTypes mask, const std::function<bool(Value)>& test);

/// `item in container`.
bool IsValueIn(Value item, Value container);

/// The object whose vars a `vars` list shows. Any other value is returned as it is.
Value VarsListOwner(Value list);

/// A list's own `vars`, which has no record and so goes by a text that names the list. Adds no reference.
Value ListRefText(Value list);
/// The list that such a value belongs to, or null.
Value ParseListRefText(Value vars);

enum class ListFamily : uint8_t {
    kNone,
    kPlain,
    kArgs,
    kContents,  ///< Of a turf, obj or mob.
    kAreaContents,
    kWorldContents,
    kImageContents,
    kVerbs,
    kOverlays,
    kUnderlays,
    kGroup,
    kVars,
    kDirectory,
    kClientSet,
    kVisContents,
    kVisLocs,
    kFilters,
};

ListFamily FamilyOf(Value list);

/// The atom, client or savefile that the list is part of.
constexpr Value OwnerOfList(Value list) {
    return {ValueBaseKind(list.tag), list.datum};
}

// Changes, for a list that is not plain. What its kind refuses is a runtime error.

void AppendToSpecialList(Value list, Value item);

enum class Removal : uint8_t {
    kAbsent,
    kRemoved,
    kRemovedQuietly,  ///< Scripts are told that nothing was.
};

Removal RemoveFromSpecialList(Value list, Value item);

/// Whether a range of its items can be taken out.
bool CanCutSpecialList(Value list);

}  // namespace orvak::server
