/*
 * Folds one appearance into the state its parent hands down, and afterwards settles the negative
 * layers of a finished icon list. The fold takes icon, state, dir and layer first, then offsets
 * and maptext, then flags and plane, and last transform and colour. That order matters: the flags
 * and plane decide whether the parent's transform and colour survive before the appearance's own
 * are combined with them.
 */
#include "client/display/expansion/render_state.h"

#include <iterator>

#include "icons/color/color_math.h"

namespace orvak::client {

namespace {

/// Bit of an appearance's flag word: an empty icon state is one of its own.
constexpr uint64_t kOwnEmptyStateBit = uint64_t{1} << 16;
// The parent flags that pass down to a child; the parent's other flags end with the parent.
constexpr uint16_t kCarriedFlags = kLongGlide | kNoClientColor | kTileBound;
/// The alpha column and row of a colour matrix, which RESET_COLOR keeps.
constexpr size_t kAlphaEntries[] = {3, 7, 11, 12, 13, 14, 15, 19};

// Clearing the two `has` flags is enough: the stale matrices are not read again until a new value
// is written over them.
void DropColors(IconRenderState& state) {
    state.hasTransform = false;
    state.color = kNoColor;
    state.hasColorMatrix = false;
    state.blendMode = 0;
}

// Works on what was inherited, so it must run before the look's own transform and colour are
// combined, or it would wipe those too. With `kResetColor`, an inherited colour of 10, 20, 30 and
// alpha 128 becomes 255, 255, 255 and alpha 128; `kResetAlpha` would instead raise the 128 to 255.
void ResetColorChannels(IconRenderState& state, uint16_t ownFlags) {
    if (ownFlags & kResetTransform) state.hasTransform = false;
    if (ownFlags & kResetColor) {
        if (state.color != kNoColor) {
            ColRGBA color = u4cToColor(state.color);
            color.r = color.g = color.b = 255;
            state.color = ColorTou4c(color);
        }
        if (state.hasColorMatrix) {
            ColorMatrix reset = kIdentityColorMatrix;
            for (size_t entry : kAlphaEntries) reset[entry] = state.colorMatrix[entry];
            state.colorMatrix = reset;
        }
    }
    if (ownFlags & kResetAlpha) {
        if (state.color != kNoColor) {
            ColRGBA color = u4cToColor(state.color);
            color.a = 255;
            state.color = ColorTou4c(color);
        }
        if (state.hasColorMatrix) {
            // Entry 15 is left out and set to 1 below, so alpha passes through unchanged and
            // neither feeds the colours nor takes from them.
            for (size_t entry : {3, 7, 11, 12, 13, 14, 19}) state.colorMatrix[entry] = 0;
            state.colorMatrix[15] = 1;
        }
    }
}

// The look's own colour is the left operand throughout. Once a matrix exists it carries the whole
// colour: later plain colours are multiplied into it, and `state.color` is no longer consulted
// here.
void ComposeColor(IconRenderState& state, const ClientAppearance& look) {
    if (look.colorMatrix) {
        if (state.hasColorMatrix) {
            state.colorMatrix = ColorMatrixMultiply(*look.colorMatrix, state.colorMatrix);
        } else if (state.color != kNoColor) {
            state.colorMatrix = ColorMatrixMultiply(*look.colorMatrix, u4cToColor(state.color));
        } else {
            state.colorMatrix = *look.colorMatrix;
        }
        state.hasColorMatrix = true;
    } else if (look.color != kNoColor) {
        if (state.hasColorMatrix) {
            state.colorMatrix = ColorMatrixPremultiply(u4cToColor(look.color), state.colorMatrix);
        } else {
            state.color = state.color == kNoColor
                              ? look.color
                              : ColorTou4c(ColorMultiply(u4cToColor(look.color), u4cToColor(state.color)));
        }
    }
}

}  // namespace

void ApplyAppearanceToRenderState(IconRenderState& state, const ClientAppearance& look, uint8_t mode,
                                  uint16_t visFlags) {
    const bool full = (mode & kApplyFull) != 0;
    if (full) {
        // An empty state normally keeps the parent's, unless the flag marks the emptiness as
        // meant.
        if (!look.iconState.empty() || (look.flags & kOwnEmptyStateBit)) state.iconState = look.iconState;
        // A look with neither state nor icon draws no icon, whereas one that names just a state
        // picks it from the parent's icon.
        if (look.iconState.empty() && look.icon == kNoIcon) state.icon = kNoIcon;
        if (look.icon != kNoIcon) state.icon = look.icon;
        if (HasOwnDir(look)) {
            state.dir = look.dir;
            state.dir4 = look.derivedDir;
        }
    } else {
        if (!(visFlags & kVisInheritIcon)) state.icon = look.icon;
        if (!(visFlags & kVisInheritIconState)) state.iconState = look.iconState;
        if (!(visFlags & kVisInheritDir)) {
            state.dir = look.dir;
            state.dir4 = look.derivedDir;
        }
    }
    // A negative layer floats on its neighbours'; a NaN that the world sent stays what it is.
    if (!(look.layer < 0) && (full || !(visFlags & kVisInheritLayer))) state.layer = look.layer;
    // Offsets add up down the tree, and the casts wrap at 16 bits: 32767 plus 1 gives -32768.
    if (!(mode & kApplyKeepOffsets)) {
        state.offsets.x = static_cast<int16_t>(state.offsets.x + look.pixelX);
        state.offsets.y = static_cast<int16_t>(state.offsets.y + look.pixelY);
        state.offsets.w = static_cast<int16_t>(state.offsets.w + look.pixelW);
        state.offsets.z = static_cast<int16_t>(state.offsets.z + look.pixelZ);
    }
    state.maptext = look.maptext;
    state.maptextX = look.maptextX;
    state.maptextY = look.maptextY;
    state.maptextWidth = look.maptextWidth;
    state.maptextHeight = look.maptextHeight;
    const uint16_t own = look.AppearanceFlags();
    uint16_t carried = state.appearanceFlags & kCarriedFlags;
    // Drops the inherited flag alone; the look's own `kNoClientColor` comes back in with `own` on
    // the next line.
    if (own & kResetColor) carried &= ~kNoClientColor;
    uint16_t flags = own | carried;
    // A floating plane is relative to the parent's: parent 2 with own -32764 gives 2 - 32764 +
    // 32767 = 5, while an own plane of 5 is taken as it is. The result is kept aside because
    // `state.plane` is still needed for the comparison below.
    const int16_t plane = (visFlags & kVisInheritPlane) ? state.plane : ResolvePlane(state.plane, look.plane);
    const bool together = (state.appearanceFlags & kKeepTogether) != 0;
    // A child on another plane cannot be drawn within its parent's group, so it is set apart and
    // keeps the inherited colour and transform.
    if (plane != state.plane && together) flags |= kKeepApart;
    if (together && !(flags & kKeepApart)) {
        // A child of a group is drawn with the group's colour and transform, not with them again on its own.
        DropColors(state);
    } else {
        ResetColorChannels(state, own);
    }
    if (look.hasTransform) {
        const Matrix2D mine = Matrix2D::FromFloats(look.transform);
        state.transform = state.hasTransform ? mine * state.transform : mine;
        state.hasTransform = true;
    }
    ComposeColor(state, look);
    // Blend mode 0 means unset, so the inherited mode stays.
    if (look.blendMode != 0) state.blendMode = look.blendMode;
    state.plane = plane;
    state.appearanceFlags = flags;
    state.filters = look.filters;
    state.renderSource = look.renderSource;
    state.renderTarget = look.renderTarget;
}

// Layers -1, 3, -1, 5, -1 become -1, 3, 3, 5, 5 in the forward pass and 3, 3, 3, 5, 5 in the
// backward one. The forward pass must come first, or a gap would take the layer after it. If all
// are negative, nothing changes.
void ResolveFloatLayers(std::span<AtomIcon> icons) {
    if (icons.size() < 2) return;
    const auto pass = [](auto begin, auto end) {
        float kept = begin->layer;
        for (auto it = std::next(begin); it != end; ++it) {
            // Written as a negation so that a NaN counts as a set layer and is handed on like one.
            if (!(it->layer < 0)) {
                kept = it->layer;
            } else if (!(kept < 0)) {
                it->layer = kept;
            }
        }
    };
    pass(icons.begin(), icons.end());
    pass(icons.rbegin(), icons.rend());
}

}  // namespace orvak::client
