#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "icons/formats/gif_file.h"
#include "icons/formats/gif_records.h"
#include "icons/model/icon_settings.h"
#include "utils/bytes/byte_writer.h"
#include "utils/numbers/conversions.h"

namespace orvak {
namespace {

constexpr int kMostColors = 255;
constexpr int kBitsPerChannel = 8;

using GifHandle = std::unique_ptr<GifFileType, decltype([](GifFileType* gif) { EGifCloseFile(gif, nullptr); })>;

struct IndexedSheet {
    std::array<GifColorType, kMostColors + 1> colors{};
    int colorCount = kMostColors;  ///< Also the transparent index.
    std::vector<GifByteType> indexes;
    int width = 0;
};

std::optional<IndexedSheet> Quantize(const PixBits& sheet) {
    std::vector<GifByteType> red;
    std::vector<GifByteType> green;
    std::vector<GifByteType> blue;
    for (const ColRGBA pixel : sheet.Pixels()) {
        red.push_back(pixel.r);
        green.push_back(pixel.g);
        blue.push_back(pixel.b);
    }
    IndexedSheet indexed{.indexes = std::vector<GifByteType>(red.size()), .width = sheet.Width()};
    if (GifQuantizeBuffer(static_cast<unsigned>(sheet.Width()), static_cast<unsigned>(sheet.Height()),
                          &indexed.colorCount, red.data(), green.data(), blue.data(), indexed.indexes.data(),
                          indexed.colors.data()) != GIF_OK) {
        return std::nullopt;
    }
    for (size_t pixel = 0; pixel < red.size(); ++pixel) {
        if (sheet.Pixels()[pixel].a == 0) indexed.indexes[pixel] = static_cast<GifByteType>(indexed.colorCount);
    }
    return indexed;
}

bool PutScreen(GifFileType* gif, IndexedSheet& indexed, int width, int height) {
    const int bits = GifBitSize(indexed.colorCount + 1);
    const ColorMapObject map{1 << bits, bits, false, indexed.colors.data()};
    EGifSetGifVersion(gif, true);
    return EGifPutScreenDesc(gif, width, height, kBitsPerChannel, 0, &map) == GIF_OK;
}

bool PutLoop(GifFileType* gif, int loop) {
    ByteWriter block;
    block.WriteU8(kGifLoopBlock);
    block.WriteU16(static_cast<uint16_t>(std::clamp(loop, 1, UINT16_MAX + 1) - 1));
    return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
           EGifPutExtensionBlock(gif, kGifLoopExtension.size(), kGifLoopExtension.data()) == GIF_OK &&
           EGifPutExtensionBlock(gif, static_cast<int>(block.Size()), block.Bytes().data()) == GIF_OK &&
           EGifPutExtensionTrailer(gif) == GIF_OK;
}

/// The image has the size of the screen, and starts at column `left` of the sheet.
bool PutImage(GifFileType* gif, IndexedSheet& indexed, int left, float delay) {
    const GraphicsControlBlock control{DISPOSE_BACKGROUND, false, FloatToU16Clamped(delay * kGifDelayPerTick),
                                       indexed.colorCount};
    GifByteType block[4];
    const auto blockSize = static_cast<int>(EGifGCBToExtension(&control, block));
    bool isWritten = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, blockSize, block) == GIF_OK &&
                     EGifPutImageDesc(gif, 0, 0, gif->SWidth, gif->SHeight, false, nullptr) == GIF_OK;
    for (int y = 0; isWritten && y < gif->SHeight; ++y) {
        isWritten = EGifPutLine(gif, indexed.indexes.data() + y * indexed.width + left, gif->SWidth) == GIF_OK;
    }
    return isWritten;
}

bool PutAnimation(GifFileType* gif, IndexedSheet& indexed, const QXIcon& icon) {
    const QXGraphic& state = icon.State(0);
    if (state.loop != 1 && !PutLoop(gif, state.loop)) return false;
    for (int frame = 0; frame < state.FrameCount(); ++frame) {
        const int64_t left = int64_t{frame} * state.DirCount() * icon.fullWidth();
        if (left + gif->SWidth > indexed.width ||
            !PutImage(gif, indexed, static_cast<int>(left), state.At(frame, 0).delay))
            return false;
    }
    return true;
}

/// A side of the frames: the icon's own, or for an icon of no size the world's tile side, or the sheet's for a native
/// one; without an icon the sheet is one frame.
int FrameSide(const QXIcon* icon, int QXIcon::*side, uint16_t PixelSize::*worldSide, int sheetSide) {
    if (!icon) return sheetSide;
    if (icon->*side > 0) return icon->*side;
    return icon->isNative ? sheetSide : getIconSize().*worldSide;
}

}  // namespace

std::optional<IconFileBytes> WriteGif(const PixBits& sheet, const QXIcon* icon) {
    const int width = std::min(FrameSide(icon, &QXIcon::width, &PixelSize::w, sheet.Width()), sheet.Width());
    const int height = std::min(FrameSide(icon, &QXIcon::height, &PixelSize::h, sheet.Height()), sheet.Height());
    if (sheet.IsEmpty() || width > UINT16_MAX || height > UINT16_MAX) return std::nullopt;
    std::optional<IndexedSheet> indexed = Quantize(sheet);

    ByteWriter out;
    const OutputFunc write = [](GifFileType* gif, const GifByteType* data, int size) {
        static_cast<ByteWriter*>(gif->UserData)->WriteBytes({data, static_cast<size_t>(size)});
        return size;
    };
    int error = 0;
    GifHandle gif(EGifOpen(&out, write, &error));
    if (!indexed || !gif || !PutScreen(gif.get(), *indexed, width, height)) return std::nullopt;
    const bool isAnimated = icon && icon->StateCount() > 0 && icon->State(0).CellCount() > 0;
    if (!(isAnimated ? PutAnimation(gif.get(), *indexed, *icon) : PutImage(gif.get(), *indexed, 0, 0)))
        return std::nullopt;
    gif.reset();  // Closing writes the trailer.
    return out.Take();
}

}  // namespace orvak
