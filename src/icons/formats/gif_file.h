#pragma once

#include "icons/formats/picture.h"

// A GIF is one state. Its sheet is one row, with a cell for each image.

namespace orvak {

bool IsGifFile(ByteView file);

/// Gives the icon its size and that state.
std::optional<Picture> ReadGif(ByteView file, PictureDetail detail, QXIcon& icon);

/// The first direction of the icon's first state, in at most 255 colours. Without an icon the sheet is one image.
std::optional<IconFileBytes> WriteGif(const PixBits& sheet, const QXIcon* icon);

}  // namespace orvak
