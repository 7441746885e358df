#pragma once

#include <span>

#include "server/model/values/owned_value.h"

namespace orvak::server {

/// Whether the first type is the second or lies below it.
bool TypeIsA(TypeId type, TypeId ancestor);

/// The same for two values, each a path or something that has one. Those outside the tree of types must be equal.
bool IsTypeOf(Value value, Value type);

/// `istype`: false for anything but an object, a list or a savefile.
bool IsTypeValue(Value value, Value type);

/// `typesof`: for each argument its type and those below it, or the procs below a path such as "/mob/verb".
OwnedValue TypesOf(std::span<const Value> roots);

}  // namespace orvak::server
