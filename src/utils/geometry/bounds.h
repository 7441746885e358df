#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

#include "utils/geometry/float_points.h"
#include "utils/geometry/points.h"

/// Rectangles and borders. Like points, they wrap at the width of their fields.
namespace orvak {

/// A rectangle by its near corner and size.
struct SimpleBounds {
    PixelPoint pos;
    PixelSize size;

    constexpr SimpleBounds() = default;
    constexpr SimpleBounds(PixelPoint pos, PixelSize size) : pos(pos), size(size) {}
    /// The second point is the size, not the far corner.
    constexpr SimpleBounds(PixelPoint pos, PixelPoint size) : pos(pos), size(size.x, size.y) {}
    constexpr SimpleBounds(int x, int y, int w, int h) : pos(x, y), size(w, h) {}

    constexpr PixelPoint Pos() const { return pos; }
    constexpr PixelSize Size() const { return size; }
    constexpr PixelPoint FarCornerExclusive() const { return pos + size; }
    constexpr PixelPoint FarCornerInclusive() const { return pos + size - PixelPoint(1, 1); }

    constexpr void Clear() { *this = {}; }
    constexpr bool operator==(const SimpleBounds&) const = default;
    /// -1, 0 or 1: by y, x, h and w, each taken as unsigned.
    constexpr int Compare(SimpleBounds other) const {
        return PixelOffsets(pos.x, pos.y, size.w, size.h)
            .Compare({other.pos.x, other.pos.y, other.size.w, other.size.h});
    }
};

/// A rectangle by its edges. The far ones, `x1` and `y1`, lie outside it.
struct PixelBounds {
    int16_t x0 = 0;
    int16_t y0 = 0;
    int16_t x1 = 0;
    int16_t y1 = 0;

    constexpr PixelBounds() = default;
    constexpr PixelBounds(PixelPoint near, PixelPoint far) : x0(near.x), y0(near.y), x1(far.x), y1(far.y) {}
    constexpr PixelBounds(int x0, int y0, int x1, int y1) : PixelBounds(PixelPoint(x0, y0), PixelPoint(x1, y1)) {}
    constexpr PixelBounds(SimpleBounds bounds) : PixelBounds(bounds.pos, bounds.FarCornerExclusive()) {}

    constexpr PixelPoint XY0() const { return {x0, y0}; }
    constexpr PixelPoint XY1() const { return {x1, y1}; }
    constexpr int Width() const { return x1 - x0; }
    constexpr int Height() const { return y1 - y0; }

    constexpr void SetTo(int newX0, int newY0, int newX1, int newY1) { *this = {newX0, newY0, newX1, newY1}; }
    constexpr void Clear() { *this = {}; }
    /// Whether it has neither width nor height.
    constexpr bool IsClear() const { return XY0() == XY1(); }
    constexpr bool operator==(const PixelBounds&) const = default;
    constexpr uint32_t Hash() const { return std::rotl(PackHalves(x1, y1), 11) ^ PackHalves(x0, y0); }

