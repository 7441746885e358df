#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "client/display/expansion/appearance_animation.h"
#include "client/display/expansion/atom_expansion.h"

// Within the expansion of atoms: what a parent hands down to the icons of its appearance tree, and how each
// appearance folds its own settings into it.

namespace orvak::client {

/// What a parent hands down to the icons that it expands into. Texts point into appearance records, which outlive
/// the expansion; the transform and colour matrix are held inline, so a copy for each overlay allocates nothing.
struct IconRenderState {
    uint32_t icon = kNoIcon;
    std::string_view iconState;
    Cid cid;
    float layer = 0;
    float layerBias = 0;
    PixelOffsets offsets;
    uint16_t appearanceFlags = 0;
    int16_t plane = 0;
    uint32_t color = kNoColor;
    uint8_t dir = kSouth, dir4 = kSouth;
    uint8_t blendMode = 0;
    bool moving = false;
    uint32_t entryFlags = 0;
    std::string_view maptext;
    int16_t maptextX = 0, maptextY = 0;
    uint16_t maptextWidth = 0, maptextHeight = 0;
    bool hasTransform = false;
    Matrix2D transform;
    bool hasColorMatrix = false;
    ColorMatrix colorMatrix;
    uint16_t instance = 0;
    bool keepOffsets = false;
    FilterChainRef filters;
    std::string_view renderSource, renderTarget;

    bool Grouped() const { return (appearanceFlags & (kKeepTogether | kKeepApart)) != 0; }
};

/// How an appearance folds into a state: fully (its icon, state and dir as a child's), and whether its own pixel
/// offsets count (a movable's record stands for those of its appearance).
enum ApplyMode : uint8_t { kApplyPartly = 0, kApplyFull = 1, kApplyKeepOffsets = 2 };

/// The vis_flags that the display reads.
enum VisFlag : uint16_t {
    kVisInheritIcon = 1,
    kVisInheritIconState = 2,
    kVisInheritDir = 4,
    kVisInheritLayer = 8,
    kVisInheritPlane = 16,
    kVisInheritId = 32,
    kVisUnderlayFlag = 64,
    kVisHide = 128,
};

inline constexpr uint32_t kMouseOpacityBits = 12;
/// Bit of an appearance's flag word: it carries a dir of its own.
inline constexpr uint64_t kOwnDirBit = uint64_t{1} << 9;
/// Images draw at FLY_LAYER, and missiles fly there.
inline constexpr float kFlyLayer = 5;

inline bool IsFloatingPlane(int16_t plane) {
    return (static_cast<uint16_t>(plane + 16384) & 0x8000) != 0;
}

inline int16_t ResolvePlane(int16_t parent, int16_t own) {
    if (!IsFloatingPlane(own)) return own;
    return static_cast<int16_t>(parent + own + 32767);
}

inline bool HasOwnDir(const ClientAppearance& look) {
    return (look.flags & kOwnDirBit) != 0;
}

inline uint16_t MouseOpacityFlags(const ClientAppearance& look) {
    return static_cast<uint16_t>(uint32_t{look.MouseOpacity()} << kMouseOpacityBits & kMouseOpacityMask);
}

/// Folds an appearance's visual settings into the state that its icons are drawn with, in an `ApplyMode`, with the
/// vis_flags of a visual-contents child (0 elsewhere).
void ApplyAppearanceToRenderState(IconRenderState& state, const ClientAppearance& look, uint8_t mode,
                                  uint16_t visFlags);

/// A negative layer stands for that of the nearest icon with one: the one before it, or for a run at the start, the
/// first one after it.
void ResolveFloatLayers(std::span<AtomIcon> icons);

}  // namespace orvak::client
