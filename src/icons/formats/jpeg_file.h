#pragma once

#include "icons/formats/picture.h"

namespace orvak {

bool IsJpegFile(ByteView file);

/// Colour and grey pictures only.
std::optional<Picture> ReadJpeg(ByteView file, PictureDetail detail);

std::optional<IconFileBytes> WriteJpeg(const PixBits& sheet);

}  // namespace orvak
