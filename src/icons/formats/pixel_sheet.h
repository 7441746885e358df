#pragma once

#include <optional>

#include "icons/model/icon.h"

// A picture file holds an icon as one sheet: the frames of all its states, in order, in cells of its full size.

namespace orvak {

enum class SheetLayout : bool { kRow, kGrid };

/// Nothing for a big icon whose groups are not whole, and for a sheet that would be too large.
std::optional<PixBits> iconToPixels(const QXIcon& icon, SheetLayout layout);

/// Gives an icon that has no size the one that follows from a sheet with its frames in one row.
void pixelsToSize(int sheetWidth, int sheetHeight, QXIcon& icon);

/// Fills the icon's frames from the sheet; an icon without states gets one for each cell. False when it would be too
/// large.
[[nodiscard]] bool pixelsToIcon(const PixBits& sheet, QXIcon& icon);

/// For the formats that have no states: just the first cell of the sheet.
PixBits FirstCell(PixBits sheet, const QXIcon& icon);

}  // namespace orvak
