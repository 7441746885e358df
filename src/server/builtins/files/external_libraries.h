#pragma once

#include <span>

#include "server/model/values/owned_value.h"

namespace orvak::server {

/// Calls a function of a native library, both given by name. Null on any failure that is no runtime error.
OwnedValue CallExternal(Value library, Value function, std::span<const Value> args);

}  // namespace orvak::server
