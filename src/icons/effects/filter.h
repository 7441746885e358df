#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "icons/color/color_spaces.h"
#include "icons/color/shared_color_matrix.h"
#include "icons/effects/filter_kinds.h"
#include "utils/geometry/matrix2d.h"

namespace orvak {

/// How an animation moves from one state of a filter to the next.
struct FilterBlend {
    ColorSpace space = ColorSpace::kRgb;
    bool linearTransform = false;  ///< Blend transforms element by element rather than by turning.
};

/// One visual filter: a kind, and the arguments that `mask` names. The others stay zero.
struct FilterBase {
    /// A total order that ignores the tag: negative, 0 or positive.
    int Compare(const FilterBase& other) const;
    /// The arguments whose values differ; none when the kinds differ.
    FilterArgs CompareBits(const FilterBase& other) const;
    /// Whether both are the same filter of a list, whatever has become of its arguments.
    bool IsMatch(const FilterBase& other) const { return type == other.type && tag == other.tag; }

    /// Sets the arguments in which `from` and `to` differ to their state at fraction `t`. With a `base`, numbers and
    /// matrices move by how far that state lies from the base, so that parallel animations add up.
    void Interpolate(const FilterBase& from, const FilterBase& to, float t, FilterBlend blend = {},
                     const FilterBase* base = nullptr);

    /// The field behind an argument that is a plain number; null for the others.
    static float FilterBase::*NumberField(FilterArg arg);

    FilterKind type = FilterKind::kNone;
    uint8_t tag = 0;  ///< Tells filters of one kind apart within a list; 0 until the filter joins one.
    uint16_t flags = 0;
    FilterArgs mask;
    float size = 0;
    float offset = 0;
    float x = 0;
    float y = 0;
    float repeat = 0;
    float falloff = 0;
    float factor = 0;
    ColRGBA color;
    ResourceId icon = 0;
    std::string renderSource;
    SharedColorMatrix colorMatrix;
    std::optional<Matrix2D> transform;
    uint8_t blendMode = 0;
};

/// A filter of that kind with its default arguments, or a cleared one for what is not a kind. Rays reach across half
/// an icon by default, hence the width.
FilterBase DefaultFilter(FilterKind kind, uint16_t iconWidth);

}  // namespace orvak
