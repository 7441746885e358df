#pragma once

#include "server/model/values/owned_value.h"

// The vars of objects fall back on this call for a built-in var; the atoms, which know the defaults, define it.

namespace orvak::server {

/// What `initial()` gives for a built-in var of an object or a type path; null for any other name.
OwnedValue GetBuiltinInitialValue(Value object, StringId name);

}  // namespace orvak::server
