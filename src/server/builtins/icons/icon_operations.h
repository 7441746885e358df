#pragma once

#include <cstdint>

#include "server/model/tables/owned_value.h"

namespace orvak::server {

enum class IconMode : uint8_t {
    kAdd = 0,
    kSubtract = 1,
    kOr = 2,
    kAnd = 3,
    kMultiply = 4,
    kTurn = 5,
    kFlip = 6,
    kOverlay = 7,
    kUnderlay = 8,
    kTurnSmooth = 9,
};

/// Combines an icon file, icon object or `/icon` with a colour, a number or another icon placed at (x, y), and gives an
/// icon object. With `inPlace`, an icon object may be changed rather than copied.
OwnedValue IconOperation(Value icon, Value operand, IconMode mode, int16_t x = 1, int16_t y = 1, bool inPlace = false);

}  // namespace orvak::server
