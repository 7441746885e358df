#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "utils/markup/col_rgba.h"

namespace orvak {

struct PngPalette {
    std::vector<ColRGBA> colors;   ///< In order of appearance, except that transparent pixels all use the first.
    std::vector<uint8_t> indexes;  ///< One for each pixel.
};

/// Nothing when there are more than 256 colours, or some that are only partly transparent.
std::optional<PngPalette> BuildPngPalette(std::span<const ColRGBA> pixels);

}  // namespace orvak
