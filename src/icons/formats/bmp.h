#pragma once

#include "icons/formats/picture.h"

namespace orvak {

bool IsBmpFile(ByteView file);

/// Takes 1, 4, 8 and 24 bits a pixel, and run lengths. In very old worlds silver is transparent.
std::optional<Picture> ReadBmp(ByteView file, PictureDetail detail);

/// With 24 bits a pixel.
IconFileBytes WriteBmp(const PixBits& sheet);

}  // namespace orvak
