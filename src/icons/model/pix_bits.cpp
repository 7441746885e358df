/*
 * Keeps the pixels in one vector, row after row, and builds cropping, padding and pasting on one
 * clipped copy of row pieces. `Cut` pastes into a transparent bitmap at negated offsets, so areas
 * outside the source need no case of their own. `PixBitsShared` lets readers share a block and
 * sends writers through `Clone`.
 */
#include "icons/model/pix_bits.h"

#include <xxhash.h>

#include <cstring>
#include <utility>

#include "icons/model/icon_settings.h"

namespace orvak {

PixBits::PixBits() : PixBits(getIconSize().w, getIconSize().h) {}

PixBits::PixBits(int width, int height) : width(std::max(width, 0)), height(std::max(height, 0)) {
    pixels.resize(Offset(0, this->height));
}

PixBits& PixBits::operator=(PixBits&& other) noexcept {
    // Going through a temporary empties the source and lets a bitmap survive being moved onto
    // itself.
    PixBits taken(std::move(other));
    swapWith(taken);
    return *this;
}

void PixBits::CopyBits(const ColRGBA* source, int newWidth, int newHeight) {
    AssignBits({source, source + int64_t{newWidth} * newHeight}, newWidth, newHeight);
}

void PixBits::AssignBits(std::vector<ColRGBA> source, int newWidth, int newHeight) {
    pixels = std::move(source);
    width = newWidth;
    height = newHeight;
    // `Offset` uses the new width, so this comes after it is set. A source of another length is
    // cut or filled up here.
    pixels.resize(Offset(0, height));
}

void PixBits::swapWith(PixBits& other) noexcept {
    pixels.swap(other.pixels);
    std::swap(width, other.width);
    std::swap(height, other.height);
}

PixBits PixBits::Cut(int64_t x, int64_t y, int cutWidth, int cutHeight) const {
    PixBits cut(cutWidth, cutHeight);
    cut.Paste(*this, -x, -y);
    return cut;
}

void PixBits::Paste(const PixBits& source, int64_t x, int64_t y) {
    ForEachOverlap(source, x, y, [](std::span<ColRGBA> to, std::span<const ColRGBA> from) {
        std::memmove(to.data(), from.data(), from.size_bytes());
    });
}

// The right and bottom edges are exclusive: a single visible pixel at (2, 3) gives 2, 3, 3, 4.
PixelBounds PixBits::Bounds() const {
    int left = width;
    int right = 0;
    int top = height;
    int bottom = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (At(x, y).a == 0) continue;
            left = std::min(left, x);
            right = std::max(right, x + 1);
            top = std::min(top, y);
            bottom = y + 1;
        }
    }
    if (bottom == 0) return {};
    const auto narrow = [](int edge) { return static_cast<int16_t>(std::min(edge, INT16_MAX)); };
    return {narrow(left), narrow(top), narrow(right), narrow(bottom)};
}

uint32_t PixBits::Hash(uint32_t seed) const {
    return XXH32(pixels.data(), Pixels().size_bytes(), seed);
}

bool PixBits::operator==(const PixBits& other) const {
    if (this == &other) return true;
    return width == other.width && height == other.height && !IsEmpty() &&
           std::memcmp(pixels.data(), other.pixels.data(), Pixels().size_bytes()) == 0;
}

PixBits& PixBitsShared::Clone() {
    // A reference from an earlier call must not be kept across a copy of the handle, since writing
    // through it would then change the copy too.
    if (block->RefCount() > 1) block = MakeRef<RefPixBits>(**this);
    return *block;
}

}  // namespace orvak
