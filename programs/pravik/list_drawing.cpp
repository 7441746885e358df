/*
 * Paints a display list into an image, pixel by pixel. DrawMapIconList sizes the image and walks
 * the list, and DrawEntry chooses for each entry between a black box, a stretched frame, a
 * transformed frame and nothing. Both ways of drawing a frame pass its pixels through Tint and
 * then Blend, over what earlier entries left there, so the order of the walk decides what lies on
 * top. Drawing is clipped to the image.
 */
#include "list_drawing.h"

#include <algorithm>
#include <cmath>

#include "icons/color/color_math.h"
#include "icons/color/color_matrix.h"
#include "list_walk.h"
#include "utils/geometry/matrix2d.h"

namespace pravik {

using namespace orvak;
using namespace orvak::client;
namespace {

// The numbers are those that an entry's blend_mode holds. Blend treats a value without a case of
// its own as the default.
enum class BlendMode : uint8_t {
    kDefault = 0,
    kOverlay = 1,
    kAdd = 2,
    kSubtract = 3,
    kMultiply = 4,
    kInsetOverlay = 5
};

uint8_t Clamp(int value) {
    return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

/// A channel that the source changes by its weight, the source's alpha.
uint8_t Weigh(uint8_t dst, int changed, uint8_t alpha) {
    // With dst 100, changed 200 and alpha 128, this is 100 + 12927 / 255, or 150. Adding can give
    // a changed value above 255 and subtracting one below 0, hence the int and the clamp at the
    // end.
    return Clamp(dst + ((changed - dst) * alpha + 127) / 255);
}

// Adding, subtracting and multiplying keep the alpha of dst, so they change colours without making
// an empty pixel visible.
ColRGBA Blend(ColRGBA dst, ColRGBA src, uint8_t mode) {
    if (src.a == 0) return dst;
    switch (static_cast<BlendMode>(mode)) {
        case BlendMode::kAdd:
            return {Weigh(dst.r, dst.r + src.r, src.a), Weigh(dst.g, dst.g + src.g, src.a),
                    Weigh(dst.b, dst.b + src.b, src.a), dst.a};
        case BlendMode::kSubtract:
            return {Weigh(dst.r, dst.r - src.r, src.a), Weigh(dst.g, dst.g - src.g, src.a),
                    Weigh(dst.b, dst.b - src.b, src.a), dst.a};
        case BlendMode::kMultiply:
            return {Weigh(dst.r, dst.r * src.r / 255, src.a), Weigh(dst.g, dst.g * src.g / 255, src.a),
                    Weigh(dst.b, dst.b * src.b / 255, src.a), dst.a};
        case BlendMode::kInsetOverlay: {
            // Drawn only where something is drawn already, keeping what lies beneath it visible.
            const ColRGBA over = ColorBlend(dst, src);
            return over.WithAlpha(dst.a);
        }
        default: return ColorBlend(dst, src);
    }
}

/// The frame's pixel with the entry's colour or colour matrix, and with the colour of the groups that hold it.
ColRGBA Tint(ColRGBA pixel, const MapIcon& entry, uint32_t groupColour) {
    // An entry with a matrix has its plain colour passed over; the group's colour is applied after
    // either.
    if (entry.color_matrix) {
        pixel = ColorMatrixMultiply(pixel, *entry.color_matrix);
    } else if (entry.color != kNoColor) {
        pixel = ColorMultiply(pixel, u4cToColor(entry.color));
    }
    if (groupColour != kNoColor) pixel = ColorMultiply(pixel, u4cToColor(groupColour));
    return pixel;
}

void FillRect(PixBits& out, int x0, int y0, int width, int height, ColRGBA color) {
    // The far edges are exclusive, and a box wholly outside the image leaves the loops nothing to
    // do.
    const int x1 = std::min(out.Width(), x0 + width), y1 = std::min(out.Height(), y0 + height);
    for (int y = std::max(0, y0); y < y1; ++y) {
        for (int x = std::max(0, x0); x < x1; ++x) out.At(x, y) = ColorBlend(out.At(x, y), color);
    }
}

/// The frame stretched to the entry's size, with its top-left corner at (left, top).
void DrawPlain(PixBits& out, const PixBits& frame, const MapIcon& entry, int left, int top, uint32_t tint) {
    const int width = entry.width, height = entry.height;
    // Must come before the divisions by width and height below.
    if (width <= 0 || height <= 0) return;
    const int x1 = std::min(out.Width(), left + width), y1 = std::min(out.Height(), top + height);
    for (int y = std::max(0, top); y < y1; ++y) {
        const int sy = (y - top) * frame.Height() / height;
        for (int x = std::max(0, left); x < x1; ++x) {
            // Counted from the entry's own left edge, not from the clipped start, so a frame
            // partly off the image shows its proper part. For a 32-pixel frame drawn 64 wide,
            // offset 63 reads column 31.
            const int sx = (x - left) * frame.Width() / width;
            out.At(x, y) = Blend(out.At(x, y), Tint(frame.At(sx, sy), entry, tint), entry.blend_mode);
        }
    }
}

/// The frame under the entry's transform about the centre of its box: each pixel of the image that the transformed
/// box covers takes the frame's pixel that the inverse transform brings it back to.
void DrawTransformed(PixBits& out, const PixBits& frame, const MapIcon& entry, int left, int top, uint32_t tint) {
    Matrix2D inverse = entry.transform;
    // A transform without an inverse, such as one that flattens the box to a line, draws nothing.
    if (!MatrixInvert(inverse)) return;
    const float halfWidth = entry.width * 0.5f, halfHeight = entry.height * 0.5f;
    const float centreX = left + halfWidth, centreY = top + halfHeight;
    const PixelBounds& box = entry.visual_bounds;
    // The bounds are in the entry's own coordinates, so they are moved by as much as the entry was
    // when it was placed.
    const int shiftX = left - entry.x, shiftY = top - entry.y;
    const int x0 = std::max(0, box.x0 + shiftX), x1 = std::min(out.Width(), box.x1 + shiftX);
    const int y0 = std::max(0, box.y0 + shiftY), y1 = std::min(out.Height(), box.y1 + shiftY);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            // Samples at the pixel's centre, measured from the centre of the box. With no
            // transform, a box 32 wide and left at 0, pixel 0 gives -15.5, which the half width
            // brings back to 0.5, in the frame's first column.
            const float tx = x + 0.5f - centreX, ty = y + 0.5f - centreY;
            const float sx = inverse.a * tx + inverse.b * ty + inverse.c + halfWidth;
            const float sy = inverse.d * tx + inverse.e * ty + inverse.f + halfHeight;
            // The bounds can cover more than the transformed box, as at the corners of a turned
            // one; pixels that lead back outside it are left alone.
            if (sx < 0 || sy < 0 || sx >= entry.width || sy >= entry.height) continue;
            const int fx = static_cast<int>(sx * frame.Width() / entry.width);
            const int fy = static_cast<int>(sy * frame.Height() / entry.height);
            out.At(x, y) = Blend(out.At(x, y), Tint(frame.At(fx, fy), entry, tint), entry.blend_mode);
        }
    }
}

void DrawEntry(PixBits& out, const PlacedEntry& placed, const FrameLookup& frames) {
    const MapIcon& entry = placed.entry;
    const int left = placed.x + entry.x, top = placed.y + entry.y;
    // Comes before the icon is looked at, so an unlit entry is blacked out even when it has none.
    if (entry.Has(kUnlit)) return FillRect(out, left, top, entry.width, entry.height, kOpaqueBlack);
    if (entry.icon == kNoIcon || entry.IsPlaneMaster()) return;
    // An empty lookup, or a handle whose frame is not found, leaves the entry undrawn.
    const PixBits* frame = frames ? frames(entry.icon) : nullptr;
    if (!frame || frame->IsEmpty()) return;
    if (entry.Has(kHasTransform)) return DrawTransformed(out, *frame, entry, left, top, placed.tint);
    DrawPlain(out, *frame, entry, left, top, placed.tint);
}

}  // namespace

void DrawMapIconList(const MapIconList& list, PixBits& out, const FrameLookup& frames) {
    // Replaces whatever the caller's image held, its size included.
    out = PixBits(list.context.pixel_width, list.context.pixel_height);
    WalkEntries(list, 0, list.count, 0, 0, kNoColor, AsListed{},
                [&](const PlacedEntry& placed) { DrawEntry(out, placed, frames); });
}

}  // namespace pravik
