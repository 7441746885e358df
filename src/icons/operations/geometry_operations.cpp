/*
 * Runs each geometry operation by handing a pixel function to one of two helpers. Crop and scale
 * go through Resize, which fills a new icon beside the old one and swaps it in at the end; the
 * others go through ChangePictures, which rewrites frames in place. Both join the tiles of a whole
 * group into one picture, change that and split it again. Arguments are checked before pixel work.
 */
#include "icons/operations/geometry_operations.h"

#include <algorithm>
#include <functional>

#include "icons/model/big_icons.h"
#include "icons/model/icon_directions.h"
#include "icons/model/pixel_geometry.h"
#include "icons/model/pixel_scaling.h"

namespace orvak {
namespace {

using PictureChange = std::function<PixBits(PixBits picture)>;

/// The states of a big icon that are in no whole group get `changeLoose`, frame by frame.
void ChangePictures(QXIcon& icon, const PictureChange& change, const PictureChange& changeLoose) {
    for (int state = 0; state < icon.StateCount(); ++state) {
        if (!IsWholeGroup(icon, state)) {
            for (QXFrame& frame : icon.State(state).Frames()) frame.SetBits(changeLoose(frame.Bits()));
            continue;
        }
        for (size_t cell = 0; cell < icon.State(state).Frames().size(); ++cell) {
            SetBigFrame(icon, state, cell, change(GetBigFrame(icon, state, cell)));
        }
        // Steps over the tile states of the group just written; visiting them again would apply
        // the change twice.
        state += icon.TileStateCount();
    }
}

/// `change` makes each picture one of the new size.
bool Resize(QXIcon& icon, int64_t width, int64_t height, bool layoutOnly, const PictureChange& change) {
    if (!FitsInIcon(width, height)) return false;
    // A copy, since a failed layout must leave the icon alone and the pixels come from the old
    // icon until the swap.
    QXIcon resized = icon;
    resized.width = static_cast<int>(width);
    resized.height = static_cast<int>(height);
    if (!NewIconLayout(resized, resized.fullWidth(), resized.fullHeight())) return false;

    int target = 0;
    for (int state = 0; !layoutOnly && state < icon.StateCount(); ++state) {
        if (icon.State(state).IsTilePart()) continue;
        // A state outside a whole group gets no pixels, but `target` still moves past its place in
        // the new layout.
        const size_t cells = IsWholeGroup(icon, state) ? icon.State(state).Frames().size() : 0;
        for (size_t cell = 0; cell < cells; ++cell) {
            SetBigFrame(resized, target, cell,
                        AlignBottomLeft(change(GetBigFrame(icon, state, cell)), resized.width, resized.height));
        }
        target += resized.TileStateCount() + 1;
    }
    icon.swapWith(resized);
    return true;
}

bool IsDiagonal(uint8_t direction) {
    return (direction & (kNorth | kSouth)) != 0 && (direction & (kEast | kWest)) != 0;
}

}  // namespace

bool cropIcon(QXIcon& icon, int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool layoutOnly) {
    if (x1 == 0 && y1 == 0 && x2 == icon.fullWidth() && y2 == icon.fullHeight()) return false;
    // Subtracted in 64 bits, as corners at -2000000000 and 2000000000 are 4000000000 apart, too
    // much for 32.
    return Resize(icon, int64_t{x2} - x1, int64_t{y2} - y1, layoutOnly,
                  [&](const PixBits& picture) { return picture.Cut(x1, y1, x2 - x1, y2 - y1); });
}

bool scaleIcon(QXIcon& icon, int width, int height, bool layoutOnly) {
    if (width == icon.fullWidth() && height == icon.fullHeight()) return false;
    return Resize(icon, width, height, layoutOnly,
                  [&](const PixBits& picture) { return scalePixels(picture, width, height); });
}

bool drawBoxIcon(QXIcon& icon, ColRGBA color, int x1, int y1, int x2, int y2) {
    // Corners may come in either order and are clipped to the icon. On 32x32, (40, 1) and (30, 5)
    // give left 30, right 32, bottom 1, top 5: a box of 3 by 5, pasted at column 29, row 27 from
    // the top.
    const int left = std::max(std::min(x1, x2), 1);
    const int right = std::min(std::max(x1, x2), icon.fullWidth());
    const int bottom = std::max(std::min(y1, y2), 1);
    const int top = std::min(std::max(y1, y2), icon.fullHeight());
    if (left > right || bottom > top) return false;

    PixBits box(right - left + 1, top - bottom + 1);
    std::ranges::fill(box.Pixels(), color);
    const auto draw = [&](PixBits picture) {
        picture.Paste(box, left - 1, icon.fullHeight() - top);
        return picture;
    };
    // Loose tiles stay as they are, because the box is placed in the whole picture.
    ChangePictures(icon, draw, [](PixBits picture) { return picture; });
    return true;
}

bool flipIcon(QXIcon& icon, int dirIndex, bool layoutOnly) {
    if (!IsIconDirIndex(dirIndex)) return false;
    const uint8_t direction = kIconDirections[dirIndex];
    if (IsDiagonal(direction) && icon.width != icon.height) return false;
    const auto flip = [&](const PixBits& picture) { return FlipPixels(picture, direction); };
    if (!layoutOnly) ChangePictures(icon, flip, flip);
    return true;
}

bool shiftIcon(QXIcon& icon, int dirIndex, int offset, bool wrap, bool layoutOnly) {
    if (!IsIconDirIndex(dirIndex) || offset == 0) return false;
    // East and south count as positive: north-east by 3 gives dx 3 and dy -3. The 64-bit type lets
    // the lowest offset be negated without overflow.
    const auto along = [&](uint8_t forward) {
        return (kIconDirections[dirIndex] & forward) != 0 ? int64_t{offset} : 0;
    };
    const int64_t dx = along(kEast) - along(kWest);
    const int64_t dy = along(kSouth) - along(kNorth);
    const auto shift = [&](const PixBits& picture) { return ShiftPixels(picture, dx, dy, wrap); };
    const auto shiftTile = [&](const PixBits& tile) {
        // A loose tile moves by its share of the offset: 5 on an icon two tiles wide moves it by
        // 2.
        return ShiftPixels(tile, dx / icon.widthInTiles(), dy / icon.heightInTiles(), wrap);
    };
    if (!layoutOnly) ChangePictures(icon, shift, shiftTile);
    return true;
}

bool turnIcon(QXIcon& icon, float degrees, bool /*antialias*/, bool layoutOnly) {
    if (icon.width != icon.height) return false;
    const auto turn = [&](const PixBits& picture) { return TurnPixels(picture, degrees); };
    if (!layoutOnly) ChangePictures(icon, turn, turn);
    return true;
}

}  // namespace orvak
