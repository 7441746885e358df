#pragma once

#include <cstdint>
#include <iterator>

#include "world_format/values/direction.h"

namespace orvak {

/// The directions in the order in which a state holds them. A state has the first 1, 4 or 8.
inline constexpr uint8_t kIconDirections[] = {kSouth,     kNorth,     kEast,      kWest,
                                              kSoutheast, kSouthwest, kNortheast, kNorthwest};
inline constexpr int kIconDirectionCount = std::size(kIconDirections);

constexpr bool IsIconDirIndex(int index) {
    return index >= 0 && index < kIconDirectionCount;
}

/// The place of these direction bits in that order; -1 when they have none.
constexpr int IconDirIndex(int direction) {
    for (int index = 0; index < kIconDirectionCount; ++index) {
        if (kIconDirections[index] == direction) return index;
    }
    return -1;
}

/// How many directions a state needs to have this one.
constexpr int DirCountForIndex(int index) {
    if (index <= 0) return 1;
    int count = 4;
    while (count <= index) count *= 2;
    return count;
}

}  // namespace orvak
