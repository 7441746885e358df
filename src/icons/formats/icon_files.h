#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>

#include "icons/formats/picture.h"
#include "icons/model/icon_context.h"
#include "utils/bytes/byte_reader.h"

// Icons and pictures in any of their formats. A damaged file fails in silence.

namespace orvak {

/// A file to read: bytes that are borrowed, or the rest of an open stream, which keeps its position. For a resource in
/// a cache, pass its contents.
class IconSource {
public:
    IconSource(ByteView bytes) : bytes(bytes) {}
    IconSource(const IconFileBytes& file) : bytes(file) {}
    IconSource(std::FILE* stream);
    IconSource(const IconSource&) = delete;

    ByteView Bytes() const { return bytes; }

private:
    IconFileBytes copy;
    ByteView bytes;
};

/// By the first bytes, so a native icon counts as a PNG picture. Nothing for an unknown format.
std::optional<IconType> getIconType(const IconSource& file);

/// Whether it is of a known format, and not empty.
bool isIconFile(const IconSource& file);

struct IconReadOptions {
    uint32_t version = 0;  ///< Of the world; 0 turns the rules for old ones off.
    uint32_t delayPercent = kUnchangedDelayPercent;
    bool bleed = false;  ///< See `BleedTransparentPixels`.
};

enum class IconReadResult { kFailed = 0, kRead = 1, kPending = 2 };

/// Replaces the icon's content, keeping its kind of size. The callback runs unless the read fails. An operation stream
/// cannot be read without one, and is `kPending`: see `LoadIconStream`.
[[nodiscard]] IconReadResult readIcon(const IconSource& file, QXIcon& icon, IconReadOptions options = {},
                                      std::unique_ptr<IconContextCallback> callback = nullptr);

/// The first half of that: gives the icon its type, size and states, and hands back the sheet for their frames. A
/// legacy icon gets its pixels at once and has no sheet; an operation stream fails.
std::optional<Picture> readIconPixels(const IconSource& file, QXIcon& icon, PictureDetail detail);

/// The whole sheet, with its transparent pixels bled.
std::optional<PixBits> readPixels(const IconSource& file);

/// One frame of it. The empty name falls back on the first state, and a direction or frame that is not there on the
/// first.
std::optional<PixBits> readPixels(const IconSource& file, std::string_view state, int dir = 0, int frame = 0);

/// Only the native format keeps all states, and GIF the frames of the first; the others hold one frame. A legacy icon
/// is written as a native one.
std::optional<IconFileBytes> writeIcon(IconType type, const QXIcon& icon);
std::optional<IconFileBytes> writePixels(IconType type, const PixBits& pixels);
[[nodiscard]] bool writeIcon(std::FILE* stream, IconType type, const QXIcon& icon);
[[nodiscard]] bool writePixels(std::FILE* stream, IconType type, const PixBits& pixels);

/// Bleeds the transparent pixels of every frame.
void computeIconMask(QXIcon& icon);

// These keep no pixels.

/// Of one frame.
std::optional<PixelSize> getIconPixelSize(const IconSource& file);
/// Of the whole sheet; 0 on failure.
int getIconFullPixelCount(const IconSource& file);
/// The most that any state has.
std::optional<int> getIconDirs(const IconSource& file);

}  // namespace orvak
