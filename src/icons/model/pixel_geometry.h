#pragma once

#include <cstdint>

#include "icons/model/pix_bits.h"

// Moving pixels within a bitmap of the same size. x grows to the right and y downwards.

namespace orvak {

/// North and south turn it upside down, east and west mirror it, and a diagonal exchanges that corner with the opposite
/// one.
PixBits FlipPixels(const PixBits& source, uint8_t direction);

/// What leaves on one side is lost, or with `wrap` comes in on the other.
PixBits ShiftPixels(const PixBits& source, int64_t dx, int64_t dy, bool wrap);

/// Clockwise about the centre. Colours are never mixed: each pixel takes the one that lands nearest to it.
PixBits TurnPixels(const PixBits& source, float degrees);

}  // namespace orvak
