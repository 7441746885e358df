#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "utils/containers/ref_counted.h"
#include "utils/geometry/bounds.h"
#include "utils/markup/col_rgba.h"

namespace orvak {

/// A bitmap: rows from the top, without gaps. Check a size from outside with `FitsInIcon` first.
class PixBits {
public:
    /// Transparent; without a size, of the world's icon size.
    PixBits();
    PixBits(int width, int height);
    PixBits(const PixBits&) = default;
    PixBits& operator=(const PixBits&) = default;
    /// These leave the source 0 by 0.
    PixBits(PixBits&& other) noexcept { swapWith(other); }
    PixBits& operator=(PixBits&& other) noexcept;

    int Width() const { return width; }
    int Height() const { return height; }
    bool IsEmpty() const { return pixels.empty(); }
    bool Contains(int x, int y) const { return x >= 0 && x < width && y >= 0 && y < height; }

    std::span<ColRGBA> Pixels() { return pixels; }
    std::span<const ColRGBA> Pixels() const { return pixels; }
    std::span<ColRGBA> Row(int y) { return Pixels().subspan(Offset(0, y), Offset(width, 0)); }
    std::span<const ColRGBA> Row(int y) const { return Pixels().subspan(Offset(0, y), Offset(width, 0)); }
    ColRGBA& At(int x, int y) { return pixels[Offset(x, y)]; }
    ColRGBA At(int x, int y) const { return pixels[Offset(x, y)]; }

    /// These take `newWidth` * `newHeight` pixels.
    void CopyBits(const ColRGBA* source, int newWidth, int newHeight);
    void AssignBits(std::vector<ColRGBA> source, int newWidth, int newHeight);

    /// Becomes transparent at this size.
    void init(int newWidth, int newHeight) { *this = PixBits(newWidth, newHeight); }
    /// Keeps the top-left corner.
    void resize(int newWidth, int newHeight) { *this = Cut(0, 0, newWidth, newHeight); }
    void clear() { std::ranges::fill(pixels, kTransparentBlack); }
    void swapWith(PixBits& other) noexcept;

    /// The rectangle with its top-left corner at (x, y). What lies outside this bitmap is transparent.
    PixBits Cut(int64_t x, int64_t y, int cutWidth, int cutHeight) const;

    /// Replaces the pixels that `source` covers with its top-left corner at (x, y).
    void Paste(const PixBits& source, int64_t x, int64_t y);

    /// Calls `visit(own, theirs)` with each pair of row pieces that would meet in such a `Paste`.
    template <typename Visit>
    void ForEachOverlap(const PixBits& source, int64_t x, int64_t y, Visit visit);

    /// Around the pixels that are not fully transparent; all 0 when there are none.
    PixelBounds Bounds() const;
    uint32_t Hash(uint32_t seed) const;

    /// An empty bitmap equals only itself.
    bool operator==(const PixBits& other) const;

private:
    size_t Offset(int x, int y) const { return static_cast<size_t>(int64_t{y} * width + x); }

    std::vector<ColRGBA> pixels;
    int width = 0;
    int height = 0;
};

template <typename Visit>
void PixBits::ForEachOverlap(const PixBits& source, int64_t x, int64_t y, Visit visit) {
    const int64_t left = std::max<int64_t>(x, 0);
    const int64_t right = std::min<int64_t>(x + source.width, width);
    if (left >= right) return;
    const auto length = static_cast<size_t>(right - left);
    for (int64_t row = std::max<int64_t>(y, 0); row < std::min<int64_t>(y + source.height, height); ++row) {
        visit(Row(static_cast<int>(row)).subspan(static_cast<size_t>(left), length),
              source.Row(static_cast<int>(row - y)).subspan(static_cast<size_t>(left - x), length));
    }
}

/// A bitmap on the heap, with a reference count.
struct RefPixBits : PixBits, RefCounted<RefPixBits> {
    explicit RefPixBits(PixBits bits) : PixBits(std::move(bits)) {}
};

/// A handle to a bitmap that its copies share until one of them changes it. Never null, unless moved from.
class PixBitsShared {
public:
    PixBitsShared() : PixBitsShared(PixBits()) {}
    PixBitsShared(int width, int height) : PixBitsShared(PixBits(width, height)) {}
    PixBitsShared(PixBits bits) : block(MakeRef<RefPixBits>(std::move(bits))) {}

    const PixBits& operator*() const { return *block; }
    const PixBits* operator->() const { return block.Get(); }

    /// The bitmap for writing: a private copy first, if it is shared.
    PixBits& Clone();

    bool SharesWith(const PixBitsShared& other) const { return block == other.block; }
    bool operator==(const PixBitsShared& other) const { return **this == *other; }

private:
    RefPtr<RefPixBits> block;
};

}  // namespace orvak
