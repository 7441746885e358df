#include <gif_lib.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "icons/formats/gif_file.h"
#include "icons/formats/gif_records.h"

namespace orvak {
namespace {

/// An image without a control block leaves nothing behind.
constexpr int kDisposeEverything = 4;
constexpr GraphicsControlBlock kNoControl{kDisposeEverything, false, 0, NO_TRANSPARENT_COLOR};

struct Pass {
    int firstRow;
    int step;
};
constexpr Pass kInterlacedPasses[] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};
constexpr Pass kSinglePass[] = {{0, 1}};

using GifHandle = std::unique_ptr<GifFileType, decltype([](GifFileType* gif) { DGifCloseFile(gif, nullptr); })>;

GifHandle OpenGif(ByteReader& in) {
    const InputFunc read = [](GifFileType* gif, GifByteType* data, int size) {
        const ByteView bytes = static_cast<ByteReader*>(gif->UserData)->ReadBytes(static_cast<size_t>(size));
        return static_cast<int>(std::ranges::copy(bytes, data).out - data);
    };
    return GifHandle(DGifOpen(&in, read, nullptr));
}

ColRGBA MapEntry(const ColorMapObject* map, int index) {
    if (!map || index < 0 || index >= map->ColorCount) return kTransparentBlack;
    return {map->Colors[index].Red, map->Colors[index].Green, map->Colors[index].Blue, ColRGBA::kOpaque};
}

/// Plays the file's images one over the other.
class GifPlayer {
public:
    GifPlayer(GifFileType& gif, int cellWidth) : gif(gif), canvas(cellWidth, gif.SHeight) {}

    [[nodiscard]] bool ReadRecords();

    std::vector<QXFrame> frames;
    int loop = 1;

private:
    bool ReadExtension();
    bool ReadImage();
    bool DrawImage();
    void Dispose(PixBits before);
    const ColorMapObject* ColorMap() const { return gif.Image.ColorMap ? gif.Image.ColorMap : gif.SColorMap; }

    GifFileType& gif;
    PixBits canvas;
    std::vector<GifPixelType> line;
    GraphicsControlBlock control = kNoControl;
};

bool GifPlayer::ReadRecords() {
    for (GifRecordType record; DGifGetRecordType(&gif, &record) == GIF_OK;) {
        if (record == TERMINATE_RECORD_TYPE) return true;
        if (!(record == IMAGE_DESC_RECORD_TYPE ? ReadImage() : ReadExtension())) break;
    }
    return false;
}

bool GifPlayer::ReadExtension() {
    int function = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(&gif, &function, &block) != GIF_OK) return false;
    for (bool followsLoopName = false; block;) {
        const ByteView bytes(block + 1, block[0]);
        if (function == GRAPHICS_EXT_FUNC_CODE) DGifExtensionToGCB(bytes.size(), bytes.data(), &control);
        if (ByteReader in(bytes); followsLoopName && (in.ReadU8() & kGifLoopBlockMask) == kGifLoopBlock) {
            const int repeats = in.ReadU16();
            loop = repeats == 0 ? 0 : repeats + 1;
        }
        followsLoopName = function == APPLICATION_EXT_FUNC_CODE && AsText(bytes) == kGifLoopExtension;
        if (DGifGetExtensionNext(&gif, &block) != GIF_OK) return false;
    }
    return true;
}

bool GifPlayer::ReadImage() {
    if (!FitsInIcon(canvas.Width(), canvas.Height(), std::ssize(frames) + 1)) return false;
    if (DGifGetImageDesc(&gif) != GIF_OK || !FitsInIcon(gif.Image.Width, gif.Image.Height)) return false;
    PixBits before = canvas;
    if (!DrawImage()) return false;
    const float delay = static_cast<float>(std::max(control.DelayTime, kGifDelayPerTick)) / kGifDelayPerTick;
    frames.emplace_back(0, 0, delay, canvas);
    Dispose(std::move(before));
    control = kNoControl;
    return true;
}

bool GifPlayer::DrawImage() {
    const GifImageDesc& image = gif.Image;
    if (image.Width <= 0 || image.Height <= 0) return false;
    line.resize(static_cast<size_t>(image.Width));
    for (const Pass pass : image.Interlace ? std::span<const Pass>(kInterlacedPasses) : kSinglePass) {
        for (int y = image.Top + pass.firstRow; y < image.Top + image.Height; y += pass.step) {
            if (DGifGetLine(&gif, line.data(), image.Width) != GIF_OK) return false;
            int x = image.Left;
            for (const GifPixelType index : line) {
                if (index != control.TransparentColor && canvas.Contains(x, y))
                    canvas.At(x, y) = MapEntry(ColorMap(), index);
                ++x;
            }
        }
    }
    return true;
}

void GifPlayer::Dispose(PixBits before) {
    switch (control.DisposalMode) {
        case DISPOSAL_UNSPECIFIED:
        case DISPOSE_DO_NOT: break;
        case DISPOSE_PREVIOUS: canvas = std::move(before); break;
        case DISPOSE_BACKGROUND: {
            PixBits patch(gif.Image.Width, gif.Image.Height);
            if (control.TransparentColor == NO_TRANSPARENT_COLOR)
                std::ranges::fill(patch.Pixels(), MapEntry(ColorMap(), gif.SBackGroundColor));
            canvas.Paste(patch, gif.Image.Left, gif.Image.Top);
            break;
        }
        default: canvas.clear();
    }
}

}  // namespace

bool IsGifFile(ByteView file) {
    ByteReader in(file);
    return OpenGif(in) != nullptr;
}

std::optional<Picture> ReadGif(ByteView file, PictureDetail detail, QXIcon& icon) {
    ByteReader in(file);
    const GifHandle gif = OpenGif(in);
    if (!gif) return std::nullopt;
    icon.width = gif->SWidth;
    icon.height = gif->SHeight;
    icon.width = icon.fullWidth();
    icon.height = icon.fullHeight();
    if (!FitsInIcon(icon.width, icon.height)) return std::nullopt;

    GifPlayer player(*gif, icon.width);
    if (!player.ReadRecords()) return std::nullopt;
    const auto count = static_cast<int>(player.frames.size());
    std::optional<Picture> picture = Picture::OfSize(int64_t{icon.width} * count, gif->SHeight, detail);
    if (!picture || count == 0) return picture;

    QXGraphic state(1, count, {}, player.loop);
    for (int frame = 0; frame < count; ++frame) {
        const QXFrame& played = player.frames[static_cast<size_t>(frame)];
        state.At(frame, 0).delay = played.delay;
        picture->sheet.Paste(played.Bits(), frame * icon.width, 0);
    }
    icon.SetStates({std::move(state)});
    return picture;
}

}  // namespace orvak
