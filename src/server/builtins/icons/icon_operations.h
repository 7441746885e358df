#pragma once

#include <cstdint>
#include <span>

#include "icons/operations/state_operations.h"
#include "server/model/values/owned_value.h"

// The procs that change icons. An icon argument is whatever `GetIconRecord` takes. Each gives an icon object: the one
// that it was given if that is live, or else a changed copy. A bad argument is a runtime error.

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

/// `Blend`. An unknown `function`, negative ones among them, does nothing.
OwnedValue IconBlend(Value icon, Value operand, int32_t function, int16_t x, int16_t y);

OwnedValue IconSetIntensity(Value icon, float r, float g, float b);
OwnedValue IconSwapColor(Value icon, Value oldColor, Value newColor);
OwnedValue IconShift(Value icon, uint8_t dir, int32_t offset, bool wrap);
OwnedValue IconDrawBox(Value icon, Value color, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
OwnedValue IconScale(Value icon, int32_t width, int32_t height);
OwnedValue IconCrop(Value icon, int32_t x1, int32_t y1, int32_t x2, int32_t y2);

/// With 12 or 20 numbers, or 4 or 5 colours.
OwnedValue IconMapColors(Value icon, std::span<const Value> rows);

/// The arguments that pick a part of an icon. Each may be null.
struct IconPartArguments {
    Value state;
    Value dir;
    Value frame;
    Value moving;

    IconSelection ToSelection() const;
};

/// `new/icon`: always a copy, of that part.
OwnedValue MakeIcon(Value icon, const IconPartArguments& part);

OwnedValue IconInsert(Value icon, Value inserted, const IconPartArguments& place, float delay);

}  // namespace orvak::server
