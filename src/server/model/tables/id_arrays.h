#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "server/model/world/world.h"

// Arrays made at run time are interned, so that two appearances with equal overlays hold the same id. None is ever
// changed. An array's count says nothing about what its items name.

namespace orvak::server {

/// Messages count an array's items in 16 bits.
inline constexpr size_t kMaxInternedIdArrayLength = 0xFFFF;

/// Empty for an id that names nothing. The words last as long as the array.
inline std::span<const uint32_t> IdArrayItems(IdArrayId id) {
    const IdArray* array = GetIdArray(id);
    return array ? std::span<const uint32_t>(array->items) : std::span<const uint32_t>();
}

/// Finds the array or adds it with no reference. `kNoId` for an empty one, one that is too long, and a full table.
IdArrayId IdArrayFromIds(std::span<const uint32_t> ids);

/// An array with an id of its own, which lasts as long as the world: code that the loader has put together.
IdArrayId AddPermanentIdArray(std::vector<uint32_t> words);

/// The world file's next array. `id` is its place in the file. False when the table is full.
[[nodiscard]] bool AddLoadedIdArray(IdArrayId id, std::vector<uint32_t> words);

void IdArrayIncRef(IdArrayId id);
void IdArrayDecRef(IdArrayId id);

/// Frees the array if it has no reference.
void ReleaseIdArray(IdArrayId id);

}  // namespace orvak::server
