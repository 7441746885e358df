#pragma once

#include <string>

#include "icons/formats/picture.h"

namespace orvak {

bool IsPngFile(ByteView file);

/// If the picture has a description, the icon gets its size and states from it.
std::optional<Picture> ReadPngIcon(ByteView file, PictureDetail detail, QXIcon& icon);

/// With a palette where that loses nothing. Without a description it is a plain picture.
std::optional<IconFileBytes> WritePngIcon(const PixBits& sheet, std::string description = {});

}  // namespace orvak
