#include "icons/effects/distributions.h"

#include <cmath>
#include <utility>

namespace orvak {
namespace {

constexpr float kNarrowRange = 0.0001f;

/// A normal deviate, by an approximation of the inverse error function, squeezed into 0..1 by the logistic curve.
float NormalFraction(float r) {
    if (r <= 0) return 0;
    if (r >= 1) return 1;
    const float logarithm = std::log(4 * r * (1 - r));
    const float t = logarithm / 2 + 4.3307467f;
    const float deviate = std::sqrt(std::fmax((std::sqrt(t * t - 6.802721f * logarithm) - t) * 2, 0.0f));
    const float growth = std::exp(r < 0.5f ? -deviate : deviate);
    return growth / (growth + 1);
}

/// A chance that grows with a power of the value: `raise` gives the weight of all values up to one, `root` undoes it.
struct PowerLaw {
    float (*raise)(float);
    float (*root)(float);
};

constexpr PowerLaw kLinearLaw{[](float x) { return x * x; }, [](float x) { return std::sqrt(x); }};
constexpr PowerLaw kSquareLaw{[](float x) { return x * x * x; }, [](float x) { return std::pow(x, 0.33333334f); }};

float PowerFraction(const PowerLaw& law, float r, float low, float high) {
    if (low > high) std::swap(low, high);
    if (!(high - low >= kNarrowRange)) return r;
    if (low >= 0) return (law.root((law.raise(high) - law.raise(low)) * r + law.raise(low)) - low) / (high - low);
    if (high <= 0) return 1 - PowerFraction(law, 1 - r, -high, -low);

    const float negativeShare = law.raise(-low) / (law.raise(high) + law.raise(-low));
    if (r < negativeShare) return 1 - PowerFraction(law, 1 - r / negativeShare, 0, -low);
    return PowerFraction(law, (r - negativeShare) / (1 - negativeShare), 0, high);
}

}  // namespace

float DistributionFraction(Distribution distribution, float r, float low, float high) {
    switch (distribution) {
        case Distribution::kNormal: return NormalFraction(r);
        case Distribution::kLinear: return PowerFraction(kLinearLaw, r, low, high);
        case Distribution::kSquare: return PowerFraction(kSquareLaw, r, low, high);
        default: return r;
    }
}

}  // namespace orvak
