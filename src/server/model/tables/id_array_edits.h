#pragma once

#include <cstddef>
#include <span>

#include "world_format/values/ids.h"

// Each edit gives another interned array, without a reference, and leaves the given one alone. An id that names no
// array is an empty one, and an empty result is `kNoId`. An edit that would make an array too long gives it back
// unchanged.

namespace orvak::server {

/// Puts `ids` in the place of `count` items from `start` on, or of as many as there are.
IdArrayId IdArrayReplace(IdArrayId array, size_t start, size_t count, std::span<const uint32_t> ids);
IdArrayId IdArrayRemove(IdArrayId array, size_t start, size_t count);

IdArrayId IdArrayAppend(IdArrayId array, uint32_t id);
IdArrayId IdArrayPrepend(IdArrayId array, uint32_t id);

/// Without the last occurrence of `id`; `kNoId` for an id that names no array.
IdArrayId IdArrayRemoveItem(IdArrayId array, uint32_t id);

bool IdArrayContains(IdArrayId array, uint32_t id);

}  // namespace orvak::server
