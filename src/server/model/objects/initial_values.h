#pragma once

#include "server/model/values/owned_value.h"

// The vars of objects read the built-in ones through this call, which the atoms' readers define.

namespace orvak::server {

/// What `initial()` gives for a built-in var of an object or a type path; null for any other name.
OwnedValue GetBuiltinInitialValue(Value object, StringId name);

}  // namespace orvak::server
