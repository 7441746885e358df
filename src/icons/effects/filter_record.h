#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

#include "icons/effects/filter.h"
#include "utils/markup/col_rgba.h"

// One filter as the messages that carry appearances hold it. The layout walks any message wire (a writer or a reader
// with `operator()` for numbers and texts), so that both sides read what the other writes.

namespace orvak {

/// What the other side of a link understands of filters.
struct FilterRecordFormat {
    /// From this build on, a record names the filter's tag; before it, the reader counts the tag itself.
    static constexpr uint32_t kTaggedBuild = 1473;
    /// Before this version only the arguments up to `flags` are known.
    static constexpr uint32_t kFullVersion = 513;

    uint32_t version = 0;
    uint32_t build = 0;
};

/// The arguments of `mask` that a link of this version can hear of.
constexpr FilterArgs SentFilterArgs(FilterArgs mask, uint32_t version) {
    constexpr FilterArgs kEarlyArgs{FilterArg::kSize, FilterArg::kColor,  FilterArg::kX,
                                    FilterArg::kY,    FilterArg::kOffset, FilterArg::kFlags};
    return version >= FilterRecordFormat::kFullVersion ? mask : mask & kEarlyArgs;
}

/// A bit mask that travels as one byte while it fits in seven bits, and otherwise as four bytes whose first has the
/// top bit set. The top bit of the first byte is never a bit of the mask.
template <typename Wire>
void LayoutMarkedMask(Wire& wire, uint32_t& mask) {
    constexpr uint32_t kLongMark = 0x80;
    if constexpr (std::remove_reference_t<Wire>::kReads) {
        uint8_t first = 0;
        wire(first);
        mask = first;
        if (!(first & kLongMark)) return;
        std::array<uint8_t, 3> rest{};
        wire(rest);
        mask = (first | uint32_t{rest[0]} << 8 | uint32_t{rest[1]} << 16 | uint32_t{rest[2]} << 24) & ~kLongMark;
    } else if ((mask & ~(kLongMark - 1)) == 0) {
        auto shortMask = static_cast<uint8_t>(mask);
        wire(shortMask);
    } else {
        uint32_t longMask = mask | kLongMark;
        wire(longMask);
    }
}

/// One filter, or a record of kind `kNone` that stands for a filter that no longer exists and carries nothing more.
/// The writer leaves out the arguments that the link's version does not know, and their bits with them, so that a
/// reader can always walk the record by its mask.
struct FilterRecord {
    FilterBase filter;
    FilterRecordFormat format;
    /// For a reader of builds that send no tag: the filters read before this one.
    std::span<const FilterBase> earlier;

    template <typename Wire>
    void Layout(Wire& wire) {
        constexpr bool kReads = std::remove_reference_t<Wire>::kReads;
        wire(filter.type);
        if (filter.type == FilterKind::kNone) return;
        if (format.build >= FilterRecordFormat::kTaggedBuild) {
            wire(filter.tag);
        } else if constexpr (kReads) {
            filter.tag = CountedTag();
        }

        uint32_t mask = kReads ? 0 : SentFilterArgs(filter.mask, format.version).Bits();
        LayoutMarkedMask(wire, mask);
        if constexpr (kReads) filter.mask = FilterArgs::FromBits(mask);
        const auto has = [&](FilterArg arg) { return (mask & ToUnderlying(arg)) != 0; };

        if (has(FilterArg::kSize)) wire(filter.size);
        if (has(FilterArg::kColor)) LayoutColor(wire);
        if (has(FilterArg::kX)) wire(filter.x);
        if (has(FilterArg::kY)) wire(filter.y);
        if (has(FilterArg::kOffset)) wire(filter.offset);
        if (has(FilterArg::kFlags)) wire(filter.flags);
        if (has(FilterArg::kRepeat)) wire(filter.repeat);
        if (has(FilterArg::kIcon)) wire(filter.icon);
        if (has(FilterArg::kRenderSource)) LayoutRenderSource(wire);
        if (has(FilterArg::kColorMatrix)) LayoutColorMatrix(wire);
        if (has(FilterArg::kFalloff)) wire(filter.falloff);
        if (has(FilterArg::kFactor)) wire(filter.factor);
        if (has(FilterArg::kBlendMode)) wire(filter.blendMode);
        if (has(FilterArg::kTransform)) LayoutTransform(wire);
    }

private:
    uint8_t CountedTag() const {
        size_t sameKind = 0;
        for (const FilterBase& before : earlier) sameKind += before.type == filter.type;
        return static_cast<uint8_t>(sameKind + 1);
    }

    template <typename Wire>
    void LayoutColor(Wire& wire) {
        uint32_t packed = ColorTou4c(filter.color);
        wire(packed);
        filter.color = u4cToColor(packed);
    }

    template <typename Wire>
    void LayoutRenderSource(Wire& wire) {
        std::string_view text = filter.renderSource;
        wire(text);
        if constexpr (std::remove_reference_t<Wire>::kReads) filter.renderSource = text;
    }

    /// The identity stands for a filter without a matrix.
    template <typename Wire>
    void LayoutColorMatrix(Wire& wire) {
        ColorMatrix matrix = filter.colorMatrix.OrIdentity();
        wire(matrix.elements);
        if constexpr (std::remove_reference_t<Wire>::kReads) filter.colorMatrix = SharedColorMatrix(matrix);
    }

    template <typename Wire>
    void LayoutTransform(Wire& wire) {
        bool present = filter.transform.has_value();
        wire(present);
        std::array<float, 6> floats = filter.transform.value_or(Matrix2D{}).ToFloats();
        if (present) wire(floats);
        if constexpr (std::remove_reference_t<Wire>::kReads) {
            filter.transform = present ? std::optional(Matrix2D::FromFloats(floats)) : std::nullopt;
        }
    }
};

}  // namespace orvak
