#pragma once

#include "world_format/values/value.h"

// Global vars by name, as `global.vars` reaches them. Whatever fails is a runtime error.

namespace orvak::server {

/// Adds no reference.
Value ReadGlobalVarByName(StringId name);
void WriteGlobalVarByName(StringId name, Value value);

}  // namespace orvak::server
