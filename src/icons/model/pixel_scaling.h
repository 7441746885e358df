#pragma once

#include "icons/model/pix_bits.h"

namespace orvak {

/// Each new pixel is the average of the area that it covers. Fully transparent pixels lend it no colour.
PixBits scalePixels(const PixBits& source, int width, int height);

/// Crops or pads, keeping the top-left corner.
inline PixBits copyPixels(const PixBits& source, int width, int height) {
    return source.Cut(0, 0, width, height);
}

/// The same, keeping the bottom-left corner.
inline PixBits AlignBottomLeft(const PixBits& source, int width, int height) {
    return source.Cut(0, source.Height() - height, width, height);
}

ColRGBA blendPixels(ColRGBA top, ColRGBA under);

/// Gives each fully transparent pixel the average colour of its visible neighbours, so that a smooth scaling draws no
/// dark fringe.
void BleedTransparentPixels(PixBits& bits);

}  // namespace orvak
