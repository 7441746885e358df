/*
 * Changes the colours of an icon in place. Operations with a single colour, factors or a matrix
 * run one function over the pixels of all frames. Blending two icons first checks the grown size,
 * then pairs each state with one of the other icon, gives it the larger number of directions and
 * frames, and mixes the rows that overlap. `PixelMixer` does the arithmetic for both kinds of
 * blend.
 */
#include "icons/operations/color_operations.h"

#include <algorithm>
#include <array>

#include "icons/color/color_math.h"

namespace orvak {
namespace {

constexpr int kFull = ColRGBA::kOpaque;

uint8_t Saturate(int channel) {
    return static_cast<uint8_t>(std::clamp(channel, 0, kFull));
}

/// NaN gives 0.
uint8_t RoundChannel(float channel) {
    // The comparison is false for NaN as well as for negative numbers. The cap comes before the
    // cast, since converting a value that does not fit is undefined.
    return channel > 0 ? static_cast<uint8_t>(std::min<double>(channel + 0.5, kFull)) : 0;
}

/// Two pixels into one.
class PixelMixer {
public:
    ColRGBA Add(ColRGBA x, ColRGBA y) const { return Sum(x, y, 1, table[x.a][y.a]); }
    ColRGBA Subtract(ColRGBA x, ColRGBA y) const { return Sum(x, y, -1, table[x.a][y.a]); }
    ColRGBA Multiply(ColRGBA x, ColRGBA y) const { return ColorMultiply(x, y, table); }

    ColRGBA Or(ColRGBA x, ColRGBA y) const {
        // An invisible pixel may still carry a colour, which the sum would let show; so the other
        // side is returned untouched.
        if (y.a == 0) return x;
        return x.a == 0 ? y : Sum(x, y, 1, AlphaUnion(x, y));
    }

    ColRGBA Overlay(ColRGBA under, ColRGBA top) const {
        if (top.a == 0) return under;
        if (under.a == 0 || top.a == kFull) return top;
        // Each channel adds the top colour's entry for its alpha to the lower colour's entry for
        // the rest, 255 minus that alpha.
        const LookupLevel& shown = table[top.a];
        const LookupLevel& through = table[kFull - top.a];
        return {Saturate(shown[top.r] + through[under.r]), Saturate(shown[top.g] + through[under.g]),
                Saturate(shown[top.b] + through[under.b]), AlphaUnion(top, under)};
    }

    ColRGBA Underlay(ColRGBA top, ColRGBA under) const { return Overlay(under, top); }

private:
    // Channels are summed as int and then clamped, so 200 + 100 gives 255 and 100 - 200 gives 0
    // rather than wrapping round.
    static ColRGBA Sum(ColRGBA x, ColRGBA y, int sign, uint8_t alpha) {
        return {Saturate(x.r + sign * y.r), Saturate(x.g + sign * y.g), Saturate(x.b + sign * y.b), alpha};
    }

    // Combines what each side lets through and takes the complement.
    uint8_t AlphaUnion(ColRGBA x, ColRGBA y) const { return kFull - table[kFull - x.a][kFull - y.a]; }

