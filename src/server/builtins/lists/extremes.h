#pragma once

#include <span>

#include "server/model/values/owned_value.h"

// `min` and `max`. Numbers go by size and texts by their bytes; null is 0 among numbers and the least among texts. Any
// other pairing is a runtime error.

namespace orvak::server {

enum class Extreme : bool { kMin, kMax };

/// Of several arguments. Among equals it is the last.
Value ExtremeOfValues(Extreme extreme, std::span<const Value> values);

/// Among equals it is the first, but a number displaces a null that ties with it. Null for an empty list; what is no
/// list is returned as it is.
OwnedValue ExtremeOfList(Extreme extreme, Value list);

}  // namespace orvak::server
