#pragma once

#include <cstdint>
#include <span>

#include "icons/model/icon.h"

// Operations on the colours of all frames of an icon. Each gives false when it had nothing to do.

namespace orvak {

/// Numbered as in operation streams.
enum class IconBlendMode : uint8_t {
    kAdd = 0,
    kSubtract = 1,
    kOr = 2,
    kAnd = 3,
    kMultiply = 4,
    kOverlay = 7,
    kUnderlay = 8
};

constexpr bool IsIconBlendMode(IconBlendMode mode) {
    return mode <= IconBlendMode::kMultiply || mode == IconBlendMode::kOverlay || mode == IconBlendMode::kUnderlay;
}

/// Adding, subtracting and multiplying keep what both sides show; the other modes what either does.
bool BlendIconColor(QXIcon& icon, ColRGBA color, IconBlendMode mode);

/// Blends each state with the other's of the same name, or else its unnamed or first one, after growing it to that
/// one's directions and frames. The other's bottom-left pixel goes to (x, y), from 1 and from the bottom left. With
/// `layoutOnly`, or a mode that is none of the blends, the states only grow.
bool BlendIcons(QXIcon& icon, const QXIcon& other, IconBlendMode mode, int x = 1, int y = 1, bool layoutOnly = false);

/// Scales the channels. A negative `g` or `b` stands for `r`; a negative `r` does nothing.
bool multIcon(QXIcon& icon, float r, float g, float b);

inline constexpr size_t kColorMapSize = 12;
inline constexpr size_t kColorMapWithAlphaSize = 20;

/// The matrix has a row for each input channel and one of constants (1 being full): four rows of three, or with more
/// than 12 numbers five rows of four. Missing numbers are 0.
bool mapIconCol(QXIcon& icon, std::span<const float> matrix);

/// Without `matchAlpha` a pixel of any alpha matches, and keeps it. False when none did.
bool substIconCol(QXIcon& icon, ColRGBA from, ColRGBA to, bool matchAlpha);

// The blends by name.

// clang-format off
inline bool addIconCol(QXIcon& icon, ColRGBA color) { return BlendIconColor(icon, color, IconBlendMode::kAdd); }
inline bool subIconCol(QXIcon& icon, ColRGBA color) { return BlendIconColor(icon, color, IconBlendMode::kSubtract); }
inline bool multIconCol(QXIcon& icon, ColRGBA color) { return BlendIconColor(icon, color, IconBlendMode::kMultiply); }
inline bool orIconCol(QXIcon& icon, ColRGBA color) { return BlendIconColor(icon, color, IconBlendMode::kOr); }
inline bool overlayIconCol(QXIcon& icon, ColRGBA color) { return BlendIconColor(icon, color, IconBlendMode::kOverlay); }
inline bool underlayIconCol(QXIcon& icon, ColRGBA color) { return BlendIconColor(icon, color, IconBlendMode::kUnderlay); }
// clang-format on

template <IconBlendMode kMode>
bool BlendIconsBy(QXIcon& icon, const QXIcon& other, int x, int y, bool layoutOnly) {
    return BlendIcons(icon, other, kMode, x, y, layoutOnly);
}
inline constexpr auto addIconIcon = BlendIconsBy<IconBlendMode::kAdd>;
inline constexpr auto andIconIcon = BlendIconsBy<IconBlendMode::kAnd>;
inline constexpr auto subIconIcon = BlendIconsBy<IconBlendMode::kSubtract>;
inline constexpr auto multIconIcon = BlendIconsBy<IconBlendMode::kMultiply>;
inline constexpr auto orIconIcon = BlendIconsBy<IconBlendMode::kOr>;
inline constexpr auto overlayIconIcon = BlendIconsBy<IconBlendMode::kOverlay>;
inline constexpr auto underlayIconIcon = BlendIconsBy<IconBlendMode::kUnderlay>;

}  // namespace orvak
