#pragma once

#include <cstdint>

#include "utils/containers/flags.h"
#include "world_format/values/ids.h"

namespace orvak {

/// Numbered as in messages.
enum class FilterKind : uint8_t {
    kNone = 0,
    kBlur = 1,
    kOutline = 2,
    kDropShadow = 3,
    kMotionBlur = 4,
    kWave = 5,
    kRipple = 6,
    kAlpha = 7,
    kDisplace = 8,
    kColor = 9,
    kRadialBlur = 10,
    kAngularBlur = 11,
    kRays = 12,
    kLayer = 13,
    kBloom = 14,
};

/// The fields of a filter. Each kind uses some of them, a few under other names.
enum class FilterArg : uint32_t {
    kNone = 0,
    kSize = 0x1,
    kColor = 0x2,
    kX = 0x4,
    kY = 0x8,
    kOffset = 0x10,
    kFlags = 0x20,
    kRepeat = 0x40,
    kIcon = 0x100,
    kRenderSource = 0x200,
    kColorMatrix = 0x400,
    kFalloff = 0x800,
    kFactor = 0x1000,
    kBlendMode = 0x2000,
    kTransform = 0x4000,
};
using FilterArgs = Flags<FilterArg>;

/// In the order of their bits, which is that of texts and messages.
inline constexpr FilterArg kAllFilterArgs[] = {
    FilterArg::kSize,         FilterArg::kColor,       FilterArg::kX,       FilterArg::kY,
    FilterArg::kOffset,       FilterArg::kFlags,       FilterArg::kRepeat,  FilterArg::kIcon,
    FilterArg::kRenderSource, FilterArg::kColorMatrix, FilterArg::kFalloff, FilterArg::kFactor,
    FilterArg::kBlendMode,    FilterArg::kTransform,
};

constexpr bool IsFilterKind(FilterKind kind) {
    return kind >= FilterKind::kBlur && kind <= FilterKind::kBloom;
}

// All names here are fixed names, so the compiler and the server agree on them.

/// `kNoId` for what is not a kind.
StringId FilterKindName(FilterKind kind);
/// `kNone` for an unknown name.
FilterKind FilterKindByName(StringId name);

FilterArgs FilterArgsOfKind(FilterKind kind);

/// The name under which the kind knows an argument; `kNoId` when it does not have it.
StringId FilterArgName(FilterKind kind, FilterArg arg);
/// `kNone` when the kind has no such argument. "alpha" is a second name of the colour or colour matrix.
FilterArg FilterArgByName(FilterKind kind, StringId name);

}  // namespace orvak
