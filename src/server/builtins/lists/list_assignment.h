#pragma once

#include <span>

#include "world_format/values/value.h"

namespace orvak::server {

/// Assigns to a built-in list var: the target gets the items of the source, which may be the target itself.
void AssignSpecialList(Value target, Value source);

/// Empties a list of any kind and appends the items.
void WriteListFromArray(Value target, std::span<const Value> items);

}  // namespace orvak::server
