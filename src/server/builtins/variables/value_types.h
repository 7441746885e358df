#pragma once

#include <optional>

#include "world_format/values/value.h"

namespace orvak::server {

/// The var `type`: an object's type path, with the tag of its kind. Null for an object that is gone; any other value is
/// returned as it is.
Value GetValueTypeValue(Value value);

/// Whether the record that the value names is there. True for values that need none.
bool ValueExists(Value value);

}  // namespace orvak::server
