#pragma once

#include <optional>
#include <string_view>

#include "icons/effects/filter.h"
#include "server/model/values/owned_value.h"

// A filter's arguments by name, as script values. A filter of no kind reads as null and takes any write silently.

namespace orvak::server {

enum class FilterArgError { kNone, kNotFound, kBadColor };

/// Raises the runtime error for a failed access to the argument `name`. True when there was no error.
bool CheckFilterArg(FilterArgError error, StringId name);

/// Also "type". Nothing for a name that the filter's kind does not have.
std::optional<OwnedValue> GetFilterArg(const FilterBase& filter, StringId name);

/// Taking an icon from an icon object runs script code, so `filter` should be a local copy.
[[nodiscard]] FilterArgError SetFilterArg(FilterBase& filter, StringId name, Value value);

/// For a relative animation: numbers add up, flags toggle, and colours and transforms multiply.
[[nodiscard]] FilterArgError AddFilterArg(FilterBase& filter, StringId name, Value value);

/// A new list that associates "type" and each argument's name with its value.
OwnedValue FilterToList(const FilterBase& filter);

/// "filter(type=blur, size=1)", as a string without a reference. `kNoId` for a filter of no kind.
StringId FilterToText(const FilterBase& filter);

}  // namespace orvak::server