    const AlphaTable& table = AlphaLookupTable();
};

/// Calls `use(mix)` with the function of two pixels for this mode, so that the loop around it is compiled for each.
template <typename Use>
void WithMixOf(IconBlendMode mode, Use use) {
    const PixelMixer mixer;
    // A mode without a case here leaves `use` uncalled. Both callers check the mode with
    // `IsIconBlendMode` beforehand.
    switch (mode) {
        case IconBlendMode::kAdd:
        case IconBlendMode::kAnd: return use([&](ColRGBA x, ColRGBA y) { return mixer.Add(x, y); });
        case IconBlendMode::kSubtract: return use([&](ColRGBA x, ColRGBA y) { return mixer.Subtract(x, y); });
        case IconBlendMode::kMultiply: return use([&](ColRGBA x, ColRGBA y) { return mixer.Multiply(x, y); });
        case IconBlendMode::kOr: return use([&](ColRGBA x, ColRGBA y) { return mixer.Or(x, y); });
        case IconBlendMode::kOverlay: return use([&](ColRGBA x, ColRGBA y) { return mixer.Overlay(x, y); });
        case IconBlendMode::kUnderlay: return use([&](ColRGBA x, ColRGBA y) { return mixer.Underlay(x, y); });
    }
}

/// Whether the mode shows only what both sides do.
bool Intersects(IconBlendMode mode) {
    return mode != IconBlendMode::kOr && mode != IconBlendMode::kOverlay && mode != IconBlendMode::kUnderlay;
}

// The neutral colour depends on the mode: anything invisible where one side is enough to show,
// white for multiplying, and black for the sums, where it adds or subtracts 0.
bool ChangesNothing(ColRGBA color, IconBlendMode mode) {
    if (!Intersects(mode)) return color.a == 0;
    return color == (mode == IconBlendMode::kMultiply ? kOpaqueWhite : kOpaqueBlack);
}

// `change` also gets the fully transparent pixels and has to deal with them itself.
template <typename Change>
void ChangePixels(QXIcon& icon, Change change) {
    icon.ForEachFrame([&](QXFrame& frame) {
        for (ColRGBA& pixel : frame.EditBits().Pixels()) pixel = change(pixel);
    });
}

// Only states that agree on `IsMoving` are compared. The same name wins at once, then the last
// state without a name, and failing both the first state, whatever its kind. `other` must have a
// state, and the result refers into it.
const QXGraphic& PartnerOf(const QXGraphic& state, const QXIcon& other) {
    const QXGraphic* fallback = &other.State(0);
    for (const QXGraphic& candidate : other.States()) {
        if (candidate.IsMoving() != state.IsMoving()) continue;
        if (candidate.name == state.name) return candidate;
        if (candidate.name.empty()) fallback = &candidate;
    }
    return *fallback;
}

/// New directions repeat the first, and new frames start the animation over.
void GrowLike(QXGraphic& state, const QXGraphic& partner) {
    // Taken before the resize, because the loop below needs them to tell old cells from new ones.
    const int oldDirs = state.DirCount();
    const int oldFrames = state.FrameCount();
    if (oldDirs >= partner.DirCount() && oldFrames >= partner.FrameCount()) return;
    // A state with one frame has no animation of its own, so it takes over how the partner's runs.
    if (oldFrames == 1 && partner.FrameCount() > 1)
        state.flags.Set(StateFlag::kRewind, partner.flags.Has(StateFlag::kRewind));
    state.resize(std::max(oldDirs, partner.DirCount()), std::max(oldFrames, partner.FrameCount()));
    for (int frame = 0; frame < state.FrameCount(); ++frame) {
        // Old frames fill only their new directions, new frames all of them. Growing from 1
        // direction and 2 frames to 4 and 3, frames 0 and 1 copy direction 0 into 1 to 3, and
        // frame 2 copies frame 2 % 2 = 0.
        for (int dir = frame < oldFrames ? oldDirs : 0; dir < state.DirCount(); ++dir) {
            state.SetFrame(frame, dir, state.At(frame % oldFrames, dir < oldDirs ? dir : 0));
        }
    }
}

// Counts the frames as they would be after growing, before any state is touched, so a refusal
// leaves the icon as it was. The larger counts can come from different sides: 4 directions by 1
// frame with 1 by 8 makes 32.
bool CanGrowLike(const QXIcon& icon, const QXIcon& other) {
    int64_t frames = 0;
    for (const QXGraphic& state : icon.States()) {
        const QXGraphic& partner = PartnerOf(state, other);
        frames += int64_t{std::max(state.DirCount(), partner.DirCount())} *
                  std::max(state.FrameCount(), partner.FrameCount());
    }
    return FitsInIcon(icon.tileWidth(), icon.tileHeight(), frames);
}

void BlendPixels(PixBits& target, const PixBits& source, IconBlendMode mode, int x, int y) {
    const bool intersects = Intersects(mode);
    WithMixOf(mode, [&](auto mix) {
        // x and y count from 1 at the bottom-left corner, while bitmaps count rows from the top.
        // For a source 16 high on a target 32 high, y = 1 gives row 32 - 16 - 1 + 1 = 16, so the
        // bottom edges meet.
        target.ForEachOverlap(source, int64_t{x} - 1, int64_t{target.Height()} - source.Height() - y + 1,
                              [&](std::span<ColRGBA> to, std::span<const ColRGBA> from) {
                                  for (size_t at = 0; at < to.size(); ++at) {
                                      // Where both sides must show, an invisible target pixel
                                      // stays as it is and an invisible source pixel replaces the
                                      // target's. Target pixels that the source does not reach are
                                      // left alone in every mode.
                                      if (intersects && to[at].a == 0) continue;
                                      to[at] = intersects && from[at].a == 0 ? from[at] : mix(to[at], from[at]);
                                  }
                              });
    });
}

}  // namespace

bool BlendIconColor(QXIcon& icon, ColRGBA color, IconBlendMode mode) {
    if (!IsIconBlendMode(mode) || ChangesNothing(color, mode)) return false;
    // Only the modes that need both sides get here with an invisible colour, and for them nothing
    // remains visible.
    if (color.a == 0) {
        ChangePixels(icon, [](ColRGBA) { return kTransparentBlack; });
    } else {
        WithMixOf(mode, [&](auto mix) { ChangePixels(icon, [&](ColRGBA pixel) { return mix(pixel, color); }); });
    }
    return true;
}

bool BlendIcons(QXIcon& icon, const QXIcon& other, IconBlendMode mode, int x, int y, bool layoutOnly) {
    // Blending with itself reads from a copy, as the partner frames would otherwise change while
    // they are being read.
    if (&icon == &other) return BlendIcons(icon, QXIcon(other), mode, x, y, layoutOnly);
    // A mode of no blend still aligns the layout.
    const bool blendsPixels = IsIconBlendMode(mode) && !layoutOnly;
    if (other.StateCount() == 0) return true;
    if (!CanGrowLike(icon, other)) return false;
    for (QXGraphic& state : icon.States()) {
        const QXGraphic& partner = PartnerOf(state, other);
        // Without cells there is no frame to repeat, and the remainders by frame count rely on
        // there being one.
        if (state.CellCount() == 0 || partner.CellCount() == 0) continue;
        GrowLike(state, partner);
        if (!blendsPixels) continue;
        for (QXFrame& frame : state.Frames()) {
            // A shorter partner animation starts over: frame 5 of the state meets frame 5 % 4 = 1
            // of a partner with 4 frames. A direction that the partner lacks uses its first.
            const QXFrame& source =
                partner.At(frame.frame % partner.FrameCount(), frame.dir < partner.DirCount() ? frame.dir : 0);
            BlendPixels(frame.EditBits(), source.Bits(), mode, x, y);
        }
    }
    return true;
}

bool multIcon(QXIcon& icon, float r, float g, float b) {
    if (r < 0) return false;
    // Computes each level once instead of once a pixel. A negative green or blue factor stands for
    // the red one, so 0.5, -1, -1 halves all three channels; level 255 becomes 127.5, rounded to
    // 128.
    const auto levels = [r](float factor) {
        LookupLevel scaled;
        for (size_t level = 0; level < scaled.size(); ++level)
            scaled[level] = RoundChannel(static_cast<float>(level) * (factor < 0 ? r : factor));
        return scaled;
    };
    ChangePixels(icon, [red = levels(r), green = levels(g), blue = levels(b)](ColRGBA pixel) {
        return ColRGBA{red[pixel.r], green[pixel.g], blue[pixel.b], pixel.a};
    });
    return true;
}

bool mapIconCol(QXIcon& icon, std::span<const float> matrix) {
    const bool hasAlpha = matrix.size() > kColorMapSize;
    const size_t channels = hasAlpha ? 4 : 3;
    std::array<float, kColorMapWithAlphaSize> entries{};
    // Entries that a short matrix lacks stay 0, and surplus ones are ignored.
    std::copy_n(matrix.begin(), std::min(matrix.size(), entries.size()), entries.begin());
    ChangePixels(icon, [&](ColRGBA pixel) {
        const uint8_t inputs[] = {pixel.r, pixel.g, pixel.b, pixel.a};
        const auto output = [&](size_t column) {
            float sum = 0;
            // Each row belongs to an input channel and each column to an output. The row after the
            // last input holds constants on a scale where 1 is a full channel: 0.2 adds 51.
            for (size_t row = 0; row < channels; ++row) sum += inputs[row] * entries[row * channels + column];
            return RoundChannel(sum + entries[channels * channels + column] * kFull);
        };
        return ColRGBA{output(0), output(1), output(2), hasAlpha ? output(3) : pixel.a};
    });
    return true;
}

bool substIconCol(QXIcon& icon, ColRGBA from, ColRGBA to, bool matchAlpha) {
    // Makes all invisible colours alike before the comparison, so replacing one with another
    // counts as no change.
    if (from.a == 0) from = kTransparentBlack;
    if (to.a == 0) to = kTransparentBlack;
    if (from == to) return false;
    bool hasMatched = false;
    ChangePixels(icon, [&](ColRGBA pixel) {
        if (!(pixel.a == 0 && from.a == 0) && pixel != (matchAlpha ? from : from.WithAlpha(pixel.a))) return pixel;
        hasMatched = true;
        // Unless alpha has to match, the pixel keeps its own: replacing red with blue turns red at
        // alpha 128 into blue at 128. An invisible `to` is taken whole, since the old alpha would
        // make it show as black.
        return matchAlpha || to.a == 0 ? to : to.WithAlpha(pixel.a);
    });
    return hasMatched;
}

}  // namespace orvak
