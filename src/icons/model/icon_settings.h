#pragma once

#include <cstdint>

#include "utils/geometry/points.h"

// What shapes every new icon. Whoever loads or joins a world sets these; nothing locks them.

namespace orvak {

/// The size of a tile. A side of 0 is taken as 1.
void setIconSize(uint16_t width, uint16_t height);
PixelSize getIconSize();

/// Whether new icons keep pictures at their own size rather than cutting them into tiles.
void setNativeIcons(bool native);
bool getNativeIcons();

/// How many states are read from an icon file; 0 for all.
void setMaxGraphics(int count);
int getMaxGraphics();

/// The compiled version of the world, for the rules of old ones; 0 while there is none.
void SetIconWorldVersion(uint32_t version);
uint32_t GetIconWorldVersion();

/// No file is read, and no operation carried out, that would give one icon more than this.
inline constexpr int64_t kMaxIconPixels = int64_t{1} << 26;
inline constexpr int64_t kMaxIconFrames = int64_t{1} << 18;

/// Whether so many frames of this size are within those limits.
constexpr bool FitsInIcon(int64_t width, int64_t height, int64_t frames = 1) {
    const auto isWithin = [](int64_t count, int64_t most) { return count >= 0 && count <= most; };
    return isWithin(width, kMaxIconPixels) && isWithin(height, kMaxIconPixels) && isWithin(frames, kMaxIconFrames) &&
           width * height <= kMaxIconPixels && width * height * frames <= kMaxIconPixels;
}

}  // namespace orvak
