#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

// The arithmetic that every glide shares: an offset in pixels shrinks towards its target by a step each tick, faster
// when it has fallen behind, and never spans more than two tiles.

namespace orvak::client::glide_math {

/// A glide shrinks by no less than this much more within a tick when it has fallen behind.
inline constexpr float kCatchUpMargin = 0.0625f;
/// Closer than this to its target, an offset is at its target.
inline constexpr float kSnap = 0.5f;

/// The direction bits of a move from `dx`, `dy` (old minus new).
enum DirectionBit : uint8_t { kNorthBit = 1, kSouthBit = 2, kEastBit = 4, kWestBit = 8 };

inline uint8_t DirectionBits(float dx, float dy) {
    return static_cast<uint8_t>((dx > 0 ? kWestBit : 0) | (dx < 0 ? kEastBit : 0) | (dy > 0 ? kSouthBit : 0) |
                                (dy < 0 ? kNorthBit : 0));
}

inline uint8_t ReverseBits(uint8_t bits) {
    return static_cast<uint8_t>((bits & kNorthBit) << 1 | (bits & kSouthBit) >> 1 | (bits & kEastBit) << 1 |
                                (bits & kWestBit) >> 1);
}

/// Moves `offset`, one axis of an offset of length `distance`, by its share of `step` towards `target`.
inline float StepToward(float offset, float step, float distance, float target = 0) {
    const float delta = offset - target;
    if (delta == 0 || distance == 0) return offset;
    const float moved = offset - step * delta / distance;
    if (delta > 0) return moved < target + kSnap ? target : moved;
    return moved > target - kSnap ? target : moved;
}

/// Scales the pair so that its longer axis, measured in limits, is two limits; both become 0 without a limit.
inline void ScaleToTwoLimits(float& dx, float& dy, float limitX, float limitY) {
    if (limitX <= 0 || limitY <= 0) {
        dx = dy = 0;
        return;
    }
    const float scale = 0.5f * std::max(std::abs(dx) / limitX, std::abs(dy) / limitY);
    if (scale == 0) return;
    dx /= scale;
    dy /= scale;
}

/// The step of a glide that lags more than a step behind: as many steps as the lag spans limits, and a little more.
inline float CatchUp(float dx, float dy, float step, float limitX, float limitY) {
    if (limitX <= 0 || limitY <= 0) return step;
    if (std::abs(dx) < step + limitX && std::abs(dy) < step + limitY) return step;
    return step * (std::max(std::abs(dx) / limitX, std::abs(dy) / limitY) + kCatchUpMargin);
}

/// The length of an offset: along its longer axis for a long glide, which takes as long diagonally as straight.
inline float GlideDistance(float dx, float dy, bool longGlide) {
    return longGlide ? std::max(std::abs(dx), std::abs(dy)) : std::hypot(dx, dy);
}

}  // namespace orvak::client::glide_math
