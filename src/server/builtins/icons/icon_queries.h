#pragma once

#include <cstdint>

#include "server/builtins/icons/icon_operations.h"
#include "server/model/values/owned_value.h"

// The procs that look into an icon. Null gives null, and a value that is no icon is a runtime error.

namespace orvak::server {

/// Which states of an icon of several tiles are listed.
enum class IconStatesMode : int32_t { kTiles = 0, kWholeStates = 1, kAll = 2 };

OwnedValue IconStatesList(Value icon, IconStatesMode mode);

/// The colour at (x, y), from 1 at the bottom left, as a text; null where there is none to see.
OwnedValue IconGetPixel(Value icon, int32_t x, int32_t y, const IconPartArguments& part);

/// 1 gives the width, 2 the height, 0 and 3 both, and 4 the number of pixels in all frames.
OwnedValue IconSize(Value icon, int32_t which);

}  // namespace orvak::server
