#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "utils/geometry/matrix2d.h"
#include "utils/numbers/conversions.h"

namespace orvak {

/// A rectangle whose `x2` and `y2` are exclusive, with the centre about which it is transformed. The centre moves with
/// the rectangle but stays put when it grows or shrinks. Coordinates stop at the limits of their type.
template <typename Coordinate>
struct CenteredRect {
    constexpr CenteredRect() = default;
    constexpr CenteredRect(int64_t left, int64_t top, int64_t right, int64_t bottom)
        : x1(Fit(left)),
          y1(Fit(top)),
          x2(Fit(right)),
          y2(Fit(bottom)),
          cx(Fit((left + right) / 2)),
          cy(Fit((top + bottom) / 2)) {}

    template <typename Narrower>
    requires(sizeof(Narrower) < sizeof(Coordinate)) constexpr CenteredRect(const CenteredRect<Narrower>& r)
        : x1(r.x1), y1(r.y1), x2(r.x2), y2(r.y2), cx(r.cx), cy(r.cy) {}

    constexpr void Offset(int64_t dx, int64_t dy) {
        for (Coordinate* x : {&x1, &x2, &cx}) *x = Fit(*x + dx);
        for (Coordinate* y : {&y1, &y2, &cy}) *y = Fit(*y + dy);
    }

    constexpr void Union(const CenteredRect& other) {
        x1 = std::min(x1, other.x1);
        y1 = std::min(y1, other.y1);
        x2 = std::max(x2, other.x2);
        y2 = std::max(y2, other.y2);
    }

    /// Rectangles that do not meet leave one that is inside out.
    constexpr void Intersection(const CenteredRect& other) {
        x1 = std::max(x1, other.x1);
        y1 = std::max(y1, other.y1);
        x2 = std::min(x2, other.x2);
        y2 = std::min(y2, other.y2);
    }

    constexpr bool Intersects(const CenteredRect& other) const {
        return x2 > other.x1 && x1 < other.x2 && y2 > other.y1 && y1 < other.y2;
    }

    /// Becomes the smallest rectangle that holds this one's image under `m`, applied about the centre.
    void Transform(const Matrix2D& m) {
        const CenteredRect old = *this;
        old.MapAxis(cx, m.a, m.b, m.c, x1, x2);
        old.MapAxis(cy, m.d, m.e, m.f, y1, y2);
    }

    bool operator==(const CenteredRect&) const = default;

    Coordinate x1 = 0;
    Coordinate y1 = 0;
    Coordinate x2 = 0;
    Coordinate y2 = 0;
    Coordinate cx = 0;
    Coordinate cy = 0;

private:
    static constexpr Coordinate Fit(int64_t value) {
        using Limits = std::numeric_limits<Coordinate>;
        return static_cast<Coordinate>(std::clamp<int64_t>(value, Limits::min(), Limits::max()));
    }

    void MapAxis(Coordinate center, float perX, float perY, float shift, Coordinate& low, Coordinate& high) const {
        const auto span = [](int64_t from, int64_t to) { return static_cast<float>(to - from); };
        const float corner = static_cast<float>(center) + perX * span(cx, x1) + perY * span(cy, y1) + shift;
        const float alongWidth = perX * span(x1, x2);
        const float alongHeight = perY * span(y1, y2);
        low = Fit(FloatToInt32Clamped(std::floor(corner + std::min(alongWidth, 0.0f) + std::min(alongHeight, 0.0f))));
        high = Fit(FloatToInt32Clamped(std::ceil(corner + std::max(alongWidth, 0.0f) + std::max(alongHeight, 0.0f))));
    }
};

using QXRect = CenteredRect<int32_t>;
using QXRectLite = CenteredRect<int16_t>;

}  // namespace orvak