    constexpr bool Contains(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
    constexpr bool Contains(PixelPoint p) const { return Contains(p.x, p.y); }
    constexpr bool Contains(ZalkFPoint p) const { return p.x >= x0 && p.x < x1 && p.y >= y0 && p.y < y1; }
    constexpr bool Contains(PixelBounds b) const { return b.x0 >= x0 && b.x1 <= x1 && b.y0 >= y0 && b.y1 <= y1; }
    /// Counts the far edges in.
    constexpr bool ContainsInclusive(ZalkFPoint p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
    constexpr bool Intersects(PixelBounds b) const { return b.x0 < x1 && x0 < b.x1 && b.y0 < y1 && y0 < b.y1; }

    constexpr PixelBounds operator+(PixelPoint by) const { return {XY0() + by, XY1() + by}; }
    constexpr PixelBounds operator-(PixelPoint by) const { return {XY0() - by, XY1() - by}; }
    /// The intersection. An empty one has no width or no height, never a negative one.
    constexpr PixelBounds operator&(PixelBounds other) const {
        const PixelPoint near(std::max(x0, other.x0), std::max(y0, other.y0));
        return {near, {std::max(near.x, std::min(x1, other.x1)), std::max(near.y, std::min(y1, other.y1))}};
    }
    /// The box around both, even when one is empty.
    constexpr PixelBounds operator|(PixelBounds other) const {
        return {std::min(x0, other.x0), std::min(y0, other.y0), std::max(x1, other.x1), std::max(y1, other.y1)};
    }
    constexpr PixelBounds& operator+=(PixelPoint by) { return *this = *this + by; }
    constexpr PixelBounds& operator-=(PixelPoint by) { return *this = *this - by; }
    constexpr PixelBounds& operator&=(PixelBounds other) { return *this = *this & other; }
    constexpr PixelBounds& operator|=(PixelBounds other) { return *this = *this | other; }

    constexpr void Offset(PixelPoint by) { *this += by; }
    constexpr void Offset(int dx, int dy) { *this += PixelPoint(dx, dy); }
    constexpr void Expand(int margin) { Expand(margin, margin); }
    constexpr void Expand(int dx, int dy) { SetTo(x0 - dx, y0 - dy, x1 + dx, y1 + dy); }
    /// Moves edges out to the point. A far edge stops on it, which leaves the point itself outside.
    constexpr void ExpandTo(int x, int y) { ExpandTo(PixelPoint(x, y)); }
    constexpr void ExpandTo(PixelPoint point) {
        StretchTo(x0, x1, point.x);
        StretchTo(y0, y1, point.y);
    }

    /// The box around this rectangle after it is transformed about the centre of a frame of the given size, with y
    /// growing upwards or, for the display, downwards. It is never empty, and each side stays odd or even as it was.
    [[nodiscard]] PixelBounds Transform(const Matrix2D* matrix, int width, int height) const;
    [[nodiscard]] PixelBounds TransformDisplay(const Matrix2D* matrix, int width, int height) const;

private:
    static constexpr void StretchTo(int16_t& near, int16_t& far, int16_t coordinate) {
        if (coordinate < near) {
            near = coordinate;
        } else if (coordinate > far) {
            far = coordinate;
        }
    }
};

/// The thicknesses of four sides.
struct SimpleBorder {
    int16_t left = 0;
    int16_t top = 0;
    int16_t right = 0;
    int16_t bottom = 0;

    constexpr SimpleBorder() = default;
    /// Takes the four numbers in their order.
    constexpr SimpleBorder(PixelBounds bounds) : left(bounds.x0), top(bounds.y0), right(bounds.x1), bottom(bounds.y1) {}
    constexpr SimpleBorder(int left, int top, int right, int bottom)
        : SimpleBorder(PixelBounds(left, top, right, bottom)) {}

    constexpr int Width() const { return left + right; }
    constexpr int Height() const { return top + bottom; }

    constexpr void SetTo(int l, int t, int r, int b) { *this = {l, t, r, b}; }
    constexpr void Clear() { *this = {}; }
    /// Whether opposite sides are equally thick.
    constexpr bool IsClear() const { return left == right && top == bottom; }
    constexpr bool operator==(const SimpleBorder&) const = default;

    /// The thicker of each side.
    constexpr SimpleBorder operator|(SimpleBorder b) const {
        return {std::max(left, b.left), std::max(top, b.top), std::max(right, b.right), std::max(bottom, b.bottom)};
    }
    constexpr SimpleBorder& operator|=(SimpleBorder other) { return *this = *this | other; }

    constexpr void Expand(int dx, int dy) { SetTo(left + dx, top + dy, right + dx, bottom + dy); }
    constexpr void Expand(PixelSize size) { Expand(size.w, size.h); }
    constexpr void Offset(int dx, int dy) { SetTo(left - dx, top - dy, right + dx, bottom + dy); }
    constexpr void Offset(PixelPoint by) { Offset(by.x, by.y); }
};

struct LargeBounds {
    int32_t x = 0;
    int32_t y = 0;
    uint32_t w = 0;
    uint32_t h = 0;

    constexpr LargeBounds() = default;
    constexpr LargeBounds(int32_t x, int32_t y, uint32_t w, uint32_t h) : x(x), y(y), w(w), h(h) {}
    constexpr LargeBounds(SimpleBounds b) : x(b.pos.x), y(b.pos.y), w(b.size.w), h(b.size.h) {}

    constexpr void Clear() { *this = {}; }
    constexpr bool operator==(const LargeBounds&) const = default;
    /// The wrapped difference of the first field that differs.
    constexpr int32_t Compare(const LargeBounds& other) const {
        if (x != other.x) return static_cast<int32_t>(int64_t{x} - other.x);
        if (y != other.y) return static_cast<int32_t>(int64_t{y} - other.y);
        return static_cast<int32_t>(w != other.w ? w - other.w : h - other.h);
    }
};

}  // namespace orvak
