#pragma once

#include <cstdint>

namespace orvak {

/// Direction bits as scripts see them. Plain constants, since any byte can be a `dir` and scripts do sums with them.
inline constexpr uint8_t kNorth = 1;
inline constexpr uint8_t kSouth = 2;
inline constexpr uint8_t kEast = 4;
inline constexpr uint8_t kWest = 8;
inline constexpr uint8_t kUp = 16;
inline constexpr uint8_t kDown = 32;
inline constexpr uint8_t kNortheast = kNorth | kEast;
inline constexpr uint8_t kNorthwest = kNorth | kWest;
inline constexpr uint8_t kSoutheast = kSouth | kEast;
inline constexpr uint8_t kSouthwest = kSouth | kWest;

/// The way a four-direction icon that faced `facing` looks after a turn to `dir`: it turns as little as it can.
constexpr uint8_t CardinalForDir(uint8_t facing, uint8_t dir) {
    const bool turnsAway = (facing == kEast && (dir == kNorthwest || dir == kSouthwest)) ||
                           (facing == kWest && (dir == kNortheast || dir == kSoutheast));
    if (turnsAway) return dir & (kNorth | kSouth);

    const uint8_t choices = (facing & dir) ? facing & dir : dir;
    if (choices & kEast) return kEast;
    if (choices & kWest) return kWest;
    return (choices & kNorth) ? kNorth : kSouth;
}

}  // namespace orvak
