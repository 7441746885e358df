/*
 * Compares filters, interpolates between two states of one, and supplies the defaults of each
 * kind. Comparison and interpolation share `CompareArg`: `CompareBits` finds the arguments in
 * which two states differ, and `Interpolate` touches those alone. `NumberField` lets all plain
 * numbers go through one piece of code, while colours, matrices and transforms have their own.
 * With a base, what other animations have already added to a number or colour matrix is kept.
 */
#include "icons/effects/filter.h"

#include <algorithm>

namespace orvak {
namespace {

/// Negative, 0 or positive. A NaN on either side gives a positive result.
template <typename T>
int Order(const T& a, const T& b) {
    return a == b ? 0 : a < b ? -1 : 1;
}

// No transform comes before any transform. It also differs from an identity one, although
// `InterpolateTransform` treats the two alike.
int CompareTransforms(const std::optional<Matrix2D>& a, const std::optional<Matrix2D>& b) {
    return a && b ? MatrixCmp(*a, *b) : Order(a.has_value(), b.has_value());
}

int CompareArg(const FilterBase& a, const FilterBase& b, FilterArg arg) {
    switch (arg) {
        case FilterArg::kColor: return Order(ColorTou4c(a.color), ColorTou4c(b.color));
        case FilterArg::kFlags: return Order(a.flags, b.flags);
        case FilterArg::kIcon: return Order(a.icon, b.icon);
        case FilterArg::kRenderSource: return a.renderSource.compare(b.renderSource);
        case FilterArg::kColorMatrix: return a.colorMatrix.Compare(b.colorMatrix.Get());
        case FilterArg::kBlendMode: return Order(a.blendMode, b.blendMode);
        case FilterArg::kTransform: return CompareTransforms(a.transform, b.transform);
        // Relies on `NumberField` being non-null for whatever has no case above. A new argument
        // that is not a plain number needs its own case, since going through a null member pointer
        // is undefined.
        default: return Order(a.*FilterBase::NumberField(arg), b.*FilterBase::NumberField(arg));
    }
}

/// The three states that an interpolation works from.
struct Motion {
    const FilterBase& from;
    const FilterBase& to;
    const FilterBase* base;
    float t;
};

// With a base, the result is the present value plus the distance of the new state from the base.
// Say the base is 10, another animation has made the present value 14, and this one goes from 10
// to 20 at `t` 0.5: 14 + 10 - 10 + 5 = 19, which is the base plus 4 and 5. Without a base it would
// be 15.
float InterpolateNumber(float present, const Motion& motion, float FilterBase::*field) {
    const float start = motion.base ? present + motion.from.*field - motion.base->*field : motion.from.*field;
    return start + (motion.to.*field - motion.from.*field) * motion.t;
}

// Filters without a matrix count as having the identity. The difference between base and present
// is added element by element, as for numbers.
ColorMatrix InterpolateColorMatrix(const ColorMatrix& present, const Motion& motion) {
    ColorMatrix result =
        ColorMatrixInterpolate(motion.from.colorMatrix.OrIdentity(), motion.to.colorMatrix.OrIdentity(), motion.t);
    if (!motion.base) return result;
    const ColorMatrix shift = ColorMatrixDiff(motion.base->colorMatrix.OrIdentity(), present);
    for (size_t i = 0; i < ColorMatrix::kSize; ++i) result[i] += shift[i];
    return result;
}

Matrix2D InterpolateTransform(const Motion& motion, bool linear) {
    Matrix2D result = motion.from.transform.value_or(kIdentityMatrix);
    const Matrix2D end = motion.to.transform.value_or(kIdentityMatrix);
    const Matrix2D difference{end.a - result.a, end.b - result.b, end.c - result.c,
                              end.d - result.d, end.e - result.e, end.f - result.f};
    MatrixInterpolate(result, linear ? MatrixPath{.delta = difference} : MatrixPreInterpolate(result, end), motion.t);

    if (!motion.base || !motion.base->transform) return result;
    // A copy, because inverting works in place and the base is const. If there is no inverse, the
    // result stays as interpolated.
    Matrix2D undoBase = *motion.base->transform;
    return MatrixInvert(undoBase) ? undoBase * result : result;
}

}  // namespace

float FilterBase::*FilterBase::NumberField(FilterArg arg) {
    switch (arg) {
        case FilterArg::kSize: return &FilterBase::size;
        case FilterArg::kX: return &FilterBase::x;
        case FilterArg::kY: return &FilterBase::y;
        case FilterArg::kOffset: return &FilterBase::offset;
        case FilterArg::kRepeat: return &FilterBase::repeat;
        case FilterArg::kFalloff: return &FilterBase::falloff;
        case FilterArg::kFactor: return &FilterBase::factor;
        default: return nullptr;
    }
}

// Kind decides first, then the mask, then the arguments in the order of `kAllFilterArgs`,
// including those outside the mask.
int FilterBase::Compare(const FilterBase& other) const {
    if (type != other.type) return Order(type, other.type);
    if (mask != other.mask) return Order(mask.Bits(), other.mask.Bits());
    for (const FilterArg arg : kAllFilterArgs) {
        if (const int order = CompareArg(*this, other, arg)) return order;
    }
    return 0;
}

FilterArgs FilterBase::CompareBits(const FilterBase& other) const {
    FilterArgs differing;
    if (type != other.type) return differing;
    for (const FilterArg arg : kAllFilterArgs) differing.Set(arg, CompareArg(*this, other, arg) != 0);
    return differing;
}

void FilterBase::Interpolate(const FilterBase& from, const FilterBase& to, float t, FilterBlend blend,
                             const FilterBase* base) {
    // States of different kinds give an empty set here, so the filter stays as it is. Arguments
    // outside this filter's own mask are left alone too.
    const FilterArgs changing = from.CompareBits(to) & mask;
    const Motion motion{from, to, base, t};

    // No kind in the table of `filter_kinds.cpp` has both a colour and a colour matrix. With both
    // in the mask, a changing colour would keep the matrix from moving.
    if (changing.Has(FilterArg::kColor)) {
        color = ColorInterpolateEx(from.color, to.color, t, blend.space);
    } else if (changing.Has(FilterArg::kColorMatrix)) {
        colorMatrix = InterpolateColorMatrix(colorMatrix.OrIdentity(), motion);
    }
    if (changing.Has(FilterArg::kTransform)) transform = InterpolateTransform(motion, blend.linearTransform);

    for (const FilterArg arg : kAllFilterArgs) {
        const auto field = NumberField(arg);
        if (field && changing.Has(arg)) this->*field = InterpolateNumber(this->*field, motion, field);
    }

    // These have no values in between, so they jump to the end state at any `t`, 0 included.
    if (changing.Has(FilterArg::kFlags)) flags = to.flags;
    if (changing.Has(FilterArg::kIcon)) icon = to.icon;
    if (changing.Has(FilterArg::kRenderSource)) renderSource = to.renderSource;
    if (changing.Has(FilterArg::kBlendMode)) blendMode = to.blendMode;
}

FilterBase DefaultFilter(FilterKind kind, uint16_t iconWidth) {
    constexpr uint16_t kOverlayAndUnderlay = 3;
    FilterBase filter;
    if (!IsFilterKind(kind)) return filter;
    filter.type = kind;
    filter.mask = FilterArgsOfKind(kind);

    switch (kind) {
        case FilterKind::kBlur:
        case FilterKind::kWave:
        case FilterKind::kRadialBlur: filter.size = 1; break;
        case FilterKind::kOutline:
            filter.size = 1;
            filter.color = kOpaqueBlack;
            break;
        case FilterKind::kDropShadow:
            filter.x = 1;
            filter.y = -1;
            // 128 out of 255 is about half opaque.
            filter.color = kOpaqueBlack.WithAlpha(128);
            break;
        case FilterKind::kRipple:
            filter.size = 1;
            filter.repeat = 2;
            filter.falloff = 1;
            break;
        case FilterKind::kAlpha:
        case FilterKind::kLayer: filter.icon = kNoId; break;
        case FilterKind::kAngularBlur: filter.size = 0.01f; break;
        case FilterKind::kRays:
            // An icon 32 wide gets rays of size 16, which reach from its centre to its edge.
            filter.size = iconWidth * 0.5f;
            filter.repeat = 20;
            filter.falloff = 0.5f;
            filter.flags = kOverlayAndUnderlay;
            break;
        default: break;
    }
    return filter;
}

}  // namespace orvak
