#pragma once

#include <cstdint>

#include "icons/model/icon.h"

// Operations on the size and shape of all frames of an icon, with the tiles of a big one taken as one picture. Each
// gives false when it has left the icon alone, as it does when the result would be too large. With `layoutOnly` they
// compute no pixels. Directions are indexes of `kIconDirections`.

namespace orvak {

/// To the rectangle from (x1, y1) up to but without (x2, y2), counted from 0 at the top left. It may reach outside. An
/// icon of tiles is then padded to whole ones, at the top and right; so it is after `scaleIcon`.
bool cropIcon(QXIcon& icon, int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool layoutOnly = false);

bool scaleIcon(QXIcon& icon, int width, int height, bool layoutOnly = false);

/// Replaces the pixels between two corners, both included, counted from 1 at the bottom left.
bool drawBoxIcon(QXIcon& icon, ColRGBA color, int x1, int y1, int x2, int y2);

/// A diagonal flip needs a square icon.
bool flipIcon(QXIcon& icon, int dirIndex, bool layoutOnly = false);

bool shiftIcon(QXIcon& icon, int dirIndex, int offset, bool wrap, bool layoutOnly = false);

/// Clockwise; only a square icon. `antialias` makes no difference to the result.
bool turnIcon(QXIcon& icon, float degrees, bool antialias = false, bool layoutOnly = false);

}  // namespace orvak
