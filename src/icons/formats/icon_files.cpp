/*
 * Recognises an icon or picture file by its content, turns it into a QXIcon or a sheet of pixels,
 * and encodes either again. Most reading goes through readIconPixels: getIconType picks the
 * format, ResetIcon empties the icon and ReadPicture calls that format's reader. ReadWholeIcon
 * then spreads the sheet over frames with pixelsToIcon and applies the rules for older worlds,
 * while the size and direction queries ask for no pixels and fill a temporary NativeIcon.
 * Operation streams leave this path in readIcon, because they need the context of a callback.
 */
#include "icons/formats/icon_files.h"

#include <algorithm>
#include <utility>

#include "icons/formats/bmp.h"
#include "icons/formats/gif_file.h"
#include "icons/formats/icon_description.h"
#include "icons/formats/jpeg_file.h"
#include "icons/formats/legacy_icon.h"
#include "icons/formats/op_stream_loading.h"
#include "icons/formats/pixel_sheet.h"
#include "icons/formats/png_file.h"
#include "icons/model/icon_directions.h"
#include "icons/model/pixel_scaling.h"
#include "utils/files/streams.h"
#include "utils/strings/unicode/encodings.h"

namespace orvak {
namespace {

constexpr uint32_t kBigIconsSince = 400;
constexpr uint32_t kDelaysInTenthsSince = 490;

struct Signature {
    IconType type;
    bool (*matches)(ByteView file);
};

// The first match wins. The last entry accepts zero bytes, so an empty file has the type kEmpty,
// while unrecognised bytes have no type at all.
constexpr Signature kSignatures[] = {
    {IconType::kLegacy, IsLegacyIconFile},
    {IconType::kBmp, IsBmpFile},
    {IconType::kPng, IsPngFile},
    {IconType::kJpeg, IsJpegFile},
    {IconType::kGif, IsGifFile},
    {IconType::kOperations, IconOpStream::IsFile},
    {IconType::kEmpty, [](ByteView file) { return file.empty(); }},
};

void ResetIcon(QXIcon& icon, IconType type) {
    icon.clear();
    icon.type = type;
    icon.isTiled = false;
    icon.width = 0;
    icon.height = 0;
}

// For reads that do not fill an icon of the caller's. With isNative set, LegacyReader uses 32 by
// 32 and not the icon's own tile size.
QXIcon NativeIcon() {
    QXIcon icon;
    icon.isNative = true;
    return icon;
}

// Switches on icon.type, so ResetIcon must have run before. A legacy icon gets its pixels
// directly, and the empty Picture then only signals success.
std::optional<Picture> ReadPicture(ByteView file, QXIcon& icon, PictureDetail detail) {
    switch (icon.type) {
        case IconType::kLegacy: return ReadLegacyIcon(file, icon) ? std::optional(Picture()) : std::nullopt;
        case IconType::kNative:
        case IconType::kPng: return ReadPngIcon(file, detail, icon);
        case IconType::kBmp: return ReadBmp(file, detail);
        case IconType::kJpeg: return ReadJpeg(file, detail);
        case IconType::kGif: return ReadGif(file, detail, icon);
        case IconType::kEmpty: return Picture();
        // A stream needs resources from a context, which is not at hand here.
        case IconType::kOperations: break;
    }
    return std::nullopt;
}

bool IsOlderThan(const IconReadOptions& options, uint32_t version) {
    return options.version != 0 && options.version < version;
}

/// Before there were big icons, each tile of a large picture was a state like any other.
void MakeTilesStates(QXIcon& icon) {
    for (QXGraphic& state : icon.States()) state.flags.Clear(StateFlag::kTilePart);
    icon.isTiled = true;
    icon.width = icon.tileWidth();
    icon.height = icon.tileHeight();
}

/// A picture with no size of its own, as an empty file is, takes the world's tile size, whether it is read whole or
/// only measured.
void DefaultEmptySides(QXIcon& icon) {
    if (icon.width == 0) icon.width = getIconSize().w;
    if (icon.height == 0) icon.height = getIconSize().h;
}

bool ReadWholeIcon(const IconSource& file, QXIcon& icon, const IconReadOptions& options) {
    std::optional<Picture> picture = readIconPixels(file, icon, PictureDetail::kPixels);
    if (!picture) return false;
    // The pixels of a legacy icon are in its frames by now and its sheet is empty, so the frames
    // are bled instead.
    if (options.bleed) picture->sheet.IsEmpty() ? computeIconMask(icon) : BleedTransparentPixels(picture->sheet);
    // Settled before pixelsToIcon runs, because afterwards the icon may have states, and their
    // absence is part of the test.
    const bool isTiled = IsOlderThan(options, kBigIconsSince) && icon.numTiles() > 1 && icon.StateCount() == 0;
    if (!pixelsToIcon(picture->sheet, icon)) return false;

    if (IsOlderThan(options, kDelaysInTenthsSince) && options.delayPercent != 0) {
        const float factor = static_cast<float>(options.delayPercent) / kUnchangedDelayPercent;
        icon.ForEachFrame([&](QXFrame& frame) { frame.delay *= factor; });
    }
    if (isTiled) MakeTilesStates(icon);
    DefaultEmptySides(icon);
    return true;
}

// False when there is nothing to write. The flush makes a failure of the buffered write show here
// and not at a later close.
bool WriteTo(std::FILE* stream, const std::optional<IconFileBytes>& file) {
    return file && WriteBytes(stream, *file) && std::fflush(stream) == 0;
}

}  // namespace

IconSource::IconSource(std::FILE* stream) {
    const long start = std::ftell(stream);
    const long size = FileSize(stream);
    // A stream at its end, or one whose position cannot be told, leaves `bytes` empty and is later
    // taken for an empty file.
    if (start < 0 || start >= size) return;
    copy.resize(static_cast<size_t>(size - start));
    // `bytes` then points into `copy`, so an IconSource must not be copied. After a failed read it
    // stays empty, and no partial content is parsed.
    if (ReadBytes(stream, copy)) bytes = copy;
    std::fseek(stream, start, SEEK_SET);
}

std::optional<IconType> getIconType(const IconSource& file) {
    const Signature* found =
        std::ranges::find_if(kSignatures, [&](const Signature& format) { return format.matches(file.Bytes()); });
    return found != std::end(kSignatures) ? std::optional(found->type) : std::nullopt;
}

bool isIconFile(const IconSource& file) {
    return getIconType(file).value_or(IconType::kEmpty) != IconType::kEmpty;
}

std::optional<Picture> readIconPixels(const IconSource& file, QXIcon& icon, PictureDetail detail) {
    const std::optional<IconType> type = getIconType(file);
    ResetIcon(icon, type.value_or(IconType::kEmpty));
    std::optional<Picture> picture = type ? ReadPicture(file.Bytes(), icon, detail) : std::nullopt;
    if (!picture) return std::nullopt;
    pixelsToSize(picture->width, picture->height, icon);
    for (QXGraphic& state : icon.States()) state.name = SanitizeUtf8(state.name);
    // A size over the limit is found only after the icon has been filled in, so on failure the
    // icon may hold leftovers; readIcon resets it.
    return FitsInIcon(icon.width, icon.height) ? std::move(picture) : std::nullopt;
}

IconReadResult readIcon(const IconSource& file, QXIcon& icon, IconReadOptions options,
                        std::unique_ptr<IconContextCallback> callback) {
    // Whatever Read does not accept goes on to ReadWholeIcon, where a file of type kOperations
    // fails.
    if (std::optional<IconOpStream> stream = callback ? IconOpStream::Read(file.Bytes()) : std::nullopt) {
        ResetIcon(icon, IconType::kOperations);
        LoadIconStream(std::move(*stream), icon, std::move(callback));
        return IconReadResult::kPending;
    }
    if (!ReadWholeIcon(file, icon, options)) {
        // Drops what was read before the failure, but keeps the type that was found.
        ResetIcon(icon, icon.type);
        return IconReadResult::kFailed;
    }
    // The callback deletes itself when it runs, so ownership is given up first. On the failure
    // path above, the unique_ptr deletes it without running it.
    if (callback) callback.release()->Callback();
    return IconReadResult::kRead;
}

std::optional<PixBits> readPixels(const IconSource& file) {
    QXIcon icon = NativeIcon();
    std::optional<Picture> picture = readIconPixels(file, icon, PictureDetail::kPixels);
    if (!picture || icon.type == IconType::kEmpty) return std::nullopt;
    // There is no sheet to hand back, so one is laid out from the states.
    if (icon.type == IconType::kLegacy) return iconToPixels(icon, SheetLayout::kGrid);
    BleedTransparentPixels(picture->sheet);
    return std::move(picture->sheet);
}

std::optional<PixBits> readPixels(const IconSource& file, std::string_view name, int dir, int frame) {
    QXIcon icon = NativeIcon();
    std::optional<Picture> picture = readIconPixels(file, icon, PictureDetail::kPixels);
    if (!picture || icon.type == IconType::kEmpty) return std::nullopt;
    BleedTransparentPixels(picture->sheet);
    if (icon.StateCount() == 0) return std::move(picture->sheet);

    if (!pixelsToIcon(picture->sheet, icon)) return std::nullopt;
    // Of several states with the same name, the first is taken. An empty name matches a state
    // without a name first, and falls back on state 0 only when there is none.
    const auto named = std::ranges::find(icon.States(), name, &QXGraphic::name);
    if (named == icon.States().end() && !name.empty()) return std::nullopt;
    const QXGraphic& state = named != icon.States().end() ? *named : icon.State(0);
    // orFirst answers 0 for a count of 0, which would still be out of range.
    if (state.CellCount() == 0) return std::nullopt;
    // With 4 directions, 3 stays 3, while 4 and -1 become 0.
    const auto orFirst = [](int index, int count) { return index >= 0 && index < count ? index : 0; };
    return state.At(orFirst(frame, state.FrameCount()), orFirst(dir, state.DirCount())).Bits();
}

std::optional<IconFileBytes> writeIcon(IconType type, const QXIcon& icon) {
    std::optional<PixBits> sheet = iconToPixels(icon, type == IconType::kGif ? SheetLayout::kRow : SheetLayout::kGrid);
    if (!sheet) return std::nullopt;
    if (type == IconType::kGif) return WriteGif(*sheet, &icon);
    if (type == IconType::kNative || type == IconType::kLegacy) return WritePngIcon(*sheet, WriteIconDescription(icon));
    // These formats get the first cell alone. kEmpty and kOperations end in the default case of
    // writePixels and give nothing.
    return writePixels(type, FirstCell(std::move(*sheet), icon));
}

std::optional<IconFileBytes> writePixels(IconType type, const PixBits& pixels) {
    switch (type) {
        case IconType::kLegacy:
        case IconType::kNative:
        case IconType::kPng: return WritePngIcon(pixels);
        case IconType::kBmp: return WriteBmp(pixels);
        case IconType::kJpeg: return WriteJpeg(pixels);
        case IconType::kGif: return WriteGif(pixels, nullptr);
        default: return std::nullopt;
    }
}

bool writeIcon(std::FILE* stream, IconType type, const QXIcon& icon) {
    return WriteTo(stream, writeIcon(type, icon));
}

bool writePixels(std::FILE* stream, IconType type, const PixBits& pixels) {
    return WriteTo(stream, writePixels(type, pixels));
}

void computeIconMask(QXIcon& icon) {
    icon.ForEachFrame([](QXFrame& frame) { BleedTransparentPixels(frame.EditBits()); });
}

std::optional<PixelSize> getIconPixelSize(const IconSource& file) {
    QXIcon icon = NativeIcon();
    if (!readIconPixels(file, icon, PictureDetail::kSizeOnly)) return std::nullopt;
    DefaultEmptySides(icon);
    // Clamps, since a plain cast would wrap: 70000 would become 4464 and not 65535.
    const auto narrow = [](int size) { return static_cast<uint16_t>(std::min(size, UINT16_MAX)); };
    return PixelSize{narrow(icon.width), narrow(icon.height)};
}

int getIconFullPixelCount(const IconSource& file) {
    QXIcon icon = NativeIcon();
    const std::optional<Picture> picture = readIconPixels(file, icon, PictureDetail::kSizeOnly);
    if (!picture) return 0;
    // The Picture of a legacy icon is 0 by 0, so the icon itself is counted: 32 by 32 with a
    // BaseFrameCount of 10 gives 10240.
    return icon.type == IconType::kLegacy ? icon.width * icon.height * icon.BaseFrameCount()
                                          : picture->width * picture->height;
}

std::optional<int> getIconDirs(const IconSource& file) {
    if (IconOpStream::IsFile(file.Bytes())) return kIconDirectionCount;
    if (IsLegacyIconFile(file.Bytes())) return LegacyIconDirs(file.Bytes());
    QXIcon icon = NativeIcon();
    // readIconPixels accepts an empty file, so isIconFile has to turn it away.
    if (!isIconFile(file) || !readIconPixels(file, icon, PictureDetail::kSizeOnly)) return std::nullopt;
    return icon.MostDirs();
}

}  // namespace orvak
