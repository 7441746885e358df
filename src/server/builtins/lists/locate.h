#pragma once

#include "server/model/values/owned_value.h"

// `locate`: the first object of a type, or the one that a tag or a reference text names. Null when there is none.

namespace orvak::server {

/// An area of a type that has none yet is made.
OwnedValue LocateInWorld(Value wanted);

OwnedValue LocateIn(Value wanted, Value container);

}  // namespace orvak::server
