/*
 * Orders filter chains, works out how far a chain spreads a picture, and shares equal chains
 * behind a handle. `Overflow` walks a span over the filters: `TakePass` removes the filters of one
 * drawing pass from its front and returns their margins, and `Grow` applies these before the next
 * pass is measured. Each pass has to remove at least one filter, or the walk would not end.
 */
#include "icons/effects/filter_chain.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "utils/numbers/conversions.h"

namespace orvak {
namespace {

using Filters = std::span<const FilterBase>;

constexpr uint16_t kWaveBounded = 2;  // The flag of a wave or ripple that stays inside the picture.
constexpr float kMaxBlurSpread = 15;
constexpr float kMaxSpread = 32;
constexpr int kMaxWavesPerPass = 10;
constexpr float kNegligible = 0.001f;

/// How far each side moves outward, in whole pixels.
struct Margins {
    float x0 = 0;
    float y0 = 0;
    float x1 = 0;
    float y1 = 0;
};

Margins Around(float horizontal, float vertical) {
    return {horizontal, vertical, horizontal, vertical};
}
Margins Around(float margin) {
    return Around(margin, margin);
}

// A NaN distance leaves its edge in place. Edges stop at the limits of `int16_t` instead of
// wrapping.
void Grow(PixelBounds& bounds, const Margins& margins) {
    const auto move = [](int16_t& edge, float distance) {
        if (!std::isnan(distance)) edge = FloatToInt16Clamped(edge + distance);
    };
    move(bounds.x0, -margins.x0);
    move(bounds.y0, -margins.y0);
    move(bounds.x1, margins.x1);
    move(bounds.y1, margins.y1);
}

// Grows with the square root: size 1 gives 5 pixels, 2 gives 8, 4 gives 10, and from 9 on it stays
// at 15.
float BlurSpread(float size) {
    return std::min(std::ceil(std::sqrt(std::fabs(size)) * 5), kMaxBlurSpread);
}
float CappedSpread(float distance) {
    return std::clamp(std::ceil(distance), 0.0f, kMaxSpread);
}
bool IsBounded(const FilterBase& filter) {
    return (filter.flags & kWaveBounded) != 0;
}

Margins ShadowMargins(const FilterBase& shadow) {
    if (!(shadow.size > 0)) return {};
    const float spread = BlurSpread(shadow.size);
    // A shift beyond the blur does not pull the opposite side inward. With size 1 the spread is 5,
    // so an `x` of 7 gives 12 on the right and 0 on the left.
    const auto reach = [&](float shift) { return std::max(std::ceil(spread + shift), 0.0f); };
    return {reach(-shadow.x), reach(-shadow.y), reach(shadow.x), reach(shadow.y)};
}

Margins RayMargins(const FilterBase& rays, const PixelBounds& bounds) {
    const auto width = static_cast<float>(bounds.x1 - bounds.x0);
    const auto height = static_cast<float>(bounds.y1 - bounds.y0);
    const float centerX = width * 0.5f + rays.x;
    const float centerY = height * 0.5f - rays.y;
    // Rays centred on or outside the edge of the picture add nothing, nor do those with a NaN
    // centre.
    if (!(centerX > 0 && centerX < width && centerY > 0 && centerY < height)) return {};

    constexpr float kFaintTip = 0.0625f;
    // The part of a ray past the edge, less its tip. In a picture 32 wide with centred rays, size
    // 20 gives 20 - 16 - 0.0625, rounded up to 4, while size 16 gives 0.
    const auto beyond = [&](float edge) { return CappedSpread(std::fabs(rays.size) - edge - kFaintTip); };
    return {beyond(centerX), beyond(centerY), beyond(width - centerX), beyond(height - centerY)};
}

/// Waves that follow each other are drawn in one pass. Takes those of one pass off the front of `rest`.
Margins TakeWaves(Filters& rest) {
    const bool bounded = IsBounded(rest.front());
    double horizontal = 0;
    double vertical = 0;
    // The step runs on `continue` as well, so waves of negligible length are removed without
    // counting towards the limit. The first wave matches its own boundedness, so at least one is
    // removed.
    for (int counted = 0; counted < kMaxWavesPerPass && !rest.empty(); rest = rest.subspan(1)) {
        const FilterBase& wave = rest.front();
        if (wave.type != FilterKind::kWave || IsBounded(wave) != bounded) break;
        const double length = std::hypot(double{wave.x}, double{wave.y});
        if (!(length >= kNegligible)) continue;
        // Splits the size along the wave's direction: size 5 with `x` 3 and `y` 4 adds 3 across
        // and 4 down. The cap applies to the sum of the pass.
        horizontal += std::fabs(double{wave.size} * wave.x / length);
        vertical += std::fabs(double{wave.size} * wave.y / length);
        ++counted;
    }
    if (bounded) return {};
    return Around(CappedSpread(static_cast<float>(horizontal)), CappedSpread(static_cast<float>(vertical)));
}

bool RippleShows(const FilterBase& ripple) {
    return std::fabs(ripple.size) >= kNegligible && std::fabs(ripple.repeat) >= kNegligible && !(ripple.falloff < 0);
}

bool RipplesSharePass(const FilterBase& a, const FilterBase& b) {
    return IsBounded(a) == IsBounded(b) && std::fabs(a.repeat) == std::fabs(b.repeat) && a.falloff == b.falloff;
}

/// As `TakeWaves`. Whether the pass is bounded is up to its last ripple, even one that does not show.
Margins TakeRipples(Filters& rest) {
    size_t length = 0;
    size_t lengthToLastShown = 0;
    int shown = 0;
    float height = 0;
    for (; length < rest.size() && rest[length].type == FilterKind::kRipple; ++length) {
        if (!RippleShows(rest[length])) continue;
        if (shown == kMaxWavesPerPass || (shown > 0 && !RipplesSharePass(rest[length], rest[lengthToLastShown - 1]))) {
            // Hidden ripples after the last shown one go back to the next pass, where they may
            // decide its boundedness if they end it. Something has been shown by now, so the
            // length is at least 1.
            length = lengthToLastShown;
            break;
        }
        height += std::fabs(rest[length].size);
        lengthToLastShown = length + 1;
        ++shown;
    }
    const bool bounded = IsBounded(rest[length - 1]);
    rest = rest.subspan(length);
    return bounded ? Margins{} : Around(CappedSpread(height));
}

/// Takes the filters of one drawing pass off the front of `rest`.
Margins TakePass(Filters& rest, const PixelBounds& bounds) {
    // Refers to the filter in the chain and not to the span, so it stays valid when `rest` moves
    // on.
    const FilterBase& filter = rest.front();
    if (filter.type == FilterKind::kWave) return TakeWaves(rest);
    if (filter.type == FilterKind::kRipple) return TakeRipples(rest);

    rest = rest.subspan(1);
    switch (filter.type) {
        case FilterKind::kBlur: return Around(BlurSpread(filter.size));
        case FilterKind::kOutline: return Around(std::ceil(std::fabs(filter.size)));
        case FilterKind::kDropShadow: return ShadowMargins(filter);
        case FilterKind::kMotionBlur: return Around(BlurSpread(filter.x), BlurSpread(filter.y));
        case FilterKind::kRays: return RayMargins(filter, bounds);
        case FilterKind::kBloom: return Around(BlurSpread(filter.size) + std::ceil(std::fabs(filter.offset)));
        default: return {};
    }
}

}  // namespace

int FilterChain::CompareAll(const FilterChain& other) const {
    if (this == &other) return 0;
    for (size_t i = 0; i < std::min(filters.size(), other.filters.size()); ++i) {
        if (const int order = filters[i].Compare(other.filters[i])) return order;
    }
    return (filters.size() > other.filters.size()) - (filters.size() < other.filters.size());
}

void FilterChain::Overflow(PixelBounds& bounds) const {
    // Order matters, because rays measure the bounds already grown. After a blur of size 1, a
    // picture 32 wide measures 42, and centred rays must reach beyond 21 to widen it.
    for (Filters rest = filters; !rest.empty();) Grow(bounds, TakePass(rest, bounds));
}

SharedFilter& SharedFilter::operator=(FilterChain filters) {
    // Compares contents, not addresses. An empty chain still replaces a null handle, as the two
    // are not equal.
    if (*this != &filters) chain = std::make_shared<const FilterChain>(std::move(filters));
    return *this;
}

bool SharedFilter::operator==(const FilterChain* other) const {
    // If either side is null, the pointers are compared, so they are equal only when both are.
    return chain && other ? chain->CompareAll(*other) == 0 : chain.get() == other;
}

}  // namespace orvak
