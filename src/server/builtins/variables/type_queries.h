#pragma once

#include "world_format/value.h"

namespace orvak::server {

/// `istype`: false for anything but an object, a list or a savefile.
bool IsTypeValue(Value value, Value type);

}  // namespace orvak::server
