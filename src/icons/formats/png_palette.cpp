/*
 * Turns pixels into a list of colours and an index for each pixel, or gives up as soon as a colour
 * does not fit. The transparent colours are brought together at the end, when all the indexes are
 * known.
 */
#include "icons/formats/png_palette.h"

#include <array>
#include <numeric>
#include <unordered_map>
#include <utility>

namespace orvak {
namespace {

constexpr size_t kMostColors = 256;

/// The file marks only its first entry as transparent.
void GatherTransparentColors(PngPalette& palette) {
    std::array<uint8_t, kMostColors> newIndex;
    std::iota(newIndex.begin(), newIndex.end(), 0);
    std::vector<ColRGBA>& colors = palette.colors;
    // Red, clear, blue becomes clear, red, blue, with indexes 0 and 1 exchanged. A further
    // transparent colour keeps its entry, but its pixels move to entry 0.
    for (size_t index = 1; index < colors.size(); ++index) {
        if (colors[index].a != 0) continue;
        if (colors[0].a == 0) {
            colors[index] = colors[0];
        } else {
            std::swap(colors[0], colors[index]);
            newIndex[0] = static_cast<uint8_t>(index);
        }
        newIndex[index] = 0;
    }
    for (uint8_t& index : palette.indexes) index = newIndex[index];
}

}  // namespace

std::optional<PngPalette> BuildPngPalette(std::span<const ColRGBA> pixels) {
    PngPalette palette;
    palette.indexes.reserve(pixels.size());
    std::unordered_map<uint32_t, uint8_t> indexOfColor;
    uint8_t index = 0;
    for (const ColRGBA pixel : pixels) {
        // A pixel like the one before it reuses the index without a lookup.
        if (palette.colors.empty() || pixel != palette.colors[index]) {
            const auto [known, isNew] =
                indexOfColor.try_emplace(ColorTou4c(pixel), static_cast<uint8_t>(palette.colors.size()));
            // The 257th colour would wrap to index 0, but it ends the work before that is used.
            if (isNew && (palette.colors.size() == kMostColors || (pixel.a != 0 && pixel.a != ColRGBA::kOpaque)))
                return std::nullopt;
            if (isNew) palette.colors.push_back(pixel);
            index = known->second;
        }
        palette.indexes.push_back(index);
    }
    GatherTransparentColors(palette);
    return palette;
}

}  // namespace orvak
