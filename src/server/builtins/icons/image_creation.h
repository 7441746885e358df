#pragma once

#include <span>

#include "server/model/values/owned_value.h"

// `new` of an image or a mutable appearance. Both call its `New`.

namespace orvak::server {

OwnedValue NewImageOrAppearance(TypeId type, std::span<const Value> args);

/// With a list of named arguments.
OwnedValue NewMutableAppearanceNamed(TypeId type, Value arguments);

}  // namespace orvak::server
