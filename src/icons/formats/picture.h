#pragma once

#include <optional>

#include "icons/model/icon_context.h"
#include "utils/bytes/byte_reader.h"

// What the readers and writers of the picture formats have in common. A damaged or oversized file gives nothing, in
// silence.

namespace orvak {

enum class PictureDetail : bool { kSizeOnly, kPixels };

struct Picture {
    int width = 0;
    int height = 0;
    PixBits sheet{0, 0};  ///< Empty when only the size was asked for.

    /// With a transparent sheet, if pixels are wanted. Nothing when it is too large.
    static std::optional<Picture> OfSize(int64_t width, int64_t height, PictureDetail detail) {
        if (!FitsInIcon(width, height)) return std::nullopt;
        Picture picture{static_cast<int>(width), static_cast<int>(height)};
        if (detail == PictureDetail::kPixels) picture.sheet.init(picture.width, picture.height);
        return picture;
    }
};

/// Stands for transparency in the formats that have none.
inline constexpr ColRGBA kSilver{192, 192, 192, ColRGBA::kOpaque};

constexpr ColRGBA SilverIfTransparent(ColRGBA pixel) {
    return pixel.a == 0 ? kSilver : pixel;
}

}  // namespace orvak
